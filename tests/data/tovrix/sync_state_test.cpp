/*
 * Checks how the engine's state travels to and from one JSON text in the preferences. Tests put a
 * text under kStateKey, run load, then look at the engine's members, the text written back and the
 * copy kept under kBadStateKey when something could not be read. The access token has its own
 * path: load moves it into the vault and masks it in a text set aside. Engines from makeSync share
 * the fixture's preferences and secrets, so a second one acts as the next run of the program. The
 * remaining tests work on the log, the save and the derived properties directly.
 */
#include "data/store_inside.h"
#include "data/tovrix/sync_fixture.h"
#include "support/json_keys.h"

using namespace zv;
using zv::test::wait;

namespace {

class SyncState : public SyncFixture {
  protected:
    // Needs a text that was saved and parses, so load or _save has to run first.
    Json savedState() { return Json::parse(prefs.getString(TovrixSync::kStateKey).value().toStdString()); }
};

TEST_F(SyncState, AFirstLoadWritesTheDefaultsWithoutToken) {
    wait(sync->load());
    const Json s = savedState();
    std::vector<std::string> keys;
    for (const auto& [k, v] : s.items()) keys.push_back(k);
    // The list fixes the order as well as the names, and no token is among them. Members without a
    // value are still written, as null.
    EXPECT_EQ(keys, (std::vector<std::string>{"baseUrl", "syncProducts", "syncStock",      "syncOrders",
                                              "shopId",  "shopName",     "currency",       "connectedAt",
                                              "links",   "selected",     "queue",          "pushed",
                                              "sigs",    "ordersCursor", "supportsAdjust", "supportsBulk",
                                              "scopes",  "lastSync",     "lastError",      "log"}));
    EXPECT_EQ(s["baseUrl"], ss(TovrixPlatform::defaultBaseUrl));
    EXPECT_TRUE(s["connectedAt"].is_null());
    EXPECT_FALSE(sync->configured());
    EXPECT_FALSE(prefs.getString(TovrixSync::kBadStateKey));
}

TEST_F(SyncState, ALegacyTokenMovesIntoTheVault) {
    for (const bool vaultHasOne : {false, true}) {
        // The first round leaves a token in the vault, which would spoil the round that needs it
        // empty.
        secrets.secrets.clear();
        if (vaultHasOne) secrets.secrets[SecureTokenVault::kSecretKey] = "tvx_vault_token_99";
        prefs.setString(TovrixSync::kStateKey, R"({"token": "tvx_legacy_token_1234", "shopName": "س"})");
        auto s = makeSync();
        wait(s->load());
        // When both places hold a token, the vault's wins; the one in the text is removed all the
        // same.
        EXPECT_EQ(s->token, vaultHasOne ? "tvx_vault_token_99" : "tvx_legacy_token_1234");
        EXPECT_EQ(secrets.secrets[SecureTokenVault::kSecretKey], s->token);
        EXPECT_EQ(s->log.front().message, "مفتاح الوصول اتنقل للتخزين الآمن");
        EXPECT_FALSE(savedState().contains("token"));
        EXPECT_EQ(s->shopName, "س");
    }
}

TEST_F(SyncState, AMalformedEntryIsSkippedAndTheRestKept) {
    const QString text = R"({"shopName": "متجر",
        "links": {"a": {"p": "1"}, "b": {"p": 5}, "c": {"p": "3", "v": "31", "m": true}},
        "selected": ["a", "c"],
        "queue": [{"k": "stock", "id": "a", "q": 4, "n": 2, "at": "2026-03-01T09:00:00.000"},
                  {"k": "stock", "at": "bad"},
                  {"k": "product", "id": "c", "at": "2026-03-01T09:01:00.000"}],
        "pushed": {"a": 3.7, "c": "x"},
        "log": [{"at": "nope", "m": "x"}, {"at": "2026-03-01T09:00:00.000", "m": "سطر", "e": true}],
        "supportsAdjust": false, "scopes": ["write_orders"]})";
    prefs.setString(TovrixSync::kStateKey, text);
    wait(sync->load());
    EXPECT_EQ(sync->shopName, "متجر");
    // The entry b is dropped because its p is a number, while its neighbours stay.
    EXPECT_EQ(sync->links.keys(), (QStringList{"a", "c"}));
    EXPECT_TRUE(sync->links.find("c")->matched);
    // The middle job has no id and an unreadable time, so the product job moves up to index 1.
    ASSERT_EQ(sync->queue.size(), 2u);
    EXPECT_EQ(sync->queue[0].attempts, 2);
    EXPECT_EQ(sync->queue[1].key(), "product:c");
    // A fraction is cut, 3.7 to 3, while a value that is not a number drops its entry.
    EXPECT_EQ(sync->pushed.value("a"), 3);
    EXPECT_FALSE(sync->pushed.contains("c"));
    ASSERT_EQ(sync->log.size(), 1u);
    EXPECT_TRUE(sync->log[0].error);
    EXPECT_EQ(sync->supportsAdjust, false);
    EXPECT_EQ(sync->scopes, QStringList{"write_orders"});
    // The text as it was is kept aside before it is overwritten.
    EXPECT_EQ(prefs.getString(TovrixSync::kBadStateKey), text);

    // Reloaded, the engine reads back exactly what it wrote.
    auto again = makeSync();
    wait(again->load());
    // Both engines come to the same JSON, so loading loses nothing that saving wrote.
    EXPECT_EQ(again->_toJson(), sync->_toJson());
    // A link without a variant and not matched is written with p alone; absent values take no key.
    EXPECT_EQ(again->_toJson()["links"]["a"].dump(), R"({"p":"1"})");
    EXPECT_FALSE(again->_toJson()["queue"][1].contains("q"));
}

TEST_F(SyncState, TextThatIsNotAStateIsSetAside) {
    prefs.setString(TovrixSync::kStateKey, "[1, 2");
    wait(sync->load());
    EXPECT_EQ(prefs.getString(TovrixSync::kBadStateKey), "[1, 2");
    // The engine goes on with its defaults and saves them over the unreadable text.
    EXPECT_EQ(savedState()["syncStock"], true);
}

TEST_F(SyncState, ATextSetAsideKeepsNoToken) {
    const QString legacy = "tvx_legacy_token_1234";
    const QString masked = TovrixClient::maskToken(legacy);
    struct Case {
        const char* name;
        QString text, kept;
        bool moved;  // the token came whole and goes to the vault
    };
    const std::vector<Case> cases = {
        {"a state with a bad part", R"({"token": "tvx_legacy_token_1234", "links": 5, "shopName": "س"})",
         R"({"token": ")" + masked + R"(", "links": 5, "shopName": "س"})", true},
        {
            "text that does not parse",
            R"({"shopName": "س",  "token" :"tvx_legacy_token_1234")",
            R"({"shopName": "س",  "token" :")" + masked + "\"",
            true,
        },
        {"an escaped token", R"({"token": "tvx_legacy\u005ftoken_1234", [)",
         R"({"token": ")" + masked + R"(", [)", true},
        {"a token cut short", R"({"shopName": "س", "token": "tvx_legacy_tok)",
         R"({"shopName": "س", "token": "")", false},
        {"no token", R"({"token": null, "links": [})", R"({"token": null, "links": [})", false},
    };
    for (const auto& c : cases) {
        secrets.secrets.clear();
        // A copy left by the previous case must not pass for this one's.
        prefs.remove(TovrixSync::kBadStateKey);
        prefs.setString(TovrixSync::kStateKey, c.text);
        auto s = makeSync();
        wait(s->load());
        EXPECT_EQ(prefs.getString(TovrixSync::kBadStateKey), c.kept) << c.name;
        EXPECT_EQ(s->token, c.moved ? legacy : QString()) << c.name;
        EXPECT_EQ(secrets.secrets.contains(SecureTokenVault::kSecretKey), c.moved) << c.name;
        EXPECT_EQ(!s->log.empty() && s->log.front().message == "مفتاح الوصول اتنقل للتخزين الآمن", c.moved)
            << c.name;
        // The word stands in the middle of the token, so even a piece of it left in the new state
        // would be found.
        EXPECT_FALSE(prefs.getString(TovrixSync::kStateKey).value().contains("legacy")) << c.name;
    }

    // A text set aside by an earlier version loses the token too, wherever it stands in it.
    secrets.secrets[SecureTokenVault::kSecretKey] = legacy;
    // This state reads well, so the change to the older copy comes from load cleaning that copy
    // itself.
    prefs.setString(TovrixSync::kStateKey, R"({"shopName": "س"})");
    prefs.setString(TovrixSync::kBadStateKey,
                    R"({"token": "tvx_legacy_token_1234", "log": "tvx_legacy_token_1234"})");
    auto s = makeSync();
    wait(s->load());
    EXPECT_EQ(prefs.getString(TovrixSync::kBadStateKey),
              R"({"token": ")" + masked + R"(", "log": ")" + masked + "\"}");
}

// The saved state is outside text too: nesting as deep as it is long is set aside like any other
// unreadable text, and a map of a great many keys reads in one pass.
TEST_F(SyncState, AStateNestedVeryDeepOrOfVeryManyKeysLoads) {
    const QString deep =
        R"({"shopName":"س","selected":[)" + QString::fromStdString(test::nested(100000, false)) + "]}";
    prefs.setString(TovrixSync::kStateKey, deep);
    wait(sync->load());
    EXPECT_EQ(prefs.getString(TovrixSync::kBadStateKey), deep);
    // Nothing is taken from such a text, not even the name that stands before the deep part.
    EXPECT_EQ(sync->shopName, "");
    EXPECT_TRUE(sync->selected.empty());

    const QString many =
        R"({"shopName":"س","pushed":{)" + QString::fromStdString(test::manyKeys(200000)) + "}}";
    prefs.setString(TovrixSync::kStateKey, many);
    auto again = makeSync();
    wait(again->load());
    EXPECT_EQ(again->shopName, "س");
    EXPECT_EQ(again->pushed.size(), 200000u);
    EXPECT_EQ(again->pushed.value("k199999"), 0);
}

TEST_F(SyncState, TheLogKeepsTheNewest200AndMasksTheToken) {
    sync->token = fake.token;
    for (int i = 1; i <= 201; ++i) sync->_log(QString::number(i));
    EXPECT_EQ(sync->log.size(), 200u);
    EXPECT_EQ(sync->log.front().message, "201");
    EXPECT_EQ(sync->log.back().message, "2");
    // Masking happens as the line is logged, so neither the log nor lastError holds the token in
    // full.
    sync->_log("رفض " + fake.token, true);
    const QString masked = "رفض " + TovrixClient::maskToken(fake.token);
    EXPECT_EQ(sync->log.front().message, masked);
    EXPECT_EQ(sync->lastError, masked);
    sync->_log("عادي");
    // A line without the error flag leaves the last error standing.
    EXPECT_EQ(sync->lastError, masked);
}

// The saved text byte for byte, written out here by hand rather than by the engine's writer: a state
// with every member set, small enough to be made into text at once and large enough to be made on
// the engine's own thread, and saved again after one large section changed and the rest did not.
TEST_F(SyncState, TheSavedTextIsEveryMemberInItsPlace) {
    // With 600 extra entries, links grows to 602 and selected to 601; the expected text must be
    // the same in form as for the small state.
    for (const int extra : {0, 600}) {
        auto s = makeSync();
        s->baseUrl = "https://shop.example";
        s->syncProducts = false;
        s->syncOrders = false;
        s->shopId = "42";
        s->shopName = "متجر \"الحي\"";
        s->currency = "EGP";
        s->connectedAt = DateTime(2026, 2, 1, 10, 0, 0);
        s->links.set("a", TovrixLink{"op-a", std::nullopt, false});
        s->links.set("b", TovrixLink{"op-b", "vb", true});
        s->selected.insert("a");
        for (int i = 0; i < extra; ++i) {
            s->links.set(QString("x%1").arg(i), TovrixLink{QString("ox%1").arg(i), std::nullopt, false});
            s->selected.insert(QString("x%1").arg(i));
        }
        s->queue.push_back(SyncJob{SyncJob::stock, "a", 7, 1, DateTime(2026, 3, 1, 9, 0, 0)});
        // A product job carries no quantity, so its q is left out of the text below, while an
        // attempt count of 0 is written.
        s->queue.push_back(SyncJob{SyncJob::product, "b", std::nullopt, 0, DateTime(2026, 3, 1, 9, 5, 0)});
        s->pushed.set("a", 5);
        s->pushed.set("b", -2);
        s->sigs.set("a", "صنف|10.0||true");
        s->supportsAdjust = true;
        s->scopes = QStringList{"read_orders", "write_orders"};
        s->lastSync = DateTime(2026, 3, 1, 8, 0, 0);
        s->lastError = "تعذر";
        s->log = {{DateTime(2026, 3, 1, 9, 10, 0), "سطر \\ أخير", true},
                  {DateTime(2026, 3, 1, 9, 1, 0), "أول", false}};

        // Builds the expected text around the one value that changes between the two saves. The
        // members not set above show their defaults: syncStock true, and ordersCursor and
        // supportsBulk null.
        auto expected = [&](int pushedA) {
            QString links = R"("a":{"p":"op-a"},"b":{"p":"op-b","v":"vb","m":true})", ids = R"("a")";
            for (int i = 0; i < extra; ++i) {
                // Replaces both %1 with the same number, giving x0 with ox0 and so on, in the
                // order the links were set.
                links += QString(R"(,"x%1":{"p":"ox%1"})").arg(i);
                ids += QString(R"(,"x%1")").arg(i);
            }
            return QString(R"({"baseUrl":"https://shop.example","syncProducts":false,"syncStock":true,)"
                           R"("syncOrders":false,"shopId":"42","shopName":"متجر \"الحي\"","currency":"EGP",)"
                           R"("connectedAt":"2026-02-01T10:00:00.000","links":{)") +
                   links + R"(},"selected":[)" + ids +
                   QString(
                       R"(],"queue":[{"k":"stock","id":"a","q":7,"n":1,"at":"2026-03-01T09:00:00.000"},)"
                       R"({"k":"product","id":"b","n":0,"at":"2026-03-01T09:05:00.000"}],)"
                       R"("pushed":{"a":%1,"b":-2},"sigs":{"a":"صنف|10.0||true"},"ordersCursor":null,)"
                       R"("supportsAdjust":true,"supportsBulk":null,"scopes":["read_orders","write_orders"],)"
                       R"("lastSync":"2026-03-01T08:00:00.000","lastError":"تعذر","log":[)"
                       R"({"at":"2026-03-01T09:10:00.000","m":"سطر \\ أخير","e":true},)"
                       R"({"at":"2026-03-01T09:01:00.000","m":"أول"}]})")
                       .arg(pushedA);
        };
        ASSERT_TRUE(wait(s->_save())) << extra;
        EXPECT_EQ(prefs.getString(TovrixSync::kStateKey), expected(5)) << extra;
        // Changes one small value while links and selected stay the same, so the second save must
        // give the new 8 next to unchanged sections.
        s->pushed.set("a", 8);
        ASSERT_TRUE(wait(s->_save())) << extra;
        EXPECT_EQ(prefs.getString(TovrixSync::kStateKey), expected(8)) << extra;
        // The JSON built on request has to agree with the saved text, member for member.
        EXPECT_EQ(QString::fromStdString(s->_toJson().dump()), expected(8)) << extra;
    }
}

TEST_F(SyncState, Properties) {
    wait(sync->load());
    sync->token = fake.token;
    sync->baseUrl = fake.baseUrl();
    EXPECT_TRUE(sync->configured());
    // A token and an accepted address make the engine configured; being connected also needs
    // connectedAt.
    EXPECT_FALSE(sync->connected());
    sync->connectedAt = clock.now();
    EXPECT_TRUE(sync->connected());
    EXPECT_FALSE(sync->canWriteOrders());
    sync->scopes = QStringList{"write_orders"};
    EXPECT_TRUE(sync->canWriteOrders());
    sync->baseUrl = "http://192.168.1.2";
    // The token is still there, so it is the address alone that is turned down.
    EXPECT_FALSE(sync->configured());

    auto local = inside(*store).placeOrder("س", "0100", "", "", {});
    local->currency = "USD";
    // An order placed in the local store does not count, even in another currency.
    EXPECT_EQ(sync->foreignCurrencyOrders(), 0);
    Product p;
    p.name = "ج";
    p.barcode = "12";
    p.price = 150;
    // Name, price, barcode and the flag are joined by bars. A whole price keeps one decimal, 150
    // as 150.0, and the flag comes from the second argument.
    EXPECT_EQ(TovrixSync::signature(p, true), "ج|150.0|12|true");
    p.price = 99.5;
    EXPECT_EQ(TovrixSync::signature(p, false), "ج|99.5|12|false");
}

}  // namespace
