#include <gtest/gtest.h>

#include <algorithm>

#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// Two counter cashiers with stores of their own: Sara's holds chargers, a phone on the shelf, one
// in repair, one sold from her store and one she returned to stock; Ali's a charger count and a phone.
class CashierRemoval : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        store->addCashier(QStringLiteral("سارة"), QStringLiteral("1111"), false);
        sara = inside(*store).cashiers.back();
        store->addCashier(QStringLiteral("علي"), QStringLiteral("2222"), false);
        ali = inside(*store).cashiers.back();

        charger = addProduct(QStringLiteral("شاحن"), 100, 60, 10);
        charger->cashierStock = {{sara->id, 4}, {ali->id, 3}};
        cable = addProduct(QStringLiteral("كابل"), 50, 20, 2);
        cable->cashierStock = {{sara->id, -1.5}};  // sold past what she held
        phone = addProduct(QStringLiteral("هاتف"), 9000, 7000, 1, true);
        phone->cashierStock = {{sara->id, 3}, {ali->id, 1}};
        addDevice("M1", *phone, 7000);
        addDevice("SA1", *phone, 7000, sara->id);
        addDevice("SR1", *phone, 7000, sara->id, DeviceStatus::repair);
        addDevice("ST1", *phone, 7000, sara->id, DeviceStatus::returned);
        addDevice("SS1", *phone, 7000, sara->id, DeviceStatus::sold);
        addDevice("AA1", *phone, 7000, ali->id);
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }

    std::shared_ptr<Cashier> sara;
    std::shared_ptr<Cashier> ali;
    std::shared_ptr<Product> charger;
    std::shared_ptr<Product> cable;
    std::shared_ptr<Product> phone;
};

// The document's lists other than "cashiers" that differ between two snapshots.
std::vector<std::string> changedLists(const Json& before, const Json& after) {
    std::vector<std::string> out;
    for (const auto& [key, value] : after.items())
        if (!before.contains(key) || before[key] != value) out.push_back(key);
    return out;
}

}  // namespace

TEST_F(CashierRemoval, QuantitiesJoinTheMainStoreAndTheOtherStoreKeepsItsOwn) {
    store->removeCashier(sara);

    struct Case {
        std::shared_ptr<Product> product;
        double main;
        std::map<QString, double> others;
    };
    const Case cases[] = {
        {charger, 14, {{ali->id, 3}}},
        {cable, 0.5, {}},
        {phone, 4, {{ali->id, 1}}},
    };
    const Json doc = stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product->name.toStdString());
        EXPECT_EQ(c.product->stock, c.main);
        EXPECT_EQ(c.product->cashierStock, c.others);
        // As written: no entry is left under the removed cashier's id.
        for (const auto& p : doc["products"])
            if (p["id"] == c.product->id.toStdString()) {
                EXPECT_EQ(p["stock"].get<double>(), c.main);
                EXPECT_FALSE(p["cashierStock"].contains(sara->id.toStdString()));
            }
    }
    EXPECT_EQ(store->storeIds(), (QStringList{"main", ali->id}));
}

TEST_F(CashierRemoval, UnitsStillInTheShopMoveWithATransferEventAndKeepTheirStatus) {
    clock.advanceMicros(5'000'000);
    const DateTime when = clock.now();
    store->removeCashier(sara);

    struct Case {
        const char* imei;
        QString storeId;
        QString status;
        bool moved;
    };
    const Case cases[] = {
        {"SA1", "main", DeviceStatus::available, true},   {"SR1", "main", DeviceStatus::repair, true},
        {"ST1", "main", DeviceStatus::returned, true},    {"SS1", sara->id, DeviceStatus::sold, false},
        {"AA1", ali->id, DeviceStatus::available, false}, {"M1", "main", DeviceStatus::available, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.imei);
        const auto d = inside(*store).deviceBySerial(c.imei);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->storeId, c.storeId);
        EXPECT_EQ(d->status, c.status);
        ASSERT_EQ(d->history.size(), c.moved ? 1u : 0u);
        if (!c.moved) continue;
        const DeviceEvent& e = d->history.back();
        EXPECT_EQ(e.date, when);
        EXPECT_EQ(e.kind, "transfer");
        EXPECT_EQ(e.label(), "تحويل");
        EXPECT_EQ(e.note, "من مخزن كاشير سارة إلى المخزن الرئيسي");
        EXPECT_EQ(e.ref, std::nullopt);
    }

    // After a restart the moved units are the main store's, the one in repair comes back there.
    ASSERT_TRUE(settle());
    auto again = reopen();
    EXPECT_EQ(again->devicesOf(phone->id, "main").size(), 2u);  // SA1 and M1
    EXPECT_EQ(again->deviceBySerial("SR1")->history.at(0).note, "من مخزن كاشير سارة إلى المخزن الرئيسي");
    std::vector<Line> lines{line(*phone, 1, 9000, {"SA1"})};
    EXPECT_EQ(store->checkSerials(lines, true, QStringLiteral("main")), std::nullopt);
}

// The removal names every record it moved, so its own save already holds them and the figures
// kept between commits follow: the idle sweep finds nothing left.
TEST_F(CashierRemoval, TheRemovalNamesWhatItMoved) {
    auto screen = addProduct(QStringLiteral("شاشة"), 500, 300, 0);
    screen->cashierStock = {{sara->id, 2}};
    inside(*store)._signIn(sara);
    auto open = inside(*store).openRepair("أحمد", "هاتف", "الشاشة", "0100", 400);
    ASSERT_EQ(store->addRepairPart(*open, *screen), std::nullopt);
    inside(*store)._signIn(inside(*store).cashiers.front());
    ASSERT_TRUE(settle());
    const double valueBefore = store->stockValue();
    const quint64 generation = inside(*store).commits_;
    const qint64 sweepsBefore = inside(*store).saver().stats().sweepSaves;

    store->removeCashier(sara);

    const auto products = inside(*store)._namedSince<Product>(generation);
    ASSERT_TRUE(products.has_value());
    for (const auto& p : {charger, cable, phone, screen})
        EXPECT_NE(std::ranges::find(*products, p.get()), products->end()) << p->name.toStdString();
    const auto moved = inside(*store)._namedSince<Device>(generation);
    ASSERT_TRUE(moved.has_value());
    for (const char* imei : {"SA1", "SR1", "ST1"})
        EXPECT_NE(std::ranges::find(*moved, inside(*store).deviceBySerial(imei).get()), moved->end()) << imei;
    const auto tickets = inside(*store)._namedSince<RepairTicket>(generation);
    ASSERT_TRUE(tickets.has_value());
    EXPECT_NE(std::ranges::find(*tickets, open.get()), tickets->end());

    EXPECT_EQ(stored(), inside(*store)._toJson());
    inside(*store)._sweepNow();
    ASSERT_TRUE(settle());
    EXPECT_EQ(inside(*store).saver().stats().sweepSaves, sweepsBefore);
    // Her shelf's worth joined the main store's; the stores counted lost hers.
    double fresh = 0;
    for (const auto& id : store->storeIds()) fresh += store->storeValue(id);
    EXPECT_EQ(store->stockValue(), fresh);
    EXPECT_DOUBLE_EQ(fresh, valueBefore - 1.5 * 20);  // the cables she sold past her shelf come off "main"
}

TEST_F(CashierRemoval, AStoreWithNothingInItOrAManagerChangesOnlyTheCashierList) {
    store->addCashier(QStringLiteral("منى"), QStringLiteral("3333"), false);
    const auto empty = inside(*store).cashiers.back();
    store->addCashier(QStringLiteral("مدير تاني"), QStringLiteral("4444"), true);
    const auto manager = inside(*store).cashiers.back();

    for (const auto& who : {empty, manager}) {
        SCOPED_TRACE(who->name.toStdString());
        const Json before = snapshot();
        const auto count = inside(*store).cashiers.size();
        store->removeCashier(who);  // the store refuses nobody; the settings screen guards
        EXPECT_EQ(inside(*store).cashiers.size(), count - 1);
        EXPECT_EQ(inside(*store).cashierById(who->id), nullptr);
        EXPECT_EQ(changedLists(before, snapshot()), std::vector<std::string>{"cashiers"});
    }
    // Someone not on the list: nothing at all.
    const Json before = snapshot();
    store->removeCashier(empty);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(CashierRemoval, OpenTicketsGiveTheirPartsBackToTheMainStore) {
    auto screen = addProduct(QStringLiteral("شاشة"), 500, 300, 0);
    screen->cashierStock = {{sara->id, 3}};
    inside(*store)._signIn(sara);
    auto open = inside(*store).openRepair("أحمد", "هاتف", "الشاشة", "0100", 400);
    auto done = inside(*store).openRepair("منير", "هاتف", "الشاشة", "0101", 400);
    ASSERT_EQ(store->addRepairPart(*open, *screen), std::nullopt);
    ASSERT_EQ(store->addRepairPart(*done, *screen), std::nullopt);
    store->deliverRepair(*done);
    inside(*store)._signIn(inside(*store).cashiers.front());

    store->removeCashier(sara);
    EXPECT_EQ(screen->stock, 1);  // the one unit left on her shelf
    EXPECT_EQ(open->parts.at(0).storeId, "main");
    EXPECT_EQ(done->parts.at(0).storeId, sara->id);  // a delivered ticket keeps its record

    store->cancelRepair(*open, QString());
    EXPECT_EQ(screen->stock, 2);
    EXPECT_TRUE(screen->cashierStock.empty());
    EXPECT_EQ(stored()["repairs"].size(), 2u);
}
