/*
 * Checks how saveUsedPurchase takes a second-hand phone into stock: which purchases it refuses,
 * what it writes when it accepts one, and how it moves the product's average cost. The tests start
 * from the valid purchase made by buy(), alter the fields in question, save it through the store's
 * inner interface, then read back the devices, cash moves and used buys. The phone product is
 * shared within a test, because a purchase changes its cost and stock in place. A refused purchase
 * has to leave the store's snapshot as it was.
 */
#include <gtest/gtest.h>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// Fourteen digits plus the check digit make a 15-digit IMEI. buy() uses it by default, so a test
// that buys twice must replace it, or the second purchase meets a device that is already available
// and is refused.
const QString kImei = withImeiCheckDigit(QStringLiteral("35123456789012"));

class UsedBuyTest : public ShopFixture {
  protected:
    // Set up after the base fixture, whose store it needs. Two units at cost 1000 are the starting
    // point of the averages and stock counts below.
    std::shared_ptr<Product> phone = addProduct(QStringLiteral("Nova A15"), 9800, 1000, 2, true);

    // The text fields carry stray blanks so that trimming shows, and one of the two checks fails
    // so that failed() has something to return. The phone member is read at the time of the call,
    // so reassigning it changes what is bought.
    UsedPurchase buy(double price, bool payFromCash = true) const {
        UsedPurchase in;
        in.battery = 87;
        in.checks = {{QStringLiteral("الشاشة"), true}, {QStringLiteral("الكاميرا"), false}};
        in.imei = kImei;
        in.notes = QStringLiteral("  خدش بسيط ");
        in.payFromCash = payFromCash;
        in.price = price;
        in.product = phone;
        in.sellerIdNo = QStringLiteral(" 29001011234567 ");
        in.sellerName = QStringLiteral(" سيد علي ");
        in.sellerPhone = QStringLiteral(" 01012345678 ");
        return in;
    }

    double cashBalance() const {
        double s = 0;
        for (const auto& m : inside(*store).cash) s += m->amount;
        return s;
    }
};

// The order is an empty IMEI, a product without serials, a device already registered, then the
// price. Rows that break two rules at once pin it: the returned device at price 0 gets the message
// about the device, not the one about the price. A status with no wording of its own, such as
// lost, is shown as stored.
TEST_F(UsedBuyTest, RefusalsComeInOrderAndChangeNothing) {
    const auto cable = addProduct(QStringLiteral("كابل"), 120, 60, 10);
    addDevice(QStringLiteral("111111111111111"), *phone, 900, QStringLiteral("main"),
              QStringLiteral("available"));
    addDevice(QStringLiteral("222222222222222"), *phone, 900, QStringLiteral("main"),
              QStringLiteral("repair"));
    addDevice(QStringLiteral("333333333333333"), *phone, 900, QStringLiteral("main"),
              QStringLiteral("returned"));
    addDevice(QStringLiteral("444444444444444"), *phone, 900, QStringLiteral("main"), QStringLiteral("lost"));

    struct Case {
        QString imei;
        std::shared_ptr<Product> product;
        double price;
        QString message;
    };
    const Case cases[] = {
        // The IMEI comes first, even on a product that is no device.
        {QStringLiteral(" - / "), cable, 0, QStringLiteral("اكتب الـIMEI بتاع الجهاز.")},
        {kImei, cable, 500, QStringLiteral("الصنف «كابل» مش جهاز بسيريال.")},
        {QStringLiteral("111-111 111/111111"), phone, 500,
         QStringLiteral("الجهاز 111111111111111 متسجل عندك بالفعل (متاح).")},
        {QStringLiteral("222222222222222"), phone, 500,
         QStringLiteral("الجهاز 222222222222222 متسجل عندك بالفعل (في الصيانة).")},
        {QStringLiteral("333333333333333"), phone, 0,
         QStringLiteral("الجهاز 333333333333333 متسجل عندك بالفعل (مرتجع).")},
        {QStringLiteral("444444444444444"), phone, 500,
         QStringLiteral("الجهاز 444444444444444 متسجل عندك بالفعل (lost).")},
        {kImei, phone, 0, QStringLiteral("اكتب سعر شراء الجهاز.")},
        {kImei, phone, -10, QStringLiteral("اكتب سعر شراء الجهاز.")},
    };
    // Taken once the four devices exist and compared after every row, so a partial write left by
    // one refusal shows up at that row.
    const Json before = snapshot();
    for (const Case& c : cases) {
        UsedPurchase in = buy(c.price);
        in.imei = c.imei;
        in.product = c.product;
        try {
            inside(*store).saveUsedPurchase(in);
            ADD_FAILURE() << "accepted " << c.imei.toStdString();
        } catch (const SerialError& e) {
            EXPECT_EQ(e.message, c.message);
        }
        EXPECT_EQ(snapshot(), before) << c.message.toStdString();
    }
}

TEST_F(UsedBuyTest, PlainBuyEntersTheMainStoreAndPaysFromTheCashBox) {
    UsedPurchase in = buy(700);
    // Arabic-Indic digits, blanks and dashes are typed; the canonical IMEI is kept.
    in.imei = QStringLiteral(" ٣٥١٢-٣٤٥٦ ") + kImei.mid(8);
    const auto b = inside(*store).saveUsedPurchase(in);

    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(b->imei, kImei);
    EXPECT_EQ(b->date, clock.now());
    EXPECT_EQ(b->productId, phone->id);
    EXPECT_EQ(b->sellerName, "سيد علي");
    EXPECT_EQ(b->sellerPhone, "01012345678");
    EXPECT_EQ(b->sellerIdNo, "29001011234567");
    EXPECT_EQ(b->notes, "خدش بسيط");
    EXPECT_EQ(b->battery, 87);
    EXPECT_EQ(b->failed(), QStringList{QStringLiteral("الكاميرا")});
    EXPECT_EQ(b->cashier, "المدير");
    EXPECT_EQ(b->tradeInInvoiceId, std::nullopt);
    // These are pointers, so equality means that the list holds the returned record itself and not
    // a copy.
    EXPECT_EQ(inside(*store).usedBuys.front(), b);

    const auto d = inside(*store).devices.front();
    EXPECT_EQ(inside(*store).deviceBySerial(kImei), d);
    EXPECT_EQ(d->status, "available");
    EXPECT_EQ(d->storeId, "main");
    EXPECT_EQ(d->cost, 700);
    EXPECT_TRUE(d->used);
    // The device and the purchase are tied by this id, while the history entry's ref carries the
    // readable number.
    EXPECT_EQ(d->usedBuyId, b->id);
    ASSERT_EQ(d->history.size(), 1u);
    EXPECT_EQ(d->history[0].kind, "used_buy");
    EXPECT_EQ(d->history[0].note, "مستعمل من سيد علي بسعر 700 ج.م");
    EXPECT_EQ(d->history[0].ref, "مستعمل 1");
    EXPECT_EQ(d->history[0].date, clock.now());

    // Two on hand at 1000 and one bought at 700.
    EXPECT_EQ(phone->cost, 900);
    EXPECT_EQ(phone->stock, 3);

    ASSERT_EQ(inside(*store).cash.size(), 1u);
    const auto m = inside(*store).cash.front();
    EXPECT_EQ(m->kind, "used_buy");
    // Money leaving the box is negative, which lets cashBalance() be a plain sum.
    EXPECT_EQ(m->amount, -700);
    EXPECT_EQ(m->note, "شراء مستعمل رقم 1 من سيد علي");
    EXPECT_EQ(m->partyId, std::nullopt);
    EXPECT_EQ(m->date, clock.now());

    EXPECT_EQ(stored()["usedBuys"][0]["imei"], kImei.toStdString());
}

TEST_F(UsedBuyTest, TradeInLeavesTheCashBoxAloneAndSharesTheNumberSeries) {
    inside(*store).saveUsedPurchase(buy(700));
    UsedPurchase in = buy(1499.5, false);
    in.imei = withImeiCheckDigit(QStringLiteral("35999999999999"));
    in.sellerName = QStringLiteral("   ");
    // The first purchase already took 700 out of the box, so the trade-in is compared with this
    // balance and not with zero.
    const double cashBefore = cashBalance();
    const auto b = inside(*store).saveUsedPurchase(in);

    EXPECT_EQ(b->number, 2);
    EXPECT_EQ(b->sellerName, "عميل");
    EXPECT_EQ(cashBalance(), cashBefore);
    EXPECT_EQ(inside(*store).devices.front()->history.back().note,
              "مستعمل من عميل بسعر 1499.50 ج.م (استبدال)");
    EXPECT_EQ(phone->stock, 4);
}

// A sold device is the case where a known IMEI is accepted again. The existing record is reused,
// so the number of devices stays the same and the new event is appended after the old sale.
TEST_F(UsedBuyTest, SoldDeviceIsBoughtBackWithItsHistory) {
    const auto customer = addCustomer(QStringLiteral("منى"));
    const auto d = addDevice(kImei, *phone, 8000, QStringLiteral("c-9"), QStringLiteral("sold"));
    d->buyInvoiceId = QStringLiteral("inv-buy");
    d->saleInvoiceId = QStringLiteral("inv-sale");
    d->customerId = customer->id;
    d->history.push_back(
        DeviceEvent{DateTime(2026, 1, 5), QStringLiteral("sale"), QStringLiteral("لـ منى"), std::nullopt});
    const auto devicesBefore = inside(*store).devices.size();

    const auto b = inside(*store).saveUsedPurchase(buy(6000));

    EXPECT_EQ(inside(*store).devices.size(), devicesBefore);
    EXPECT_EQ(d->status, "available");
    EXPECT_EQ(d->storeId, "main");
    EXPECT_EQ(d->cost, 6000);
    EXPECT_TRUE(d->used);
    EXPECT_EQ(d->usedBuyId, b->id);
    EXPECT_EQ(d->buyInvoiceId, "inv-buy");
    // The links to the sale are cleared because the device is back in stock, while the original
    // buying invoice stays as part of its past.
    EXPECT_EQ(d->saleInvoiceId, std::nullopt);
    EXPECT_EQ(d->customerId, std::nullopt);
    ASSERT_EQ(d->history.size(), 2u);
    EXPECT_EQ(d->history[0].kind, "sale");
    EXPECT_EQ(d->history[1].kind, "used_buy");
}

// The new cost is (units on hand x old cost + price) / (units + 1), with the main store and the
// cashiers' shelves added together. Two at 1000 and one at 1001 give 3001 / 3 = 1000.3333. When
// the total is zero or below, as with -3 + 1 = -2, the price becomes the cost.
TEST_F(UsedBuyTest, CostIsAveragedOverEveryStore) {
    struct Case {
        double mainStock, counterStock, cost, price, expected;
    };
    const Case cases[] = {
        {2, 0, 1000, 700, 900},        {1, 1, 1000, 700, 900},  // a cashier's shelf counts too
        {2, 0, 1000, 1001, 1000.3333},                          // rounded to 4 decimals
        {0, 0, 500, 700, 700},         {-3, 0, 500, 700, 700},  // nothing on hand: the price
        {-3, 1, 500, 700, 700},
    };
    // Supplies the fourteenth digit, so each row buys a different IMEI. One digit is enough for up
    // to ten rows.
    int n = 0;
    for (const Case& c : cases) {
        // A model of its own each time, whose units have no devices (older data): the units of
        // the earlier cases would otherwise cover its stock, and it would cost what they cost.
        phone = addProduct(QStringLiteral("Nova A15"), 9800, c.cost, c.mainStock, true);
        phone->cashierStock = {{QStringLiteral("c-9"), c.counterStock}};
        UsedPurchase in = buy(c.price);
        in.imei = withImeiCheckDigit(QStringLiteral("3500000000000") + QString::number(n++));
        inside(*store).saveUsedPurchase(in);
        EXPECT_DOUBLE_EQ(phone->cost, c.expected) << c.mainStock << "+" << c.counterStock;
        // The unit goes to the main store even when its stock is negative: -3 becomes -2.
        EXPECT_EQ(phone->stock, c.mainStock + 1);
    }
}

}  // namespace
