// The table of the lists: it names every list of the known document; every list it names goes
// through each way the store keeps its data (the whole document, the journal, a backup) and back;
// and the operations put new records at the end of their list that it names.

#include <gtest/gtest.h>

#include <QCoroTask>
#include <QFile>
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/serials.h"
#include "data/store_inside.h"
#include "data/store_lists.h"
#include "support/shop_fixture.h"

namespace zv {
namespace {

// The known document is read here as plain JSON, without the store's reader, so that it counts
// the lists on its own.
TEST(StoreListsTable, NamesEveryListOfTheKnownDocumentInItsOrder) {
    QFile file(QStringLiteral(ZV_TEST_FILES "/demo_document.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Json doc = Json::parse(file.readAll().toStdString());
    std::vector<std::string> inFile;
    for (const auto& [key, value] : doc.items())
        if (value.is_array()) inFile.push_back(key);
    std::vector<std::string> inTable;
    forEachStoreList([&](const auto& row) { inTable.emplace_back(row.key); });
    EXPECT_EQ(inTable, inFile);
    ASSERT_FALSE(doc.empty());
    EXPECT_EQ(std::prev(doc.end()).key(), "settings");
}

class EveryList : public StoreFixture {
  protected:
    // The demonstration shop, which has records of every list but the used buys, and a used buy.
    void SetUp() override {
        load(true);
        UsedPurchase used;
        used.imei = withImeiCheckDigit(QStringLiteral("35123456789012"));
        used.price = 300;
        for (const auto& p : store->products)
            if (p->serialized) used.product = p;
        store->saveUsedPurchase(used);
        ASSERT_TRUE(settle());
    }

    // One more record in every list, a copy of one it holds under an id of its own, put where the
    // table says new records go, and the commit naming them all.
    void placeOneInEach() {
        Changes named;
        forEachStoreList([&](const auto& row) {
            using T = typename std::remove_cvref_t<decltype(row)>::Record;
            auto& list = row.in(inside(*store));
            ASSERT_FALSE(list.empty()) << row.key;
            auto record = std::make_shared<T>(*list.front());
            record->id = QStringLiteral("only-in-") + QString::fromLatin1(row.key);
            list.insert(row.newAt == NewAt::first ? list.begin() : list.end(), record);
            placed_[row.key] = record->toJson();
            named.add(record);
        });
        inside(*store).commit(named);
        ASSERT_TRUE(settle());
    }

    // Each list of `s` holds its record as placed, where it was placed.
    void expectEachHoldsItsRecord(const AppStore& s) {
        forEachStoreList([&](const auto& row) {
            SCOPED_TRACE(row.key);
            const auto& list = row.in(inside(s));
            ASSERT_FALSE(list.empty());
            const auto& end = row.newAt == NewAt::first ? list.front() : list.back();
            EXPECT_EQ(end->toJson(), placed_[row.key]);
        });
    }

    std::map<std::string, Json> placed_;
};

TEST_F(EveryList, GoesThroughTheWholeDocument) {
    placeOneInEach();
    const Json doc = saved();
    forEachStoreList([&](const auto& row) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(doc.contains(row.key));
        const Json& list = doc[row.key];
        EXPECT_TRUE(std::find(list.begin(), list.end(), placed_[row.key]) != list.end());
    });
    expectEachHoldsItsRecord(*reopen());
}

TEST_F(EveryList, GoesThroughTheJournal) {
    store.reset();
    prefs.setKeepsJournals(true);
    store = makeStore();
    load();
    inside(*store).commit();
    ASSERT_TRUE(settle());
    const QString document = savedText();
    placeOneInEach();
    ASSERT_TRUE(savedText() == document) << "the commit was to go to the journal alone";
    const auto again = reopen();
    expectEachHoldsItsRecord(*again);
    EXPECT_EQ(inside(*again)._toJson(), inside(*store)._toJson());
}

TEST_F(EveryList, GoesThroughABackup) {
    placeOneInEach();
    const QString backup = store->exportBackup().text;
    loadDocument(minimalDocument());
    ASSERT_EQ(QCoro::waitFor(store->importBackup(backup)), std::nullopt);
    expectEachHoldsItsRecord(*store);
    expectEachHoldsItsRecord(*reopen());
}

class NewRecords : public ShopFixture {
  protected:
    using Kept = std::map<std::string, std::set<const void*>>;
    Kept kept() const {
        Kept out;
        forEachStoreList([&](const auto& row) {
            auto& records = out[row.key];
            for (const auto& r : row.in(inside(*store))) records.insert(r.get());
        });
        return out;
    }
    // The records of each list that `before` did not hold stand together at the end the table names.
    void expectAtTheirEnds(const Kept& before) {
        forEachStoreList([&](const auto& row) {
            SCOPED_TRACE(row.key);
            const auto& list = row.in(inside(*store));
            const std::set<const void*>& was = before.at(row.key);
            std::size_t fresh = 0;
            for (const auto& r : list) fresh += !was.contains(r.get());
            if (fresh) grown_.insert(row.key);
            const std::size_t from = row.newAt == NewAt::first ? 0 : list.size() - fresh;
            for (std::size_t i = from; i < from + fresh; ++i)
                EXPECT_FALSE(was.contains(list[i].get())) << "a new record away from its end at " << i;
        });
    }
    std::set<std::string> grown_;
};

// Every operation that makes records, twice over (so that each list has records to stand before or
// after): each new record is at its list's end as the table says, and every list of the table got one.
TEST_F(NewRecords, StandAtTheEndOfTheirListTheTableNames) {
    auto phone = addProduct(QStringLiteral("هاتف"), 9000, 7000, 0, true);
    auto cable = addProduct(QStringLiteral("كابل"), 100, 40, 100);
    int n = 0;
    const auto imei = [&] {
        return withImeiCheckDigit(QStringLiteral("3512345678%1").arg(++n, 4, 10, QChar(u'0')));
    };
    std::shared_ptr<Party> customer, supplier;
    const auto party = [&](const QString& name, bool isSupplier) {
        auto p = std::make_shared<Party>();
        p->id = store->newId();
        p->name = QStringLiteral("%1 %2").arg(name).arg(++n);
        p->supplier = isSupplier;
        inside(*store).upsertParty(p);
        return p;
    };
    std::shared_ptr<Wallet> wallet;
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"company", [&] { store->addCompany(QStringLiteral("شركة %1").arg(++n)); }},
        {"section",
         [&] { store->addSection(store->companies.back()->id, QStringLiteral("قسم %1").arg(++n)); }},
        {"category",
         [&] { store->addCategory(store->sections.back()->id, QStringLiteral("فئة %1").arg(++n)); }},
        {"product",
         [&] {
             auto p = std::make_shared<Product>();
             p->id = store->newId();
             p->name = QStringLiteral("صنف %1").arg(++n);
             inside(*store).upsertProduct(p);
         }},
        {"customer", [&] { customer = party(QStringLiteral("عميل"), false); }},
        {"supplier", [&] { supplier = party(QStringLiteral("مورد"), true); }},
        {"purchase of phones",
         [&] {
             std::vector<Line> lines{line(*phone, 2, 7000, {imei(), imei()})};
             store->savePurchase(lines, supplier, 0);
         }},
        {"sale",
         [&] {
             std::vector<Line> lines{line(*cable, 1, 100)};
             SaleOptions sale;
             sale.customer = customer;
             store->saveSale(lines, 100, sale);
         }},
        {"cash", [&] { store->addCash(QStringLiteral("deposit"), QString(), 5000); }},
        {"order",
         [&] {
             store->placeOrder(QStringLiteral("هالة"), QStringLiteral("0100"), QStringLiteral("المعادي"),
                               QString(), {line(*cable, 1, 100)});
         }},
        {"cashier",
         [&] { store->addCashier(QStringLiteral("كاشير %1").arg(++n), QStringLiteral("2468"), false); }},
        {"used buy",
         [&] {
             UsedPurchase used;
             used.imei = imei();
             used.price = 3000;
             used.product = phone;
             store->saveUsedPurchase(used);
         }},
        {"repair",
         [&] {
             store->openRepair(QStringLiteral("سعيد"), QStringLiteral("Oppo"), QStringLiteral("شحن"),
                               QStringLiteral("0111"), 200);
         }},
        {"installment sale",
         [&] {
             Guarantor g;
             g.name = QStringLiteral("ضامن");
             store->saveInstallmentSale(customer, clock.now().addMonths(1), g, {line(*cable, 1, 100)}, 2, 10,
                                        0, 0);
         }},
        {"wallet",
         [&] {
             wallet = std::make_shared<Wallet>(store->newId(), QStringLiteral("محفظة %1").arg(++n),
                                               WalletProvider::vodafone);
             inside(*store).saveWallet(wallet);
         }},
        {"wallet move", [&] { store->walletTx(WalletTxKind::topup, QString(), *wallet, 1000); }},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& [what, run] : operations) {
            SCOPED_TRACE(what);
            const Kept before = kept();
            run();
            expectAtTheirEnds(before);
        }
    std::set<std::string> every;
    forEachStoreList([&](const auto& row) { every.insert(row.key); });
    EXPECT_EQ(grown_, every);
}

}  // namespace
}  // namespace zv
