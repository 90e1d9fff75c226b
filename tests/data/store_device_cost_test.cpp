#include <gtest/gtest.h>

#include <functional>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

QString imei(int n) {
    return withImeiCheckDigit(QStringLiteral("3570000000%1").arg(n, 4, 10, QChar('0')));
}

class DeviceCost : public ShopFixture {
  protected:
    // What the devices of a product that are still the shop's cost together.
    double devicesInStock(const Product& p) const {
        double sum = 0;
        for (const auto& d : inside(*store).devices)
            if (d->productId == p.id && d->status != DeviceStatus::sold) sum += d->cost;
        return sum;
    }
    int devicesInStockCount(const Product& p) const {
        int n = 0;
        for (const auto& d : inside(*store).devices)
            if (d->productId == p.id && d->status != DeviceStatus::sold) ++n;
        return n;
    }
    // The stock's value read afresh, store by store, beside the kept one the screens show.
    double freshStockValue() const {
        double sum = 0;
        for (const auto& id : store->storeIds()) sum += store->storeValue(id);
        return sum;
    }
    UsedPurchase used(int n, double price, bool payFromCash) const {
        UsedPurchase in;
        in.imei = imei(n);
        in.price = price;
        in.product = phone;
        in.payFromCash = payFromCash;
        return in;
    }

    std::shared_ptr<Product> phone = addProduct(QStringLiteral("جالاكسي A25"), 9000, 0, 0, true);
    std::shared_ptr<Product> cover = addProduct(QStringLiteral("جراب"), 100, 40, 10);
    std::shared_ptr<Party> supplier = addSupplier(QStringLiteral("الوكيل"));
    std::shared_ptr<Party> customer = addCustomer(QStringLiteral("محمد"));
};

// The stock's value follows the phones actually on the shelf through purchases, a sale, a trade-in,
// a sold phone coming back and a platform order taken and returned, while the covers keep their
// moving average.
TEST_F(DeviceCost, SerialisedStockIsWorthWhatItsDevicesCost) {
    OnlineOrder platform;
    platform.externalId = QStringLiteral("501");
    platform.source = QStringLiteral("tovrix");
    platform.date = clock.now();
    platform.customerName = QStringLiteral("زبون الموقع");

    struct Step {
        const char* what;
        std::function<void()> run;
        double phoneCost, coverCost, value;
    };
    const Step steps[] = {
        {"two phones bought at 3000 and two at 7000, covers at 60",
         [&] {
             std::vector<Line> lines{line(*phone, 2, 3000, {imei(1), imei(2)}),
                                     line(*phone, 2, 7000, {imei(3), imei(4)}), line(*cover, 10, 60)};
             inside(*store).savePurchase(lines, supplier, 0);
         },
         5000, 50, 20000 + 20 * 50},
        // A moving average would leave 3 x 5000 = 15000 on the shelf.
        {"the phone that cost 3000 sold with covers",
         [&] {
             std::vector<Line> lines{line(*phone, 1, 9000, {imei(1)}), line(*cover, 5, 100)};
             inside(*store).saveSale(lines, 9500);
         },
         17000.0 / 3, 50, 17000 + 15 * 50},
        {"a phone taken in trade at 6400 against covers",
         [&] {
             const auto tradeIn = inside(*store).saveUsedPurchase(used(5, 6400, false));
             std::vector<Line> lines{line(*cover, 2, 100)};
             SaleOptions opt;
             opt.customer = customer;
             opt.tradeIn = tradeIn;
             inside(*store).saveSale(lines, 6400, opt);
         },
         5850, 50, 23400 + 13 * 50},
        {"the sold phone bought back used at 2600",
         [&] { inside(*store).saveUsedPurchase(used(1, 2600, true)); }, 5200, 50, 26000 + 13 * 50},
        // One unit is out for the order; the five phones still stand for the four left.
        {"a platform order takes a phone",
         [&] {
             platform.status = OrderStatus::fresh;
             platform.lines = {line(*phone, 1, 9000)};
             inside(*store).upsertExternalOrder(platform, true);
         },
         5200, 50, 4 * 5200 + 13 * 50},
        {"the platform order returned",
         [&] {
             platform.status = OrderStatus::returned;
             inside(*store).upsertExternalOrder(platform, true);
         },
         5200, 50, 26000 + 13 * 50},
        {"one more phone at 8000, covers at 80",
         [&] {
             std::vector<Line> lines{line(*phone, 1, 8000, {imei(6)}), line(*cover, 7, 80)};
             inside(*store).savePurchase(lines, supplier, 0);
         },
         34000.0 / 6, 60.5, 34000 + 20 * 60.5},
        {"a phone sold to the customer on credit",
         [&] {
             std::vector<Line> lines{line(*phone, 1, 9000, {imei(4)})};
             SaleOptions opt;
             opt.customer = customer;
             inside(*store).saveSale(lines, 0, opt);
         },
         27000.0 / 5, 60.5, 27000 + 20 * 60.5},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_NEAR(phone->cost, s.phoneCost, 1e-6);
        EXPECT_NEAR(cover->cost, s.coverCost, 1e-6);
        EXPECT_NEAR(store->stockValue(), s.value, 1e-6);  // the dashboard's and stock screen's figure
        EXPECT_NEAR(freshStockValue(), s.value, 1e-6);    // the financial position's, store by store
        if (phone->totalStock() == devicesInStockCount(*phone)) {
            EXPECT_NEAR(phone->totalStock() * phone->cost, devicesInStock(*phone), 1e-6);
        }
        // The operation named the product whose cost it mended: its own save holds it.
        const Json doc = stored();
        EXPECT_EQ(doc, inside(*store)._toJson());
    }
    EXPECT_NEAR(reopen()->stockValue(), store->stockValue(), 1e-6);
}

// Which products take their cost from their devices: after one more phone bought at 1000, a
// product whose units all have a device costs its devices' mean; any other keeps the average.
TEST_F(DeviceCost, OnlyStockCoveredByDevicesTakesTheirCost) {
    const QString counter = QStringLiteral("c-9");
    struct Unit {
        double cost;
        QString storeId = QStringLiteral("main");
        QString status = DeviceStatus::available;
    };
    struct Case {
        const char* what;
        bool serialized;
        double main, counterQty;
        std::vector<Unit> units;
        double cost;
    };
    const Case cases[] = {
        {"every unit has a device", true, 2, 0, {{3000}, {5000}}, 3000},
        {"more units than devices keeps the average", true, 3, 0, {{3000}, {5000}}, 4750},
        {"a unit in repair is still in stock",
         true,
         2,
         0,
         {{3000}, {5000, "main", DeviceStatus::repair}},
         3000},
        {"a sold device is not", true, 2, 0, {{3000}, {5000}, {9000, "main", DeviceStatus::sold}}, 3000},
        {"a counter's units need devices on its own shelf", true, 2, 1, {{3000}, {5000}}, 4750},
        {"a counter's unit with its device there", true, 1, 1, {{3000}, {5000, counter}}, 3000},
        {"devices beyond the stock still cover it", true, 1, 0, {{3000}, {5000}}, 3000},
        {"a plain product keeps the average whatever its serials",
         false,
         2,
         0,
         {{3000}, {5000}},
         13000.0 / 3},
    };
    int n = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = addProduct(QStringLiteral("هاتف"), 9000, 6000, c.main, c.serialized);
        if (c.counterQty) p->cashierStock[counter] = c.counterQty;
        for (const auto& u : c.units) addDevice(imei(n++), *p, u.cost, u.storeId, u.status);
        inside(*store).commit();
        std::vector<Line> lines{line(*p, 1, 1000, {imei(n++)})};
        inside(*store).savePurchase(lines, supplier, 0);
        EXPECT_NEAR(p->cost, c.cost, 1e-4);
        EXPECT_EQ(stored(), inside(*store)._toJson());
    }
}

// With no device left in stock there is nothing to take a cost from: the last one stays.
TEST_F(DeviceCost, TheLastPhoneSoldLeavesTheCostAsItWas) {
    std::vector<Line> bought{line(*phone, 1, 4000, {imei(1)})};
    inside(*store).savePurchase(bought, supplier, 0);
    std::vector<Line> sold{line(*phone, 1, 9000, {imei(1)})};
    inside(*store).saveSale(sold, 9000);
    EXPECT_EQ(phone->stock, 0);
    EXPECT_EQ(phone->cost, 4000);
    EXPECT_EQ(store->stockValue(), 10 * 40);
}

}  // namespace
