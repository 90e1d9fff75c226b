/*
 * Runs orders through the store from arrival to their end and checks what each step does to stock,
 * invoices, cash and the saved document. Orders placed in the shop take nothing until
 * setOrderStatus delivers them; that one step makes the sale, the cash move and the stock change,
 * or refuses and leaves all as it was. Orders from the platform arrive by repeated calls of
 * upsertExternalOrder, each carrying the whole order, and the store works out what changed since
 * the last call. A tracked one holds stock from its first arrival, is invoiced once delivered or
 * paid online, and gets a return invoice when it is called off.
 */
#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// Adds no products of its own, as each test needs different stock, costs or serials.
class LocalOrders : public ShopFixture {};

// Both products start with 10 in the main store, so an expected stock of 8 reads as two pieces
// out.
class PlatformOrders : public ShopFixture {
  protected:
    // The same objects the store works on: the tests read stock from them after a push without
    // fetching them again.
    std::shared_ptr<Product> phone, cover;

    void SetUp() override {
        // The override replaces the base set-up, so it has to be called by hand, and before
        // addProduct needs the store.
        ShopFixture::SetUp();
        phone = addProduct("هاتف", 1000, 700, 10);
        cover = addProduct("جراب", 50, 20, 10);
    }

    // The order as the online link hands it over: cash on delivery, in pounds.
    static OnlineOrder incoming(const QString& status, std::vector<Line> lines) {
        // Source and external id are the same in every call, so a second push within a test
        // updates the first order unless the test changes one of them. Gateway, payment status,
        // currency, shipping and discount keep their defaults.
        OnlineOrder o;
        o.source = "tovrix";
        o.externalId = "9001";
        o.code = "T-77";
        o.customerName = "هالة";
        o.phone = "0100";
        o.address = "المعادي";
        o.date = DateTime(2026, 2, 27, 18);
        o.status = status;
        o.lines = std::move(lines);
        return o;
    }
    // Names and prices differ from the products' own (1100 against 1000), so an invoice shows
    // whether it was built from the order's lines. With no covers the line is left out, not sent
    // with a quantity of zero.
    std::vector<Line> goods(double phones, double covers = 0) const {
        std::vector<Line> l{Line(phone->id, "هاتف أونلاين", phones, 1100, 700)};
        if (covers) l.emplace_back(cover->id, "جراب أونلاين", covers, 60, 20);
        return l;
    }
    // The tracked flag counts only when the order is first seen; on later pushes the stored
    // order's own flag decides.
    std::shared_ptr<OnlineOrder> push(const OnlineOrder& o, bool tracked = true) {
        return inside(*store).upsertExternalOrder(o, tracked);
    }
};

}  // namespace

TEST_F(LocalOrders, PlacedOrdersAreNumberedAndTakeNoStock) {
    auto p = addProduct("هاتف", 1000, 700, 10);
    auto first =
        inside(*store).placeOrder("هالة", "0100", "المعادي", "بسرعة", {Line(p->id, "هاتف", 2, 950, 0)});
    EXPECT_EQ(first->number, 1001);
    EXPECT_EQ(first->status, "new");
    EXPECT_EQ(first->source, "local");
    EXPECT_EQ(first->date, clock.now());
    EXPECT_EQ(first->note, "بسرعة");
    EXPECT_FALSE(first->invoiceNumber);
    EXPECT_EQ(p->stock, 10);

    // Pushed untracked, so that only the numbering and the count of new orders are at stake here.
    OnlineOrder web;
    web.source = "tovrix";
    web.externalId = "1";
    web.status = "preparing";
    auto second = inside(*store).upsertExternalOrder(web, false);
    EXPECT_EQ(second->number, 1002);  // one series for both kinds
    auto third = inside(*store).placeOrder("سامي", "", "", "", {});
    EXPECT_EQ(third->number, 1003);
    // The newest order is at the front of the list.
    EXPECT_EQ(inside(*store).orders.front(), third);
    // The first and the third; the platform's order came in as "preparing" and is not counted.
    EXPECT_EQ(store->newOrdersCount(), 2);
    // Another external id makes this a fourth order instead of an update of the second.
    web.externalId = "2";
    web.status = "new";
    inside(*store).upsertExternalOrder(web, false);
    EXPECT_EQ(store->newOrdersCount(), 3);
    EXPECT_EQ(stored()["orders"].size(), 4u);
}

TEST_F(LocalOrders, DeliveryRecordsAMainStoreSale) {
    auto p = addProduct("هاتف", 1000, 700, 10);
    auto cashier = signInCashier("سعيد");  // a cashier's own store does not matter here
    // Gives the signed-in cashier enough stock to fill the order, so the later checks show that
    // delivery passes it by: the main store goes from 10 to 8 and the cashier keeps 5.
    p->cashierStock[cashier->id] = 5;
    auto order = inside(*store).placeOrder("هالة", "0100", "المعادي", "", {Line(p->id, "هاتف", 2, 950, 0)});
    // The steps before delivery change the status alone.
    for (const char* step : {"preparing", "delivering"}) {
        EXPECT_EQ(store->setOrderStatus(order, step), std::nullopt);
        EXPECT_EQ(order->status, step);
    }
    EXPECT_TRUE(inside(*store).invoices.empty());

    // Changed after the order was placed: a cost of 710 on the invoice proves it is read at
    // delivery, not kept from the time of ordering.
    p->cost = 710;
    EXPECT_EQ(store->setOrderStatus(order, "delivered"), std::nullopt);
    EXPECT_EQ(order->status, "delivered");
    ASSERT_EQ(inside(*store).invoices.size(), 1u);
    const auto inv = inside(*store).invoices.front();
    EXPECT_EQ(order->invoiceNumber, inv->number);
    EXPECT_EQ(inv->source, "online");
    EXPECT_EQ(inv->storeId, "main");
    // The sale goes to the general cash customer, not to the name on the order.
    EXPECT_EQ(inv->partyName, "عميل نقدي");
    EXPECT_EQ(inv->cashier, "سعيد");
    // 2 x 950, the order's price and not the product's 1000.
    EXPECT_EQ(inv->paid, 1900);
    EXPECT_EQ(inv->lines[0].cost, 710);
    EXPECT_EQ(order->lines[0].cost, 0);  // the order's own lines stay
    EXPECT_EQ(p->stock, 8);
    EXPECT_EQ(p->qtyIn(cashier->id), 5);
    ASSERT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_EQ(inside(*store).cash.front()->amount, 1900);
    EXPECT_EQ(stored()["orders"][0]["invoiceNumber"], inv->number);
}

// The stock of all lines has to be checked before any is taken. In the first case the first line
// could be filled (2 of 5) and the second not (2 of 1), so taking line by line would leave the
// first product short after the refusal.
TEST_F(LocalOrders, DeliveryIsRefusedWithoutStock) {
    auto a = addProduct("أ", 100, 50, 5);
    auto b = addProduct("ب", 100, 50, 1);
    // A serialized product with enough stock: its case fails on the missing serials, not on the
    // quantity.
    auto s = addProduct("هاتف", 100, 50, 5, true);
    addDevice("S1", *s, 50);
    // The messages carry the name on the order's line, not the product's, which is how a product
    // that no longer exists can still be named. Such a product counts as having no stock.
    struct Case {
        std::vector<Line> lines;
        const char* message;
    } cases[] = {
        {{Line(a->id, "أ", 2, 100, 0), Line(b->id, "ب طلب", 2, 100, 0)}, "المخزون غير كافٍ للصنف: ب طلب"},
        {{Line(a->id, "أ", 1, 100, 0), Line("p-gone", "قديم", 1, 100, 0)}, "المخزون غير كافٍ للصنف: قديم"},
        {{Line(s->id, "هاتف", 1, 100, 0)}, "«هاتف»: عدد السيريالات (0) لازم يساوي الكمية (1)."},
    };
    for (auto& c : cases) {
        auto order = inside(*store).placeOrder("هالة", "", "", "", c.lines);
        // Moved one step on first, so the status check below can tell a refusal from a return to
        // "new".
        store->setOrderStatus(order, "delivering");
        const Json before = snapshot();
        EXPECT_EQ(test::said(store->setOrderStatus(order, "delivered")), c.message);
        EXPECT_EQ(order->status, "delivering");
        EXPECT_EQ(snapshot(), before);
    }
}

// Asking for delivery again is not an error: it returns no message, changes nothing and sends no
// signal. The four orders reach that point by different ways: delivered here, cancelled, already
// holding an invoice number, and delivered on the platform.
TEST_F(LocalOrders, DeliveredOrCancelledIsNotDeliveredAgain) {
    auto p = addProduct("هاتف", 1000, 700, 10);
    auto delivered = inside(*store).placeOrder("هالة", "", "", "", {Line(p->id, "هاتف", 1, 950, 0)});
    store->setOrderStatus(delivered, "delivered");
    auto cancelled = inside(*store).placeOrder("سامي", "", "", "", {Line(p->id, "هاتف", 1, 950, 0)});
    store->setOrderStatus(cancelled, "cancelled");
    auto invoiced = inside(*store).placeOrder("منى", "", "", "", {Line(p->id, "هاتف", 1, 950, 0)});
    // The number is set by hand and the status put back to an open one, so that only the invoice
    // number can stop this delivery.
    invoiced->invoiceNumber = 77;
    invoiced->status = "preparing";
    OnlineOrder web;  // delivered on the platform, never invoiced here
    web.source = "tovrix";
    web.externalId = "5";
    web.status = "delivered";
    web.lines = {Line(p->id, "هاتف", 1, 950, 0)};
    auto untracked = inside(*store).upsertExternalOrder(web, false);
    // Only the first order has taken a piece.
    EXPECT_EQ(p->stock, 9);

    const Json before = snapshot();
    // Listens from here on, after the set-up calls have sent their own signals.
    QSignalSpy told(store.get(), &AppStore::changed);
    for (const auto& o : {delivered, cancelled, invoiced, untracked})
        EXPECT_EQ(store->setOrderStatus(o, "delivered"), std::nullopt);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(told.count(), 0);
    EXPECT_EQ(cancelled->status, "cancelled");
    EXPECT_EQ(invoiced->status, "preparing");
}

TEST_F(PlatformOrders, TrackedOrderTakesStockAtOnceAndFollowsItsLines) {
    // 10 - 2 = 8 phones and 10 - 3 = 7 covers go out on arrival, while the order is still new and
    // has no invoice.
    auto o = push(incoming("new", goods(2, 3)));
    EXPECT_EQ(o->number, 1001);
    EXPECT_TRUE(o->stockTracked);
    EXPECT_TRUE(o->stockApplied);
    EXPECT_EQ(phone->stock, 8);
    EXPECT_EQ(cover->stock, 7);
    EXPECT_TRUE(inside(*store).invoices.empty());

    // New lines: the old quantities come back and the new ones go out.
    auto changed = incoming("preparing", goods(1));
    changed.customerName = "اسم آخر";
    // This id belongs to no product in the shop: the line is kept on the order but moves no stock.
    changed.lines.emplace_back("tovrix:555", "صنف غير مربوط", 4, 10, 0);
    // Phones: 8 + 2 - 1 = 9. Covers: 7 + 3 = 10, as the new lines have none.
    EXPECT_EQ(push(changed, false), o);  // found again; keeps its own tracking flag
    EXPECT_EQ(inside(*store).orders.size(), 1u);
    EXPECT_EQ(phone->stock, 9);
    EXPECT_EQ(cover->stock, 10);
    EXPECT_EQ(o->status, "preparing");
    EXPECT_EQ(o->customerName, "هالة");  // the first time's
    EXPECT_TRUE(o->stockTracked);
    EXPECT_EQ(o->lines.size(), 2u);
    EXPECT_EQ(stored()["orders"][0]["stockApplied"], true);
}

TEST_F(PlatformOrders, CashOnDeliveryThenCancelled) {
    auto start = incoming("new", goods(2));
    start.shipping = 30;
    start.discount = 10;
    auto o = push(start);

    auto delivered = start;
    delivered.status = "delivered";
    // 2 x 1100 + 30 shipping - 10 discount = 2220, taken in cash since the order is paid on
    // delivery.
    push(delivered);
    ASSERT_EQ(inside(*store).invoices.size(), 1u);
    const auto sale = inside(*store).invoices.front();
    EXPECT_EQ(o->invoiceNumber, sale->number);
    EXPECT_EQ(sale->cashier, "طلب Tovrix #T-77");
    EXPECT_EQ(sale->source, "tovrix");
    EXPECT_EQ(sale->partyName, "هالة");
    // The customer is on the invoice by name only, so no party's account is touched.
    EXPECT_FALSE(sale->partyId);
    EXPECT_EQ(sale->storeId, "main");
    EXPECT_EQ(sale->date, clock.now());
    ASSERT_EQ(sale->lines.size(), 2u);
    EXPECT_EQ(sale->lines[0].cost, 700);
    // Shipping becomes a line of its own with no cost, which lets the return reverse it like the
    // goods.
    const Line& ship = sale->lines[1];
    EXPECT_EQ(ship.productId, "tovrix:shipping");
    EXPECT_EQ(ship.name, "مصاريف شحن");
    EXPECT_EQ(ship.qty, 1);
    EXPECT_EQ(ship.price, 30);
    EXPECT_EQ(ship.cost, 0);
    EXPECT_EQ(sale->discount, 10);
    EXPECT_EQ(sale->paid, 2220);
    ASSERT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_EQ(inside(*store).cash.front()->amount, 2220);
    EXPECT_EQ(inside(*store).cash.front()->kind, "sale");
    EXPECT_EQ(inside(*store).cash.front()->note, "فاتورة بيع رقم 1 — طلب Tovrix #T-77");
    EXPECT_FALSE(inside(*store).cash.front()->partyId);
    EXPECT_EQ(phone->stock, 8);  // the invoice itself moves no stock

    // Sets the return's date apart from the sale's.
    clock.advanceSecs(60);
    auto cancelled = start;
    cancelled.status = "cancelled";
    push(cancelled);
    EXPECT_EQ(phone->stock, 10);
    EXPECT_FALSE(o->stockApplied);
    ASSERT_EQ(inside(*store).invoices.size(), 2u);
    const auto ret = inside(*store).invoices.front();
    // Returns share the number series of sales: the sale was 1, this is 2.
    EXPECT_EQ(o->returnInvoiceNumber, 2);
    EXPECT_EQ(ret->number, 2);
    EXPECT_EQ(ret->returnOf, sale->id);
    EXPECT_EQ(ret->typeLabel(), "مرتجع مبيعات");
    EXPECT_EQ(ret->lines[0].qty, -2);
    EXPECT_EQ(ret->lines[1].qty, -1);
    EXPECT_EQ(ret->lines[1].price, 30);
    // Quantities and discount change sign and prices do not: -2 x 1100 - 30 + 10 = -2220.
    EXPECT_EQ(ret->discount, -10);
    EXPECT_EQ(ret->paid, -2220);
    EXPECT_EQ(ret->total(), -2220);
    EXPECT_EQ(ret->date, clock.now());
    ASSERT_EQ(inside(*store).cash.size(), 2u);
    EXPECT_EQ(inside(*store).cash.front()->amount, -2220);
    EXPECT_EQ(inside(*store).cash.front()->note, "مرتجع مبيعات رقم 2 — طلب Tovrix #T-77");

    // Nothing more, whatever the platform says next.
    push(cancelled);
    EXPECT_EQ(inside(*store).invoices.size(), 2u);
    EXPECT_EQ(inside(*store).cash.size(), 2u);
}

// A payment made online never reaches the shop's cash box, so sale and return are both invoiced
// without a cash move. Payment is enough for the invoice; the later delivery must not make a
// second one.
TEST_F(PlatformOrders, PaidOnlineIsInvoicedBeforeDeliveryWithoutCash) {
    auto o = incoming("preparing", goods(1));
    o.gateway = "Visa Card";
    o.paymentStatus = "paid";
    o.shipping = 0;
    auto kept = push(o);
    ASSERT_EQ(inside(*store).invoices.size(), 1u);
    EXPECT_EQ(inside(*store).invoices.front()->lines.size(), 1u);  // no shipping line
    EXPECT_EQ(inside(*store).invoices.front()->paid, 1100);
    EXPECT_TRUE(inside(*store).cash.empty());

    o.status = "delivered";
    push(o);
    EXPECT_EQ(inside(*store).invoices.size(), 1u);

    // Refunded after delivery: the goods stay out, the sale is returned, no cash moves.
    o.paymentStatus = "refunded";
    // The status is still "delivered", so the phone stays out at 9; the refund alone causes the
    // return invoice.
    push(o);
    EXPECT_EQ(phone->stock, 9);
    ASSERT_EQ(inside(*store).invoices.size(), 2u);
    // The newest invoice is in front, so the return comes first and the sale last.
    EXPECT_EQ(inside(*store).invoices.front()->returnOf, inside(*store).invoices.back()->id);
    EXPECT_EQ(kept->returnInvoiceNumber, 2);
    EXPECT_TRUE(inside(*store).cash.empty());
}

TEST_F(PlatformOrders, CancelledBeforeAnyInvoiceGetsNone) {
    auto o = push(incoming("new", goods(3)));
    EXPECT_EQ(phone->stock, 7);
    // The stock comes back, 7 + 3 = 10, but there is no sale to reverse and so no return invoice.
    push(incoming("cancelled", goods(3)));
    EXPECT_EQ(phone->stock, 10);
    EXPECT_TRUE(inside(*store).invoices.empty());
    EXPECT_FALSE(o->invoiceNumber);
    EXPECT_FALSE(o->returnInvoiceNumber);
}

TEST_F(PlatformOrders, RedeliveredAfterAReturnTakesStockButNoInvoice) {
    auto o = push(incoming("delivered", goods(2)));
    // "returned" acts like a cancellation: stock back, a return invoice and the cash paid out.
    push(incoming("returned", goods(2)));
    EXPECT_EQ(phone->stock, 10);
    EXPECT_EQ(inside(*store).invoices.size(), 2u);
    // The goods go out again, 10 - 2 = 8, but the order has had its sale and its return, so both
    // counts stay at two.
    push(incoming("delivered", goods(2)));
    EXPECT_EQ(phone->stock, 8);
    EXPECT_TRUE(o->stockApplied);
    EXPECT_EQ(inside(*store).invoices.size(), 2u);
    EXPECT_EQ(inside(*store).cash.size(), 2u);
}

TEST_F(PlatformOrders, ForeignCurrencyMovesStockButMakesNoInvoice) {
    // Each currency has its own external id and thus its own order. Delivered and then cancelled,
    // it leaves the stock as it was.
    for (const char* currency : {" usd ", "Sar"}) {
        auto o = incoming("delivered", goods(1));
        o.externalId = currency;
        o.currency = currency;
        push(o);
        o.status = "cancelled";
        push(o);
    }
    auto open = incoming("delivered", goods(1));
    open.externalId = "open";
    open.currency = "USD";
    push(open);
    // 10 - 1: only the order left open still holds a phone.
    EXPECT_EQ(phone->stock, 9);
    EXPECT_TRUE(inside(*store).invoices.empty());
    EXPECT_TRUE(inside(*store).cash.empty());

    // "egp" in any case, or no currency, is the shop's own.
    auto local = incoming("delivered", goods(1));
    // The leading space in this currency is ignored as well.
    local.externalId = "egp";
    local.currency = " egp";
    push(local);
    EXPECT_EQ(inside(*store).invoices.size(), 1u);
}

TEST_F(PlatformOrders, UntrackedOrderNeverMovesStockOrMoney) {
    auto o = push(incoming("delivered", goods(2)), false);
    EXPECT_FALSE(o->stockApplied);
    // Passing true does not start tracking an order first stored without it; otherwise this
    // cancellation would put back goods that never went out.
    push(incoming("cancelled", goods(2)), true);  // the stored flag wins
    EXPECT_EQ(phone->stock, 10);
    EXPECT_TRUE(inside(*store).invoices.empty());
    EXPECT_TRUE(inside(*store).cash.empty());
    EXPECT_EQ(o->status, "cancelled");
}

// An order is found by source and external id together; the same id under another source makes a
// second order.
TEST_F(PlatformOrders, OrderOfAnotherSourceIsADifferentOrder) {
    auto a = push(incoming("new", goods(1)));
    auto other = incoming("new", goods(1));
    other.source = "local";
    auto b = push(other);
    EXPECT_NE(a, b);
    EXPECT_EQ(inside(*store).externalOrder("tovrix", "9001"), a);
    EXPECT_EQ(inside(*store).externalOrder("local", "9001"), b);
    EXPECT_EQ(inside(*store).externalOrder("tovrix", "1"), nullptr);

    // Without an external id a later push could not find the order again, so the store throws
    // instead of keeping it.
    OnlineOrder noId;
    noId.source = "tovrix";
    EXPECT_THROW(push(noId), std::invalid_argument);
}
