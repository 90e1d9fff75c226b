/*
 * Checks what a store keeps in memory, announces through its changed signal and writes as one JSON
 * document, from first start to reload. A test loads the store from prefs, changes it through
 * public calls or directly through inside(), and then compares memory, signal counts and the saved
 * text. The store, prefs and clock come from the fixture, and the clock stands still unless a test
 * moves it, so ids and key names can be predicted. Writes finish later than the call that asks for
 * them: a test has to settle() before it reads saved(). A document that cannot be read has to be
 * copied under another key before anything may replace it, and several tests guard that order.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "data/store_inside.h"
#include "support/json_keys.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

class StoreCore : public StoreFixture {};

// 2026-03-01 10:00 in Cairo, the fixture's clock.
constexpr char kNowMicros[] = "1772352000000000";
// The suffix is the clock's time in milliseconds, kNowMicros without its last three digits. Tests
// that look under this key must not move the clock before the copy is made.
constexpr char kBadKey[] = "zarvela_db_bad_1772352000000";

std::shared_ptr<Invoice> invoice(const char* type, qint64 number) {
    auto inv = std::make_shared<Invoice>();
    inv->type = type;
    inv->number = number;
    return inv;
}

}  // namespace

TEST_F(StoreCore, IdsAreClockMicrosAndARunCounter) {
    EXPECT_EQ(store->newId(), QString(kNowMicros) + "-0");
    EXPECT_EQ(store->newId(), QString(kNowMicros) + "-1");  // the same microsecond, a different id
    clock.advanceMicros(7);
    // Only the first part follows the clock. The counter goes on from 1 to 2 instead of starting
    // again with the new microsecond.
    EXPECT_EQ(store->newId(), "1772352000000007-2");
    // The counter starts again with the next start.
    EXPECT_EQ(makeStore()->newId(), "1772352000000007-0");
}

TEST_F(StoreCore, EachSeriesCountsFromItsOwnHighestNumber) {
    // With empty lists, invoices, plans and used buys begin at 1, while orders and repairs begin
    // at 1001.
    EXPECT_EQ(inside(*store)._nextNumber("sale"), 1);
    EXPECT_EQ(inside(*store)._nextOrderNumber(), 1001);
    EXPECT_EQ(inside(*store)._nextRepairNumber(), 1001);
    EXPECT_EQ(inside(*store)._nextPlanNumber(), 1);
    EXPECT_EQ(inside(*store)._nextUsedBuyNumber(), 1);

    // The highest number of each type is neither the newest nor at a fixed place: sales give 5 + 1
    // = 6 and purchases 9 + 1 = 10. Taking the last purchase instead would give 3 and hand out
    // numbers that may already be in use.
    inside(*store).invoices = {invoice("purchase", 9), invoice("sale", 3), invoice("sale", 5),
                               invoice("purchase", 2)};
    EXPECT_EQ(inside(*store)._nextNumber("sale"), 6);
    EXPECT_EQ(inside(*store)._nextNumber("purchase"), 10);
    inside(*store).invoices = {invoice("purchase", 4)};
    EXPECT_EQ(inside(*store)._nextNumber("sale"), 1);  // purchases do not count for sales

    auto numbered = [](auto record, int number) {
        record->number = number;
        return record;
    };
    // The highest order comes first here, so the answer has to be 1004 + 1 = 1005, not 1002 + 1.
    inside(*store).orders = {numbered(std::make_shared<OnlineOrder>(), 1004),
                             numbered(std::make_shared<OnlineOrder>(), 1002)};
    // A number below the start of the series does not pull it down: 999 + 1 would be 1000, but the
    // next repair is still 1001.
    inside(*store).repairs = {numbered(std::make_shared<RepairTicket>(), 999)};
    inside(*store).plans = {numbered(std::make_shared<InstallmentPlan>(), 2)};
    auto buy = std::make_shared<UsedBuy>();
    buy->number = 7;
    inside(*store).usedBuys = {buy};
    EXPECT_EQ(inside(*store)._nextOrderNumber(), 1005);
    EXPECT_EQ(inside(*store)._nextRepairNumber(), 1001);
    EXPECT_EQ(inside(*store)._nextPlanNumber(), 3);
    EXPECT_EQ(inside(*store)._nextUsedBuyNumber(), 8);
}

TEST_F(StoreCore, FirstStartGivesAFreshShopAndWritesIt) {
    // The spy is attached before load(), so it would catch a signal sent while the first shop is
    // being set up. Loading is expected to send none.
    QSignalSpy spy(store.get(), &AppStore::changed);
    load();
    EXPECT_EQ(spy.count(), 0);
    // Comparing the dumped text pins the order of the keys and the form of the numbers as well as
    // the values. A new or moved setting has to be entered here too.
    EXPECT_EQ(
        inside(*store).settings.toJson().dump(),
        R"({"storeName":"زرفيلا","lastBackup":"","setupDone":false,"shopType":"general","modDevices":true,)"
        R"("modRepairs":true,"modInstallments":true,"modWallets":true,"phone":"","address":"",)"
        R"("footer":"شكراً لتعاملكم معنا","showCost":true,"allowBelowCost":false,"storeOpen":true,"themeIndex":0})");
    // This is an ASSERT because the lines below index the list, which would be undefined behaviour
    // on an empty one.
    ASSERT_EQ(inside(*store).cashiers.size(), 1u);
    const auto& admin = *store->cashiers[0];
    EXPECT_EQ(admin.id, "c-admin");
    EXPECT_EQ(admin.name, "المدير");
    EXPECT_TRUE(admin.admin);
    EXPECT_TRUE(store->login(inside(*store).cashiers[0], "7391"));
    EXPECT_EQ(inside(*store).companies[0]->toJson().dump(),
              R"({"id":"co-general","name":"عام","color":4281297919})");
    EXPECT_EQ(inside(*store).sections[0]->toJson().dump(),
              R"({"id":"sec-general","companyId":"co-general","name":"عام"})");
    EXPECT_EQ(inside(*store).categories[0]->toJson().dump(),
              R"({"id":"cat-general","sectionId":"sec-general","name":"عام","color":4281297919})");

    // Written at once, as the whole document with its seventeen keys in order.
    const Json doc = saved();
    // The keys are collected in the order the document yields them, so a list that moves fails
    // this test just as a missing one does.
    std::vector<std::string> keys;
    for (const auto& [k, v] : doc.items()) keys.push_back(k);
    EXPECT_EQ(keys,
              (std::vector<std::string>{"companies", "sections", "categories", "products", "customers",
                                        "suppliers", "invoices", "cash", "orders", "cashiers", "devices",
                                        "usedBuys", "repairs", "plans", "wallets", "walletTxs", "settings"}));
    EXPECT_EQ(doc, inside(*store)._toJson());
}

TEST_F(StoreCore, DefaultManagerPinIsASetting) {
    StoreOptions options = testOptions();
    options.defaultAdminPin = "2580";
    // This second store shares prefs and the clock with the fixture's store. That one is never
    // loaded in this test, so the second store makes the first start and seeds its manager from
    // the changed option.
    AppStore other(prefs, clock, options);
    test::wait(other.load());
    EXPECT_FALSE(other.login(other.cashiers[0], "7391"));
    EXPECT_TRUE(other.login(other.cashiers[0], "2580"));
}

TEST_F(StoreCore, FreshKeepsThemeAndOtherLists) {
    load();
    store->setTheme(3);
    inside(*store).invoices = {invoice("sale", 1)};
    store->addCashier("سارة", "1111", false);
    // _fresh() puts back the settings and the single manager, so the added cashier goes, but it
    // leaves the theme and the invoices alone. Whoever needs a completely empty shop cannot rely
    // on it to clear the other lists.
    inside(*store)._fresh();
    EXPECT_EQ(inside(*store).settings.themeIndex, 3);
    EXPECT_EQ(inside(*store).invoices.size(), 1u);
    EXPECT_EQ(inside(*store).cashiers.size(), 1u);
}

TEST_F(StoreCore, FinishSetupByShopType) {
    // Each pair is a shop type and the value expected of all four module switches. A first start
    // has them all on, so "general" shows that finishing the setup really turns them off.
    const std::pair<const char*, bool> cases[] = {{"general", false}, {"phones", true}};
    for (const auto& [type, modules] : cases) {
        SCOPED_TRACE(type);
        // Each round needs a first start of its own. With the document left in place, the second
        // round would load the shop that the first one had already set up.
        prefs.remove(AppStore::kDocumentKey);
        store = makeStore();
        load();
        // The address is not an argument of finishSetup() and has to survive it, while the extra
        // cashier added next has to be gone afterwards.
        inside(*store).settings.address = "العنوان";
        store->addCashier("سارة", "1111", false);
        // Attached after addCashier(), so that only finishSetup() is counted. It changes settings,
        // cashiers and the signed-in user, yet announces them with a single signal.
        QSignalSpy spy(store.get(), &AppStore::changed);
        store->finishSetup("أحمد", "0100", "4321", "محل النور", type);
        EXPECT_EQ(spy.count(), 1);
        const AppSettings& s = inside(*store).settings;
        EXPECT_EQ(s.storeName, "محل النور");
        EXPECT_EQ(s.phone, "0100");
        EXPECT_EQ(s.shopType, type);
        EXPECT_TRUE(s.setupDone);
        EXPECT_EQ(s.address, "العنوان");
        for (bool m : {s.modDevices, s.modRepairs, s.modInstallments, s.modWallets}) EXPECT_EQ(m, modules);
        ASSERT_EQ(inside(*store).cashiers.size(), 1u);
        EXPECT_EQ(inside(*store).cashiers[0]->id, "c-admin");
        EXPECT_EQ(inside(*store).cashiers[0]->name, "أحمد");
        EXPECT_TRUE(inside(*store).cashiers[0]->admin);
        // Compares pointers: the signed-in user has to be the very object in the list, not an
        // equal copy that would miss later changes to it.
        EXPECT_EQ(store->currentCashier, inside(*store).cashiers[0]);
        EXPECT_TRUE(inside(*store).cashiers[0]->pinMatches("4321", inside(*store).pins()));
        ASSERT_TRUE(settle());
        EXPECT_EQ(saved()["settings"]["storeName"], "محل النور");
    }
}

TEST_F(StoreCore, StoresOfManagersAndCashiers) {
    load();
    store->addCashier("سارة", "1111", false);
    store->addCashier("مدير ثان", "2222", true);
    store->addCashier("علي", "3333", false);
    // Position 0 is the seeded manager and position 2 the second one. Managers share "main", while
    // each other cashier has a store named by their own id, which makes three stores for four
    // people.
    const auto sara = inside(*store).cashiers[1];
    const auto ali = inside(*store).cashiers[3];
    EXPECT_EQ(store->storeIds(), (QStringList{"main", sara->id, ali->id}));

    EXPECT_EQ(store->currentStore(), "main");  // nobody
    EXPECT_FALSE(store->isAdmin());
    // _signIn() sets the current user without a PIN, which keeps this test apart from the PIN
    // rules.
    inside(*store)._signIn(inside(*store).cashiers[2]);
    EXPECT_EQ(store->currentStore(), "main");
    EXPECT_TRUE(store->isAdmin());
    inside(*store)._signIn(sara);
    EXPECT_EQ(store->currentStore(), sara->id);
    EXPECT_FALSE(store->isAdmin());

    EXPECT_EQ(store->storeName("main"), "المخزن الرئيسي");
    EXPECT_EQ(store->storeName(sara->id), "مخزن كاشير سارة");
    // An unknown id is not an error: the name comes out as the usual prefix with nothing after it,
    // including the trailing blank.
    EXPECT_EQ(store->storeName("gone"), "مخزن كاشير ");
    EXPECT_EQ(inside(*store).cashierById(ali->id), ali);
    EXPECT_EQ(inside(*store).cashierById("gone"), nullptr);

    // The local pointer keeps the removed cashier alive, but their store leaves the list at once.
    // Three of the four cashiers are left in the document.
    store->removeCashier(ali);
    EXPECT_EQ(store->storeIds(), (QStringList{"main", sara->id}));
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["cashiers"].size(), 3u);
}

TEST_F(StoreCore, SignInTrimsOnlyTheTypedPin) {
    load();
    store->addCashier("سارة", "1234", false);
    store->addCashier("علي", " 5678 ", false);  // set with blanks: kept as given
    const auto sara = inside(*store).cashiers[1];
    const auto ali = inside(*store).cashiers[2];
    settle();
    // Taken after settle(), so the writes caused by adding the two cashiers are already in the
    // count and cannot be blamed on signing in.
    const int writes = prefs.writeCount();
    // Blanks are cut from the ends of the typed PIN only, so "12 34" keeps its inner blank and
    // fails. The PIN set as " 5678 " matches neither typed form, because both become "5678" before
    // they are compared.
    const std::tuple<std::shared_ptr<Cashier>, const char*, bool> cases[] = {
        {sara, "1234", true},   {sara, "  1234\t", true}, {sara, "1235", false}, {sara, "", false},
        {sara, "12 34", false}, {ali, " 5678 ", false},   {ali, "5678", false},
    };
    for (const auto& [who, typed, ok] : cases) {
        SCOPED_TRACE(typed);
        // Cleared before each try, so that a refused login has to leave nobody signed in rather
        // than the person from the case before.
        inside(*store).currentCashier.reset();
        QSignalSpy spy(store.get(), &AppStore::changed);
        EXPECT_EQ(store->login(who, typed), ok);
        EXPECT_EQ(store->currentCashier, ok ? who : nullptr);
        EXPECT_EQ(spy.count(), ok ? 1 : 0);
    }
    QSignalSpy spy(store.get(), &AppStore::changed);
    // The last case was refused, so nobody is signed in at this point, and logout() still sends
    // its signal.
    store->logout();
    EXPECT_EQ(store->currentCashier, nullptr);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(prefs.writeCount(), writes);  // signing in and out saves nothing
}

TEST_F(StoreCore, CommitWhileSeedingDoesNothing) {
    load();
    const int writes = prefs.writeCount();
    QSignalSpy spy(store.get(), &AppStore::changed);
    // While seeding is set, setTheme() still changes the value in memory, but neither its own
    // commit nor the explicit one signals or writes.
    inside(*store).seeding = true;
    store->setTheme(2);
    inside(*store).commit();
    inside(*store).seeding = false;
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(prefs.writeCount(), writes);
    // The first commit after seeding carries what was changed meanwhile: one signal, and theme 2
    // in the document.
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(saved()["settings"]["themeIndex"], 2);
}

TEST_F(StoreCore, ThemeIndexIsStoredAsGiven) {
    load();
    // No range is applied on the way to the document, so 7 is stored as 7.
    store->setTheme(7);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["settings"]["themeIndex"], 7);
}

TEST_F(StoreCore, LegacyPlainPinSignsInAndIsNeverWrittenAgain) {
    loadDocument(minimalDocument());
    // The one write counted here is the test putting the document in place. Loading it adds none.
    const int writes = prefs.writeCount();
    EXPECT_EQ(writes, 1);  // a good document is read, not written
    ASSERT_EQ(inside(*store).cashiers.size(), 1u);
    EXPECT_TRUE(store->login(inside(*store).cashiers[0], "1234"));
    // Signing in saves nothing, so it takes a commit to replace the plain PIN in the document with
    // its salt and hash.
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const Json c = saved()["cashiers"][0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : c.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "name", "pinSalt", "pinHash", "admin"}));
    // Searches the whole saved text rather than the cashier's record, so the PIN would be found
    // wherever it had been written.
    EXPECT_EQ(savedText().indexOf("1234"), -1);
    // And the hashed form signs in after a restart.
    auto again = reopen();
    EXPECT_TRUE(again->login(again->cashiers[0], "1234"));
}

TEST_F(StoreCore, ADocumentWithOnlyCashiersIsASetUpPhoneShop) {
    loadDocument(minimalDocument());
    // Missing settings are not filled in from the first-start values: that shop is "general", not
    // set up and has a footer, while this one is "phones", set up and has an empty footer.
    EXPECT_TRUE(inside(*store).settings.setupDone);
    EXPECT_EQ(inside(*store).settings.shopType, "phones");
    EXPECT_TRUE(inside(*store).settings.modWallets);
    EXPECT_EQ(inside(*store).settings.footer, "");
    EXPECT_TRUE(inside(*store).products.empty());
    EXPECT_TRUE(inside(*store).companies.empty());
    EXPECT_TRUE(prefs.keys().filter("zarvela_db_bad_").isEmpty());
}

TEST_F(StoreCore, AnEmptyDocumentIsOldOrEmptyData) {
    load();
    // Theme 1 differs from the default 0, so a reading that resets the settings before it fails
    // would show below.
    store->setTheme(1);
    // A plain try block is used because the message is checked as well as the type. FAIL() ends
    // the test if nothing is thrown.
    try {
        inside(*store)._fromJson(Json::object());
        FAIL() << "read an empty document";
    } catch (const ReadError& e) {
        EXPECT_STREQ(e.what(), "old or empty data");
    }
    EXPECT_EQ(inside(*store).cashiers.size(), 1u);  // a failed reading changes nothing
    EXPECT_EQ(inside(*store).settings.themeIndex, 1);
}

TEST_F(StoreCore, AnUnreadableDocumentIsKeptAsideAndTheShopStartsFresh) {
    const std::string goodCashier = R"({"id":"c-admin","name":"س","pin":"1"})";
    const std::string goodInvoice =
        R"({"id":"i1","number":1,"type":"sale","date":"2026-03-01T10:00:00.000","lines":[]})";
    // The cases go from text that is no JSON to JSON of the wrong shape: no cashiers, a theme
    // index of 1.0 where a whole number is needed, an object or a list in the other's place, an
    // incomplete cash record, and text after the end. Several put good cashiers or invoices before
    // the bad part, so a reader that fills the store as it goes would leave them behind.
    const std::string cases[] = {
        "not json at all",
        "[1,2,3]",
        "{}",
        R"({"cashiers":[]})",
        R"({"cashiers":null,"products":[]})",
        R"({"cashiers":[)" + goodCashier + R"(],"settings":{"themeIndex":1.0}})",
        R"({"cashiers":[)" + goodCashier + R"(],"products":{}})",
        R"({"cashiers":[)" + goodCashier + R"(],"invoices":[)" + goodInvoice + R"(],"cash":[{"id":"m"}]})",
        R"({"invoices":[)" + goodInvoice + R"(],"cashiers":[)" + goodCashier + R"(],"settings":[]})",
        R"({"cashiers":[)" + goodCashier + R"(]} trailing)",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        // The clock does not move, so every round uses the same key for its copy. A copy left from
        // the round before could hide one that was never made.
        for (const QString& k : prefs.keys()) prefs.remove(k);
        loadText(QString::fromStdString(text));
        EXPECT_EQ(prefs.getString(kBadKey), QString::fromStdString(text));  // unchanged
        // Completely fresh: nothing of the failed reading stays.
        EXPECT_FALSE(inside(*store).settings.setupDone);
        EXPECT_EQ(inside(*store).settings.themeIndex, 0);
        EXPECT_TRUE(inside(*store).invoices.empty());
        ASSERT_EQ(inside(*store).cashiers.size(), 1u);
        EXPECT_EQ(inside(*store).cashiers[0]->name, "المدير");
        // And that fresh shop replaced the document at once.
        EXPECT_EQ(saved(), inside(*store)._toJson());
    }
}

// Nesting far beyond any record must never exhaust the stack: such text is unreadable like any other.
TEST_F(StoreCore, ADeeplyNestedDocumentIsKeptAsideAndTheShopStartsFresh) {
    // Left open after "x": so that each case can supply the value: either the nested text itself,
    // or a plain 1 where the nesting sits elsewhere in the document.
    const std::string cashier = R"({"id":"c-admin","name":"س","pin":"1","x":)";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"objects inside a record", R"({"cashiers":[)" + cashier + test::nested(65000, true) + "}]}"},
        {"lists inside a record", R"({"cashiers":[)" + cashier + test::nested(65000, false) + "}]}"},
        {"in the settings",
         R"({"cashiers":[)" + cashier + R"(1}],"settings":{"a":)" + test::nested(65000, true) + "}}"},
        {"under a key no list has",
         R"({"cashiers":[)" + cashier + R"(1}],"old":)" + test::nested(65000, false) + "}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& k : prefs.keys()) prefs.remove(k);
        loadText(QString::fromStdString(c.text));
        EXPECT_EQ(prefs.getString(kBadKey), QString::fromStdString(c.text));
        EXPECT_FALSE(inside(*store).settings.setupDone);
        EXPECT_EQ(saved(), inside(*store)._toJson());
    }
}

// One object of a great many keys is read in one pass, whichever reader the document's form calls
// for: a byte order mark leaves it to the streaming reader, a plain document is read side by side.
TEST_F(StoreCore, ObjectsOfVeryManyKeysLoadInOnePass) {
    // A reader that compared each new key with all earlier ones would need about 200000 x 200000 /
    // 2, or 20 billion, comparisons for one such object. These are bare members without braces, so
    // they can be spliced into any object after a comma.
    const std::string many = test::manyKeys(200000);
    const std::string cashier = R"({"id":"c-admin","name":"س","pin":"1")";
    const std::string settings = R"("settings":{"setupDone":true)";
    const std::string inRecord = R"({"cashiers":[)" + cashier + "," + many + "}]," + settings + "}}";
    const std::string inSettings = R"({"cashiers":[)" + cashier + "}]," + settings + "," + many + "}}";
    const std::string atTop = R"({"cashiers":[)" + cashier + "}]," + settings + "}," + many + "}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a record, after a byte order mark", "\xef\xbb\xbf" + inRecord},       {"a record", inRecord},
        {"the settings, after a byte order mark", "\xef\xbb\xbf" + inSettings}, {"the settings", inSettings},
        {"the document, after a byte order mark", "\xef\xbb\xbf" + atTop},      {"the document", atTop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& k : prefs.keys()) prefs.remove(k);
        loadText(QString::fromStdString(c.text));
        // None of the extra keys makes the document unreadable, so no copy is set aside, and the
        // known fields around them still have to arrive.
        EXPECT_FALSE(prefs.getString(kBadKey));
        EXPECT_TRUE(inside(*store).settings.setupDone);
        ASSERT_EQ(inside(*store).cashiers.size(), 1u);
        EXPECT_EQ(inside(*store).cashiers[0]->name, "س");
    }
}

TEST_F(StoreCore, ADocumentThatCannotBeKeptAsideIsNotOverwritten) {
    prefs.setString(AppStore::kDocumentKey, "{broken");
    // Switched on only after the broken document is in place, since putting it there is a write
    // too.
    prefs.setFailWrites(true);
    load();
    EXPECT_FALSE(inside(*store).settings.setupDone);  // the shop runs fresh...
    EXPECT_EQ(savedText(), "{broken");                // ...but the only copy of the old data stays
}

TEST_F(StoreCore, NoCommitReplacesAnUnreadableDocumentBeforeItsCopyIsKept) {
    prefs.setString(AppStore::kDocumentKey, "{broken");
    prefs.setFailWrites(true);
    load();
    // Finishing the setup asks for a save. The copy of the old text cannot be written, so the
    // document must not be replaced either, and settle() reports the failure.
    store->finishSetup("منى", "", "1234", "محل", "phones");
    EXPECT_FALSE(settle());
    // Allowing writes again does not by itself start a new try: the old text is still there and no
    // copy exists until the next commit.
    prefs.setFailWrites(false);
    EXPECT_EQ(savedText(), "{broken");
    EXPECT_FALSE(prefs.getString(kBadKey));

    // Once the copy can be written, the next commit writes it first and then the document.
    inside(*store).commit();
    EXPECT_TRUE(settle());
    EXPECT_EQ(prefs.getString(kBadKey), QString("{broken"));
    EXPECT_EQ(saved(), inside(*store)._toJson());
    EXPECT_EQ(saved()["settings"]["storeName"], "محل");
}

TEST_F(StoreCore, DatesKeepMicrosecondsThroughTheStore) {
    Json doc = minimalDocument();
    // One date has six digits of fraction and the other three. Each has to come back in its own
    // form: .123456 must not be cut to .123, nor .120 padded to .120000.
    doc["cash"] = Json::parse(R"([{"id":"m","date":"2026-03-01T10:15:30.123456","kind":"sale"},)"
                              R"({"id":"n","date":"2026-03-01T10:15:30.120","kind":"sale"}])");
    loadDocument(doc);
    // Loading a good document writes nothing, so without this commit the checks below would only
    // read back the input text.
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["cash"][0]["date"], "2026-03-01T10:15:30.123456");
    EXPECT_EQ(saved()["cash"][1]["date"], "2026-03-01T10:15:30.120");
}

TEST_F(StoreCore, RecordsOfEveryKindGoThroughTheDocument) {
    // The records carry only a few fields each. The saved ones are compared with toJson() of the
    // loaded records and not with this input, because saving may write out fields that the input
    // left out.
    Json doc = minimalDocument();
    doc["orders"] = Json::parse(R"([{"id":"o1","number":1001,"date":"2026-03-01T10:00:00.000"}])");
    doc["devices"] = Json::parse(R"([{"id":"d1","imei":"356938035643809","productId":"p1"}])");
    doc["repairs"] = Json::parse(R"([{"id":"r1","number":1001,"createdAt":"2026-03-01T10:00:00.000"}])");
    doc["plans"] = Json::parse(
        R"([{"id":"t1","number":1,"createdAt":"2026-03-01T10:00:00.000","customerId":"cu1","invoiceId":"i1"}])");
    doc["wallets"] = Json::parse(R"([{"id":"w1","name":"فودافون"}])");
    doc["walletTxs"] =
        Json::parse(R"([{"id":"x1","walletId":"w1","date":"2026-03-01T10:00:00.000","kind":"send"}])");
    loadDocument(doc);
    ASSERT_EQ(inside(*store).orders.size(), 1u);
    ASSERT_EQ(inside(*store).walletTxs.size(), 1u);
    // Changed directly through the pointer, with no store call involved. The commit is not told
    // which record changed and still has to write the new status.
    inside(*store).devices[0]->status = "sold";
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const Json out = saved();
    EXPECT_EQ(out["orders"][0], inside(*store).orders[0]->toJson());
    EXPECT_EQ(out["devices"][0]["status"], "sold");
    EXPECT_EQ(out["repairs"][0], inside(*store).repairs[0]->toJson());
    EXPECT_EQ(out["plans"][0], inside(*store).plans[0]->toJson());
    EXPECT_EQ(out["wallets"][0], inside(*store).wallets[0]->toJson());
    EXPECT_EQ(out["walletTxs"][0], inside(*store).walletTxs[0]->toJson());
    // A second store reads the saved document and has to produce the same one again, which also
    // covers the lists not compared one by one above.
    EXPECT_EQ(inside(*reopen())._toJson(), inside(*store)._toJson());
}
