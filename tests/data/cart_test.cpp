#include <gtest/gtest.h>

#include "data/app_store.h"
#include "data/cart.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

const QString kShortOfCable = QStringLiteral("المتوفر من كابل: ");

class CartRules : public ShopFixture {};

TEST_F(CartRules, LevelPriceFallsBackToTheFirstPrice) {
    auto p = addProduct(QStringLiteral("كابل"), 150, 60, 10);
    p->wholesalePrice = 120;
    p->price3 = 110;
    const std::pair<int, double> cases[] = {{1, 150}, {2, 120}, {3, 110}, {0, 150}, {4, 150}};
    for (const auto& [level, price] : cases) EXPECT_EQ(Cart::levelPrice(*p, level), price) << level;
}

// One more unit from the counter and one more in the checkout are both held to the stock of the
// store sold from; equality passes. The counter sends an empty cashier's store to the main store,
// the checkout names the 0.
TEST_F(CartRules, HoldsWhatTheStoreSoldFromHolds) {
    auto p = addProduct(QStringLiteral("كابل"), 150, 60, 2.5);
    const auto manager = inside(*store).currentCashier;
    const QString own = signInCashier(QStringLiteral("سارة"))->id;
    const QString empty = signInCashier(QStringLiteral("منى"))->id;
    p->cashierStock[own] = 1;
    const QString main = QStringLiteral("main");
    struct Case {
        QString storeId;
        double inCart;
        QString add, raise;  // "" when accepted
    };
    const Case cases[] = {
        {main, 1, QString(), QString()},
        {main, 1.5, QString(), QString()},
        {main, 2, kShortOfCable + QStringLiteral("2.5 فقط"), kShortOfCable + QStringLiteral("2.5 فقط")},
        {own, 0, QString(), QString()},
        {own, 1, kShortOfCable + QStringLiteral("1 فقط"), kShortOfCable + QStringLiteral("1 فقط")},
        {empty, 0, QStringLiteral("مخزنك مافيهوش كابل — اطلب إذن تحميل من المخزن الرئيسي"), QString()},
        {empty, 1, QStringLiteral("مخزنك مافيهوش كابل — اطلب إذن تحميل من المخزن الرئيسي"),
         kShortOfCable + QStringLiteral("0 فقط")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storeId.toStdString() + " " + std::to_string(c.inCart));
        for (const auto& cashier : inside(*store).cashiers)
            if (cashier->id == c.storeId || (c.storeId == main && cashier == manager))
                inside(*store)._signIn(cashier);
        ASSERT_EQ(store->currentStore(), c.storeId);
        std::vector<Line> lines;
        if (c.inCart > 0) lines.push_back(line(*p, c.inCart, 150));
        Cart added(lines);
        EXPECT_EQ(added.add(*p, *store).value_or(QString()), c.add);
        EXPECT_EQ(added.qtyOf(p->id), c.add.isEmpty() ? c.inCart + 1 : c.inCart);
        if (c.inCart == 0) continue;
        Cart raised(lines);
        const CartEdit edit = raised.changeQty(0, +1, *store);
        EXPECT_EQ(edit.message, c.raise);  // "" clears the error line
        EXPECT_EQ(raised[0].qty, c.raise.isEmpty() ? c.inCart + 1 : c.inCart);
    }
    inside(*store)._signIn(manager);
    p->stock = 0;  // a manager's empty main store is told what it holds
    Cart cart;
    EXPECT_EQ(cart.add(*p, *store), kShortOfCable + QStringLiteral("0 فقط"));
    EXPECT_TRUE(cart.empty());
}

// The first unit makes a line at the cart's level with the product's cost; the next raise it and
// keep its price; a second product comes after it.
TEST_F(CartRules, AddMakesOneLinePerProductAtTheLevel) {
    auto cable = addProduct(QStringLiteral("كابل"), 150, 60, 5);
    auto cover = addProduct(QStringLiteral("جراب"), 40, 15, 5);
    cable->wholesalePrice = 120;
    Cart cart(2);
    ASSERT_EQ(cart.add(*cable, *store), std::nullopt);
    ASSERT_EQ(cart.add(*cover, *store), std::nullopt);
    cable->wholesalePrice = 130;  // a price changed since does not reach the line
    ASSERT_EQ(cart.add(*cable, *store), std::nullopt);
    ASSERT_EQ(cart.size(), 2u);
    EXPECT_EQ(cart[0].productId, cable->id);
    EXPECT_EQ(cart[0].name, QStringLiteral("كابل"));
    EXPECT_EQ(cart[0].qty, 2);
    EXPECT_EQ(cart[0].price, 120);
    EXPECT_EQ(cart[0].cost, 60);
    EXPECT_TRUE(cart[0].serials.empty());
    EXPECT_EQ(cart[1].productId, cover->id);
    EXPECT_EQ(cart.subtotal(), 2 * 120 + 0.0);  // level 2 of the cover is 0, used as it is
}

TEST_F(CartRules, LevelsAndCustomersRepriceEveryLineTheirProductStillNames) {
    auto cable = addProduct(QStringLiteral("كابل"), 150, 60, 5);
    auto cover = addProduct(QStringLiteral("جراب"), 40, 15, 5);
    cable->wholesalePrice = 120;
    cover->wholesalePrice = 30;
    auto mona = addCustomer(QStringLiteral("منى"));
    std::vector<Line> sold{line(*cable, 1, 140)};  // her last price of the cable
    SaleOptions sale;
    sale.customer = mona;
    store->saveSale(sold, 140, sale);
    const Line gone(QStringLiteral("p-gone"), QStringLiteral("قديم"), 1, 75, 10);
    Cart cart({line(*cable, 1, 99), line(*cover, 1, 99), gone});
    auto prices = [&] { return std::vector<double>{cart[0].price, cart[1].price, cart[2].price}; };

    cart.setLevel(2, *store);  // edited prices too
    EXPECT_EQ(cart.level(), 2);
    EXPECT_EQ(prices(), (std::vector<double>{120, 30, 75}));
    EXPECT_EQ(cart.applyCustomerPrices(mona->id, *store), 1);
    EXPECT_EQ(prices(), (std::vector<double>{140, 30, 75}));
    EXPECT_EQ(cart.applyCustomerPrices(QString(), *store), 0);  // the walk-in customer: the level again
    EXPECT_EQ(prices(), (std::vector<double>{120, 30, 75}));
    EXPECT_EQ(cart[0].qty, 1);
}

TEST_F(CartRules, PickedDevicesReplaceMakeOrRemoveTheLine) {
    auto phone = addProduct(QStringLiteral("جالاكسي"), 7000, 5000, 3, true);
    const std::vector<QString> two{QStringLiteral("A1"), QStringLiteral("B2")};
    const std::vector<QString> three{QStringLiteral("A1"), QStringLiteral("B2"), QStringLiteral("C3")};
    Cart cart;
    cart.setDevices(*phone, {});
    EXPECT_TRUE(cart.empty());
    cart.setDevices(*phone, two);
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].qty, 2);
    EXPECT_EQ(cart[0].price, 7000);
    EXPECT_EQ(cart[0].cost, 5000);
    EXPECT_EQ(cart.serialsOf(phone->id), two);
    cart.setDevices(*phone, three);
    ASSERT_EQ(cart.size(), 1u);
    EXPECT_EQ(cart[0].qty, 3);
    EXPECT_EQ(cart[0].serials, three);
    cart.setDevices(*phone, {});
    EXPECT_TRUE(cart.empty());
    EXPECT_TRUE(cart.serialsOf(phone->id).empty());
}

// One unit more or less in the checkout, and what it leaves on the error line.
TEST_F(CartRules, QuantityChangesOfTheCheckout) {
    auto plain = addProduct(QStringLiteral("كابل"), 150, 60, 2);
    auto phone = addProduct(QStringLiteral("جالاكسي"), 7000, 5000, 2, true);
    const Line devices = line(*phone, 2, 7000, {QStringLiteral("A1"), QStringLiteral("B2")});
    const Line unknown(QStringLiteral("p-gone"), QStringLiteral("قديم"), 1, 75, 10);
    struct Case {
        const char* what;
        Line line;
        int delta;
        std::optional<QString> message;
        bool removed;
        double qty;  // of the line left
        std::vector<QString> serials;
    };
    const Case cases[] = {
        {"raised within the stock", line(*plain, 1, 150), +1, QString(), false, 2, {}},
        {"raised above the stock",
         line(*plain, 2, 150),
         +1,
         kShortOfCable + QStringLiteral("2 فقط"),
         false,
         2,
         {}},
        {"lowered while above the stock", line(*plain, 4, 150), -1, QString(), false, 3, {}},
        {"lowered to nothing: the line goes, the error line stays",
         line(*plain, 1, 150),
         -1,
         std::nullopt,
         true,
         0,
         {}},
        {"a product no longer there is not held to a stock", unknown, +1, QString(), false, 2, {}},
        {"a device more goes through the picker",
         devices,
         +1,
         QStringLiteral("لإضافة جهاز تاني من جالاكسي اقفل الشاشة دي ودوس على الصنف واختار الـIMEI"),
         false,
         2,
         {QStringLiteral("A1"), QStringLiteral("B2")}},
        {"a device less drops the last", devices, -1, QString(), false, 1, {QStringLiteral("A1")}},
        {"the last device less removes the line",
         line(*phone, 1, 7000, {QStringLiteral("A1")}),
         -1,
         QString(),
         true,
         0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cart cart({c.line, line(*plain, 1, 150)});
        const CartEdit edit = cart.changeQty(0, c.delta, *store);
        EXPECT_EQ(edit.message, c.message);
        EXPECT_EQ(edit.removed, c.removed);
        ASSERT_EQ(cart.size(), c.removed ? 1u : 2u);
        if (c.removed) continue;
        EXPECT_EQ(cart[0].qty, c.qty);
        EXPECT_EQ(cart[0].serials, c.serials);
    }
    Cart cart({line(*plain, 1, 150)});
    EXPECT_EQ(cart.changeQty(1, +1, *store).message, std::nullopt);  // no such line
    EXPECT_EQ(cart[0].qty, 1);
}

TEST_F(CartRules, TypedPricesKeepToTheCostUnlessAllowed) {
    auto p = addProduct(QStringLiteral("كابل"), 150, 60, 5);
    struct Case {
        bool allowBelowCost;
        double typed, price;
        std::optional<QString> message;
    };
    const Case cases[] = {
        {false, 40, 150, QStringLiteral("غير مسموح بالبيع بأقل من التكلفة")},
        {false, 60, 60, QString()},  // the cost itself is allowed
        {false, 0, 150, std::nullopt},
        {true, -5, 150, std::nullopt},
        {true, 40, 40, QString()},
    };
    for (const Case& c : cases) {
        Cart cart({line(*p, 1, 150)});
        EXPECT_EQ(cart.setPrice(0, c.typed, c.allowBelowCost).message, c.message) << c.typed;
        EXPECT_EQ(cart[0].price, c.price) << c.typed;
    }
}

// The amounts of each mode for a cart of 1000 with a discount of 100 and a trade-in of 300.
TEST_F(CartRules, CheckoutAmountsFollowTheMode) {
    auto p = addProduct(QStringLiteral("كابل"), 250, 60, 5);
    const Cart cart({line(*p, 4, 250)});
    struct Case {
        CheckoutMode mode;
        double typedPaid, markupPercent;
        CheckoutAmounts want;
    };
    const Case cases[] = {
        // Cash: paid is what is left after the trade-in, and the sale is handed its net.
        {CheckoutMode::cash, 999, 15, {1000, 100, 900, 300, 600, 0, 0, 900}},
        {CheckoutMode::credit, 200, 0, {1000, 100, 900, 300, 200, 400, 0, 500}},
        // A markup to a fraction of a piaster is rounded; a negative percent adds nothing.
        {CheckoutMode::installments, 266.67, 15, {1000, 100, 900, 300, 266.67, 333.33, 50, 566.67}},
        {CheckoutMode::installments, 200, -10, {1000, 100, 900, 300, 200, 400, 0, 500}},
    };
    for (const Case& c : cases) {
        CheckoutRequest r;
        r.mode = c.mode;
        r.discount = 100;
        r.paid = c.typedPaid;
        r.markupPercent = c.markupPercent;
        r.tradeIn = UsedPurchase();
        r.tradeIn->price = 300;
        const CheckoutAmounts a = cart.amounts(r);
        SCOPED_TRACE(int(c.mode));
        EXPECT_EQ(a.subtotal, c.want.subtotal);
        EXPECT_EQ(a.discount, c.want.discount);
        EXPECT_EQ(a.net, c.want.net);
        EXPECT_EQ(a.tradeValue, c.want.tradeValue);
        EXPECT_DOUBLE_EQ(a.paid, c.want.paid);
        EXPECT_NEAR(a.financed, c.want.financed, 1e-9);
        EXPECT_EQ(a.markup, c.want.markup);
        EXPECT_DOUBLE_EQ(a.handedIn, c.want.handedIn);
    }
}

}  // namespace
