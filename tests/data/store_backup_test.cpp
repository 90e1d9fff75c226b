// Backup files: the envelope, the last-backup stamp that only a written file sets, every refused
// restore changing nothing, and a successful restore.

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QSignalSpy>

#include "data/store_inside.h"
#include "support/json_keys.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

class BackupTest : public StoreFixture {
  protected:
    void SetUp() override {
        setUpShop();
        auto move = std::make_shared<CashMove>();
        move->id = store->newId();
        move->date = clock.now();
        move->amount = 500;
        move->kind = "deposit";
        inside(*store).cash.push_back(move);
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }

    std::optional<QString> restore(const QString& text) {
        return test::said(QCoro::waitFor(store->importBackup(text)));
    }

    static QString text(const Json& j) { return QString::fromStdString(j.dump()); }

    // A backup of another shop: one cashier, one product, its own name.
    static Json otherShop() {
        Json data = minimalDocument();
        data["products"] = Json::parse(R"([{"id":"p-9","name":"سماعة","price":250}])");
        data["settings"] = Json::parse(R"({"storeName":"محل تاني","setupDone":true})");
        return Json{{"app", "zarvela-backup"},
                    {"v", 1},
                    {"at", "2026-01-01T00:00:00.000"},
                    {"shop", "غير مهم"},
                    {"data", data}};
    }
};

TEST_F(BackupTest, ExportBuildsTheEnvelopeAndChangesNothingUntilTheFileIsWritten) {
    clock.set(DateTime(2026, 3, 1, 12, 30, 5, 123, 456));
    QSignalSpy told(store.get(), &AppStore::changed);
    const QString before = savedText();
    const BackupFile backup = store->exportBackup();

    EXPECT_EQ(backup.at, "2026-03-01T12:30:05.123456");
    const Json env = Json::parse(backup.text.toStdString());
    EXPECT_EQ(test::keysOf(env), (std::vector<std::string>{"app", "v", "at", "shop", "data"}));
    EXPECT_EQ(env["app"], "zarvela-backup");
    EXPECT_TRUE(env["v"].is_number_integer());
    EXPECT_EQ(env["v"], 1);
    EXPECT_EQ(env["at"], backup.at.toStdString());
    EXPECT_EQ(env["shop"], "محل الاختبار");
    EXPECT_FALSE(backup.text.contains(u'\n'));

    // "data" is the store's own document as it will stand once the file is written.
    Json expected = inside(*store)._toJson();
    expected["settings"]["lastBackup"] = backup.at.toStdString();
    EXPECT_EQ(env["data"], expected);
    EXPECT_EQ(test::keysOf(env["data"]), test::keysOf(expected));

    // A cancelled or failed save leaves the stamp as it was.
    EXPECT_EQ(inside(*store).settings.lastBackup, "");
    EXPECT_EQ(told.count(), 0);
    ASSERT_TRUE(settle());
    EXPECT_EQ(savedText(), before);

    clock.advanceSecs(2);
    const BackupFile second = store->exportBackup();
    EXPECT_NE(second.at, backup.at);
    EXPECT_EQ(Json::parse(second.text.toStdString())["data"]["settings"]["lastBackup"],
              second.at.toStdString());

    store->backupWritten(second.at);
    EXPECT_EQ(inside(*store).settings.lastBackup, second.at);
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["settings"]["lastBackup"], second.at.toStdString());
}

TEST_F(BackupTest, EveryRefusedRestoreChangesNothing) {
    const QString notValid = "الملف غير صحيح";
    const QString notOurs = "هذا الملف ليس نسخة من زرفيلا";
    const QString tooNew = "هذه النسخة من إصدار أحدث. حدّث زرفيلا أولًا";
    Json good = otherShop();
    struct Case {
        const char* what;
        QString text;
        QString message;
    } cases[] = {
        {"not JSON", "zarvela", notValid},
        {"cut short", text(good).chopped(5), notValid},
        {"an array", "[1,2]", notValid},
        {"another application's object", R"({"app":"other","data":{}})", notOurs},
        {"app not text", text(test::with(good, "app", 1)), notOurs},
        {"no data", text(test::without(good, "data")), notOurs},
        {"data not an object", text(test::with(good, "data", Json::array())), notOurs},
        {"v as text", text(test::with(good, "v", "1")), notValid},
        {"v of a newer version", text(test::with(good, "v", 2)), tooNew},
        {"v a little newer", text(test::with(good, "v", 1.5)), tooNew},
        {"data without cashiers", text(test::with(good, "data", Json::parse(R"({"products":[]})"))),
         notValid},
        {"a record of the wrong form",
         text(test::with(
             good, "data",
             test::with(good["data"], "products", Json::parse(R"([{"id":"p","name":"x","price":"5"}])")))),
         notValid},
        {"nested too deeply inside the data",
         text(good).replace(R"("p-9")", QString::fromStdString(test::nested(65000, true))), notValid},
        {"nested too deeply beside the data",
         text(test::with(good, "x", 1))
             .replace(R"("x":1)", "\"x\":" + QString::fromStdString(test::nested(65000, false))),
         notValid},
        {"a list after the cashiers that fails",
         text(
             test::with(good, "data", test::with(good["data"], "walletTxs", Json::parse(R"([{"id":"t"}])")))),
         notValid},
    };
    const auto cashier = inside(*store).currentCashier;
    const QString document = QString::fromStdString(inside(*store)._toJson().dump());
    const QString stored = savedText();
    const auto firstMove = inside(*store).cash.front();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QSignalSpy told(store.get(), &AppStore::changed);
        EXPECT_EQ(restore(c.text), std::optional<QString>(c.message));
        EXPECT_EQ(store->currentCashier, cashier);
        EXPECT_EQ(QString::fromStdString(inside(*store)._toJson().dump()), document);
        EXPECT_EQ(inside(*store).cash.front(), firstMove);  // the very same records
        EXPECT_EQ(told.count(), 0);
        ASSERT_TRUE(settle());
        EXPECT_EQ(savedText(), stored);
        EXPECT_FALSE(prefs.getString(AppStore::kBeforeRestoreKey));
    }
}

TEST_F(BackupTest, ARestoreThatCannotKeepThePresentDataAsideChangesNothing) {
    const auto cashier = inside(*store).currentCashier;
    const QString stored = savedText();
    prefs.setFailWrites(true);
    EXPECT_EQ(restore(text(otherShop())),
              std::optional<QString>("تعذّر حفظ نسخة من بياناتك الحالية، فمحصلش استرجاع"));
    prefs.setFailWrites(false);
    EXPECT_EQ(store->currentCashier, cashier);
    EXPECT_EQ(inside(*store).settings.storeName, "محل الاختبار");
    EXPECT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_EQ(savedText(), stored);
}

// The present data is kept aside, but the restored document cannot be stored (a full disk): the
// restore is refused and the program goes on with the data that is on disk, signed in as before.
TEST_F(BackupTest, ARestoreWhoseDataCannotBeStoredGoesOnWithTheDataOnDisk) {
    const auto cashier = inside(*store).currentCashier;
    const Json previous = inside(*store)._toJson();
    const QString stored = savedText();
    prefs.setFailWritesOf(QString::fromLatin1(AppStore::kDocumentKey));
    EXPECT_EQ(restore(text(otherShop())),
              std::optional<QString>("تعذّر حفظ البيانات المسترجعة على الجهاز، فرجعت بياناتك زي ما كانت"));
    EXPECT_EQ(store->currentCashier, cashier);
    EXPECT_EQ(inside(*store)._toJson(), previous);
    EXPECT_EQ(savedText(), stored);
    EXPECT_FALSE(store->saveHealth().ok());

    // Once the disk takes it again, what is saved is the data from before with the next change.
    prefs.setFailWritesOf(std::nullopt);
    inside(*store).settings.footer = "شكرًا";
    inside(*store).commit();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(store->saveHealth().ok());
    EXPECT_EQ(saved(), inside(*store)._toJson());
    const auto again = reopen();
    EXPECT_EQ(again->settings.storeName, "محل الاختبار");
    EXPECT_EQ(again->cash.size(), 1u);
    EXPECT_EQ(again->settings.footer, "شكرًا");
}

// A repeated key counts with its last value, in a backup as in the stored document.
TEST_F(BackupTest, RepeatedKeysRestoreAsTheyLoad) {
    const std::string data =
        R"({"products":"none","cashiers":[{"id":"c-admin","name":"م","pinSalt":"00","pinHash":"11",)"
        R"("admin":true}],"products":[{"id":"p","name":"ق","price":1,"price":2}],"settings":5,)"
        R"("settings":{"storeName":"مكرر"}})";
    EXPECT_EQ(restore(QString::fromStdString(R"({"app":"zarvela-backup","v":1,"data":)" + data + "}")),
              std::nullopt);

    MemoryPreferences other;
    other.setString(QString::fromLatin1(AppStore::kDocumentKey), QString::fromStdString(data));
    AppStore loaded(other, clock, testOptions());
    test::wait(loaded.load());
    EXPECT_EQ(loaded.settings.storeName, "مكرر");
    EXPECT_EQ(inside(*store)._toJson(), inside(loaded)._toJson());
    ASSERT_EQ(inside(*store).products.size(), 1u);
    EXPECT_EQ(inside(*store).products[0]->price, 2);
}

// Work that commits while the restore keeps the replaced data aside (the online link's timer merging
// an order) acts on the restored data and is stored with it; the copy holds the data from before.
// A backup file is outside text: one object of a great many keys is read in one pass, not each key
// against every key before it, wherever it stands.
TEST_F(BackupTest, ObjectsOfVeryManyKeysRestoreInOnePass) {
    const std::string many = test::manyKeys(200000);
    const std::string good = text(otherShop()).toStdString();
    auto inserted = [&](const std::string& after, const std::string& what) {
        std::string t = good;
        const auto at = t.find(after);
        EXPECT_NE(at, std::string::npos) << after;
        return QString::fromStdString(t.insert(at + after.size(), what + ","));
    };
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"a record", inserted(R"("products":[{)", many)},
        {"a record's map, which every save writes again",
         inserted(R"("products":[{)", R"("cashierStock":{)" + many + "}")},
        {"the settings", inserted(R"("settings":{)", many)},
        {"the data", inserted(R"("data":{)", many)},
        {"the envelope", QString::fromStdString("{" + many + "," + good.substr(1))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        setUpShop();
        EXPECT_EQ(restore(c.text), std::nullopt);
        EXPECT_EQ(inside(*store).settings.storeName, "محل تاني");
        ASSERT_EQ(inside(*store).products.size(), 1u);
        EXPECT_EQ(inside(*store).products[0]->name, "سماعة");
        ASSERT_TRUE(settle());
        EXPECT_EQ(saved(), inside(*store)._toJson());
    }
}

TEST_F(BackupTest, WorkDoneWhileThePresentDataIsKeptAsideLandsOnTheRestoredData) {
    const Json previous = inside(*store)._toJson();
    const QString stored = savedText();
    prefs.holdWritesOf(QString::fromLatin1(AppStore::kBeforeRestoreKey));
    auto restoring = store->importBackup(text(otherShop()));

    OnlineOrder incoming;
    incoming.externalId = "77";
    incoming.date = clock.now();
    incoming.source = "tovrix";
    incoming.customerName = "زبون الموقع";
    inside(*store).upsertExternalOrder(incoming, false);
    EXPECT_EQ(savedText(), stored);  // nothing replaces the document before the copy is stored

    prefs.releaseHeldWrites();
    EXPECT_EQ(test::wait(std::move(restoring)), std::nullopt);
    EXPECT_EQ(inside(*store).settings.storeName, "محل تاني");
    ASSERT_EQ(inside(*store).orders.size(), 1u);
    EXPECT_EQ(inside(*store).orders[0]->customerName, "زبون الموقع");
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());
    EXPECT_EQ(saved()["orders"].size(), 1u);
    EXPECT_EQ(Json::parse(prefs.getString(AppStore::kBeforeRestoreKey)->toStdString()), previous);
}

TEST_F(BackupTest, ASuccessfulRestore) {
    const Json previous = inside(*store)._toJson();
    Json backup = test::without(otherShop(), "v");  // no version counts as 0
    QSignalSpy told(store.get(), &AppStore::changed);

    EXPECT_EQ(restore(text(backup)), std::nullopt);
    EXPECT_EQ(store->currentCashier, nullptr);
    EXPECT_GE(told.count(), 1);
    EXPECT_EQ(inside(*store).settings.storeName, "محل تاني");  // the name inside "data", not "shop"
    ASSERT_EQ(inside(*store).products.size(), 1u);
    EXPECT_EQ(inside(*store).products[0]->name, "سماعة");
    EXPECT_TRUE(inside(*store).cash.empty());
    ASSERT_EQ(inside(*store).cashiers.size(), 1u);
    EXPECT_TRUE(store->login(inside(*store).cashiers[0], "1234"));  // the restored shop's own PIN

    ASSERT_TRUE(settle());
    EXPECT_EQ(saved(), inside(*store)._toJson());
    EXPECT_FALSE(saved()["cashiers"][0].contains("pin"));
    const auto kept = prefs.getString(AppStore::kBeforeRestoreKey);
    ASSERT_TRUE(kept);
    EXPECT_EQ(Json::parse(kept->toStdString()), previous);

    // A restart finds the restored shop.
    const auto again = reopen();
    EXPECT_EQ(again->settings.storeName, "محل تاني");
}

}  // namespace
}  // namespace zv
