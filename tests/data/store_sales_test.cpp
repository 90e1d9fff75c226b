/*
 * Checks what booking a sale or a purchase does to a shop: the invoice, the party's balance, the
 * cash box, stock and cost, and the devices behind serial numbers. Tests make records with the
 * fixture's helpers, call saveSale or savePurchase through inside(), and compare the live records,
 * in places also the stored document, with figures worked out by hand. Records are shared
 * pointers, so a test sees the effect on the very product, party or device it made. New invoices,
 * cash moves and devices go to the front of their lists, and a booking with bad serials must
 * change nothing.
 */
#include <gtest/gtest.h>

#include "data/store_errors.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

class Sales : public ShopFixture {};
class Purchases : public ShopFixture {};

// The record is made by hand and not put into the store's own list, so a sale can reach it only
// through its options.
std::shared_ptr<UsedBuy> tradeIn(double price) {
    auto u = std::make_shared<UsedBuy>();
    u->id = "u-1";
    u->number = 1;
    u->imei = "T1";
    u->price = price;
    return u;
}

}  // namespace

TEST(NoteAmounts, WholeWithoutDecimalsElseTwo) {
    struct Case {
        double amount;
        const char* text;
    } cases[] = {{1500, "1500"},        {1499.5, "1499.50"}, {8999.9, "8999.90"}, {0, "0"},
                 {-0.0, "0"},           {-250, "-250"},      {0.25, "0.25"},      {100000000, "100000000"},
                 {1234.567, "1234.57"}, {-12.5, "-12.50"}};
    for (const auto& c : cases) EXPECT_EQ(StoreEngine::_g(c.amount), c.text) << c.amount;
}

// Every case sells two units at 550 with a discount of 100, so the total is 2 * 550 - 100 = 1000.
// What the payment leaves goes on the customer's balance: 400 paid leaves 600, and 1200 paid
// leaves -200, a credit in the customer's favour.
TEST_F(Sales, InvoiceBalanceAndCashMove) {
    struct Case {
        const char* what;
        bool withCustomer;
        double paid;
        double balanceAfter;           // the customer's, starting from 0
        std::optional<double> cashIn;  // none: no cash move
    } cases[] = {
        {"cash sale", false, 1000, 0, 1000},
        {"part on credit", true, 400, 600, 400},
        {"all on credit", true, 0, 1000, std::nullopt},
        {"overpaid", true, 1200, -200, 1200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The checks for number 1 and for a single cash move hold only because both lists are
        // emptied between cases. Products and customers pile up, but each case makes its own.
        inside(*store).invoices.clear();
        inside(*store).cash.clear();
        auto phone = addProduct("هاتف", 1000, 700, 5);
        auto customer = c.withCustomer ? addCustomer("منى") : nullptr;
        std::vector<Line> lines{line(*phone, 2, 550)};

        SaleOptions opt;
        opt.customer = customer;
        opt.discount = 100;
        auto inv = inside(*store).saveSale(lines, c.paid, opt);

        EXPECT_EQ(inside(*store).invoices.front(), inv);
        EXPECT_EQ(inv->type, "sale");
        EXPECT_EQ(inv->number, 1);
        EXPECT_EQ(inv->partyName, c.withCustomer ? "منى" : "عميل نقدي");
        EXPECT_EQ(inv->partyId, customer ? std::optional<QString>(customer->id) : std::nullopt);
        EXPECT_EQ(inv->total(), 1000);
        EXPECT_EQ(inv->paid, c.paid);
        EXPECT_EQ(inv->discount, 100);
        EXPECT_EQ(inv->cashier, "المدير");
        EXPECT_EQ(inv->source, "pos");
        EXPECT_EQ(inv->storeId, "main");
        EXPECT_EQ(inv->date, clock.now());
        EXPECT_FALSE(inv->returnOf);
        EXPECT_EQ(phone->stock, 3);
        if (customer) {
            EXPECT_DOUBLE_EQ(customer->balance, c.balanceAfter);
        }

        // The cash move carries what was paid, not the invoice's total, and paying nothing must
        // not leave a move of zero behind.
        if (c.cashIn) {
            ASSERT_EQ(inside(*store).cash.size(), 1u);
            const auto& m = *store->cash.front();
            EXPECT_EQ(m.amount, *c.cashIn);
            EXPECT_EQ(m.kind, "sale");
            EXPECT_EQ(m.note, "فاتورة بيع رقم 1");
            EXPECT_EQ(m.date, inv->date);
            EXPECT_EQ(m.partyId, inv->partyId);
        } else {
            EXPECT_TRUE(inside(*store).cash.empty());
        }
        const Json doc = stored();
        EXPECT_EQ(doc["invoices"].size(), 1u);
        EXPECT_EQ(doc["cash"].size(), c.cashIn ? 1u : 0u);
    }
}

// Sales and purchases are numbered apart: two purchases come first, yet the first sale gets number
// 1 and the next one 2. A date given in the options must reach the cash move as well as the
// invoice.
TEST_F(Sales, InvoiceKeepsCopiesAndNumbersInItsOwnSeries) {
    auto phone = addProduct("هاتف", 100, 70, 5);
    auto supplier = addSupplier("مورد");
    std::vector<Line> buy{line(*phone, 1, 70)};
    inside(*store).savePurchase(buy, supplier, 0);
    inside(*store).savePurchase(buy, supplier, 0);

    std::vector<Line> lines{line(*phone, 1, 100)};
    SaleOptions opt;
    opt.cashierName = "أمين";
    opt.date = DateTime(2026, 2, 20, 9, 30);
    opt.source = "online";
    auto first = inside(*store).saveSale(lines, 100, opt);
    EXPECT_EQ(first->number, 1);  // the purchases do not count
    EXPECT_EQ(first->cashier, "أمين");
    EXPECT_EQ(first->date, DateTime(2026, 2, 20, 9, 30));
    EXPECT_EQ(inside(*store).cash.front()->date, DateTime(2026, 2, 20, 9, 30));
    EXPECT_EQ(first->source, "online");

    lines[0].qty = 9;  // the invoice holds its own lines
    EXPECT_EQ(first->lines[0].qty, 1);

    store->logout();
    EXPECT_EQ(inside(*store).saveSale(lines, 0)->cashier, "النظام");
    EXPECT_EQ(inside(*store).invoices.front()->number, 2);
}

// Stock leaves the store named in the options, else the signed-in cashier's own, else the main
// one. The cashier's 4 becomes 3 with main still at 10, then main goes to 9, to 8, and at last to
// 8 - 12 = -4.
TEST_F(Sales, StockLeavesTheSellingStore) {
    auto phone = addProduct("هاتف", 100, 70, 10);
    auto cashier = signInCashier("سعيد");
    phone->cashierStock[cashier->id] = 4;
    std::vector<Line> lines{line(*phone, 1, 100)};

    inside(*store).saveSale(lines, 100);  // a cashier sells from the cashier's own store
    EXPECT_EQ(inside(*store).invoices.front()->storeId, cashier->id);
    EXPECT_EQ(phone->qtyIn(cashier->id), 3);
    EXPECT_EQ(phone->stock, 10);

    SaleOptions toMain;
    toMain.storeId = "main";
    inside(*store).saveSale(lines, 100, toMain);
    EXPECT_EQ(phone->stock, 9);

    store->logout();  // nobody signed in: the main store
    inside(*store).saveSale(lines, 100);
    EXPECT_EQ(phone->stock, 8);

    // Stock may go below zero, and a line of no product moves none.
    std::vector<Line> more{line(*phone, 12, 100), Line("__installment_markup__", "فوائد", 1, 50, 0)};
    inside(*store).saveSale(more, 0);
    EXPECT_EQ(phone->stock, -4);
    EXPECT_EQ(inside(*store).invoices.front()->lines.size(), 2u);
}

// The invoice keeps the full 5000 as paid, while the cash box gets only the payment less the
// trade-in: 5000 - 1500 = 3500. At 5000 or 6000 nothing is left over, so there must be no move,
// not one of zero or below.
TEST_F(Sales, TradeInCountsAsPaidAndLeavesTheCash) {
    struct Case {
        double tradeValue;
        std::optional<double> cash;
        const char* note;
    } cases[] = {
        {1500, 3500, "فاتورة بيع رقم 1 (بعد خصم استبدال 1500 ج.م)"},
        {1499.5, 3500.5, "فاتورة بيع رقم 1 (بعد خصم استبدال 1499.50 ج.م)"},
        {5000, std::nullopt, nullptr},
        {6000, std::nullopt, nullptr},  // worth more than paid: still linked, no cash move
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tradeValue);
        inside(*store).invoices.clear();
        inside(*store).cash.clear();
        auto phone = addProduct("هاتف", 5000, 4000, 2);
        std::vector<Line> lines{line(*phone, 1, 5000)};
        SaleOptions opt;
        opt.tradeIn = tradeIn(c.tradeValue);
        auto inv = inside(*store).saveSale(lines, 5000, opt);
        EXPECT_EQ(inv->paid, 5000);
        EXPECT_EQ(opt.tradeIn->tradeInInvoiceId, inv->id);
        if (c.cash) {
            ASSERT_EQ(inside(*store).cash.size(), 1u);
            EXPECT_DOUBLE_EQ(inside(*store).cash.front()->amount, *c.cash);
            EXPECT_EQ(inside(*store).cash.front()->note, c.note);
        } else {
            EXPECT_TRUE(inside(*store).cash.empty());
        }
    }
}

// The cost of 6000 taken from the product gives way to the average of the two units sold, (7000 +
// 7300) / 2 = 7150. The serials are typed with spaces, a dash, a slash and small letters, and have
// to be matched and kept as IMEIA and IMEIB.
TEST_F(Sales, SerialisedLineTakesItsDevicesCostAndSellsThem) {
    auto phone = addProduct("هاتف", 9000, 6000, 2, true);
    auto customer = addCustomer("منى");
    auto a = addDevice("IMEIA", *phone, 7000);
    auto b = addDevice("IMEIB", *phone, 7300);
    std::vector<Line> lines{line(*phone, 2, 8999.9, {" imei-a", "imei/b "})};
    SaleOptions opt;
    opt.customer = customer;
    auto inv = inside(*store).saveSale(lines, 0, opt);

    EXPECT_EQ(lines[0].cost, 7150);  // the caller's line too
    EXPECT_EQ(inv->lines[0].cost, 7150);
    EXPECT_EQ(inv->lines[0].serials, (std::vector<QString>{"IMEIA", "IMEIB"}));
    // Both units get the same event, and its price is that of one unit, 8999.90, not the line's
    // 17999.80.
    for (const auto& d : {a, b}) {
        EXPECT_EQ(d->status, "sold");
        EXPECT_EQ(d->saleInvoiceId, inv->id);
        EXPECT_EQ(d->customerId, customer->id);
        ASSERT_EQ(d->history.size(), 1u);
        EXPECT_EQ(d->history[0].kind, "sale");
        EXPECT_EQ(d->history[0].date, inv->date);
        EXPECT_EQ(d->history[0].note, "لـ منى بسعر 8999.90 ج.م");
        EXPECT_EQ(d->history[0].ref, "بيع 1");
    }
    EXPECT_EQ(phone->stock, 0);
    EXPECT_DOUBLE_EQ(customer->balance, 17999.8);

    // Without a customer the device names none.
    auto c = addDevice("IMEIC", *phone, 6500);
    std::vector<Line> cash{line(*phone, 1, 9000, {"IMEIC"})};
    inside(*store).saveSale(cash, 9000);
    EXPECT_EQ(c->customerId, std::nullopt);
    EXPECT_EQ(c->history[0].note, "لـ عميل نقدي بسعر 9000 ج.م");
}

// A refused sale must leave no trace, so all serials have to be checked before the first stock,
// cost or balance is touched. The data is compared as a whole, and the signal count shows that
// listeners heard nothing either.
TEST_F(Sales, RefusedSaleChangesNothing) {
    auto phone = addProduct("هاتف", 9000, 6000, 3, true);
    auto cover = addProduct("جراب", 50, 20, 10);
    auto customer = addCustomer("منى");
    addDevice("A1", *phone, 7000);
    addDevice("B1", *phone, 7000, "main", "sold");
    const Json before = snapshot();
    QSignalSpy told(store.get(), &AppStore::changed);

    // Each case breaks a single rule: the first names a unit that could be sold but gives one
    // serial for a quantity of 2, the second names a sold unit, and the third a serial no device
    // has.
    struct Case {
        std::vector<QString> serials;
        double qty;
        const char* message;
    } cases[] = {
        {{"a1"}, 2, "«هاتف»: عدد السيريالات (1) لازم يساوي الكمية (2)."},
        {{"b-1"}, 1, "الجهاز B1 اتباع قبل كده — مينفعش يتباع مرتين."},
        {{"ZZ"}, 1, "السيريال ZZ مش متسجل في المخزن."},
    };
    for (const auto& c : cases) {
        // The good line comes first: its stock must stay too.
        std::vector<Line> lines{line(*cover, 1, 50), line(*phone, c.qty, 9000, c.serials)};
        SaleOptions opt;
        opt.customer = customer;
        // A call that simply returns would otherwise end the case quietly, so getting past it is
        // recorded as a failure.
        try {
            inside(*store).saveSale(lines, 100, opt);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const SerialError& e) {
            EXPECT_EQ(e.message, c.message);
        }
        EXPECT_EQ(lines[1].cost, 6000);  // not averaged before the check passed
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(told.count(), 0);
}

// Serials act on devices only through a serialised product that is still in the store. S1 is typed
// on a plain product and S2 on a deleted one, so both sales go through, no device changes, and the
// products' own costs of 40 and 5 stay.
TEST_F(Sales, SerialOnAPlainOrDeletedProductTouchesNoDevice) {
    auto phone = addProduct("هاتف", 9000, 6000, 3, true);
    auto plain = addProduct("شاحن", 100, 40, 5);
    auto d = addDevice("S1", *phone, 7000);
    auto gone = addProduct("محذوف", 10, 5, 1, true);
    auto s2 = addDevice("S2", *gone, 5);
    // The test's own pointer keeps the deleted product alive, so a line can still be built from it
    // below.
    store->deleteProduct(gone);

    std::vector<Line> lines{line(*plain, 1, 100, {"s1"}), line(*gone, 1, 10, {"s-2"})};
    auto inv = inside(*store).saveSale(lines, 110);
    EXPECT_EQ(d->status, "available");
    EXPECT_TRUE(d->history.empty());
    EXPECT_EQ(s2->status, "available");
    EXPECT_TRUE(s2->history.empty());
    EXPECT_EQ(inv->lines[0].serials, std::vector<QString>{"s1"});  // kept as typed
    EXPECT_EQ(inv->lines[0].cost, 40);
    EXPECT_EQ(inv->lines[1].cost, 5);
    EXPECT_EQ(plain->stock, 4);
}

// The customer has paid 100 ahead, held as -100. The credit sale of 300 brings the balance to -100
// + 300 = 200, and the advance counts towards the invoice at once, so 100 of it is settled though
// nothing was paid at the counter.
TEST_F(Sales, CreditSaleIsAllocatedForTheCustomer) {
    auto phone = addProduct("هاتف", 300, 200, 5);
    auto customer = addCustomer("منى");
    customer->opening = -100;  // an advance
    customer->balance = -100;
    std::vector<Line> lines{line(*phone, 1, 300)};
    SaleOptions opt;
    opt.customer = customer;
    auto inv = inside(*store).saveSale(lines, 0, opt);
    EXPECT_DOUBLE_EQ(customer->balance, 200);
    EXPECT_DOUBLE_EQ(inv->settled, 100);
}

// The price comes from the sale with the latest date, not from the last one entered: 900 is
// entered after 990 but dated five days earlier. The stranger's sale is later still and must be
// passed over.
TEST_F(Sales, LastPriceIsTheLatestSaleToTheCustomer) {
    auto phone = addProduct("هاتف", 1000, 700, 20);
    auto other = addProduct("جراب", 50, 20, 20);
    auto customer = addCustomer("منى");
    auto stranger = addCustomer("غريب");
    EXPECT_EQ(store->lastPrice(customer->id, phone->id), std::nullopt);

    // Another product stands first and the phone appears twice, at price and at price + 1, so the
    // lookup has to match the product and then take its first line; a result of 50 or 991 instead
    // of 990 would show a wrong pick.
    auto sell = [&](const std::shared_ptr<Party>& who, double price, DateTime when) {
        std::vector<Line> lines{line(*other, 1, 50), line(*phone, 1, price), line(*phone, 1, price + 1)};
        SaleOptions opt;
        opt.customer = who;
        opt.date = when;
        inside(*store).saveSale(lines, 0, opt);
    };
    sell(customer, 950, DateTime(2026, 2, 1));
    sell(customer, 990, DateTime(2026, 2, 10));
    sell(customer, 900, DateTime(2026, 2, 5));  // newer in the list, older by date
    sell(stranger, 10, DateTime(2026, 2, 28));
    EXPECT_EQ(store->lastPrice(customer->id, phone->id), 990);  // the first line of the latest sale
    EXPECT_EQ(store->lastPrice(customer->id, "p-none"), std::nullopt);

    sell(customer, 970, DateTime(2026, 2, 10));  // the same date: the one met first (newest) stays
    EXPECT_EQ(store->lastPrice(customer->id, phone->id), 970);
}

// The new cost is (on hand * old cost + bought * price) / (on hand + bought), with on hand summed
// over all stores. Ten at 90 and five at 100 give 1400 / 15 = 93.3333. Stock of -3 weighs as 0, so
// the cost becomes 100, while the count itself goes from -3 to 2. With 0 on hand and 0 bought
// there is nothing to divide by, and the price is taken.
TEST_F(Purchases, WeightedAverageCostOverEveryStore) {
    auto supplier = addSupplier("مورد");
    struct Case {
        const char* what;
        double mainStock, cashierStock, oldCost;
        double qty, price;
        double cost, stock;
    } cases[] = {
        {"10 on hand at 90", 10, 0, 90, 5, 100, 93.3333, 15},
        {"on hand split over stores", 4, 6, 90, 5, 100, 93.3333, 9},
        {"below zero counts as none", -3, 0, 80, 5, 100, 100, 2},
        {"nothing on hand, nothing bought", 0, 0, 80, 0, 55, 55, 0},
        {"rounded to 4 decimals", 2, 0, 10, 1, 10.0001, 10, 3},  // 10.0000333 -> 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = addProduct("صنف", 200, c.oldCost, c.mainStock);
        if (c.cashierStock) p->cashierStock["c-1"] = c.cashierStock;
        std::vector<Line> lines{line(*p, c.qty, c.price)};
        inside(*store).savePurchase(lines, supplier, 0);
        EXPECT_DOUBLE_EQ(p->cost, c.cost);
        // Purchases land in the main store; the cashier's quantity weighs in the cost but stays as
        // it was.
        EXPECT_DOUBLE_EQ(p->stock, c.stock);
        EXPECT_DOUBLE_EQ(p->qtyIn("c-1"), c.cashierStock);
    }

    // Two lines of one product average one after the other.
    auto p = addProduct("صنف", 200, 100, 10);
    std::vector<Line> twice{line(*p, 10, 200), line(*p, 20, 50)};
    inside(*store).savePurchase(twice, supplier, 0);
    EXPECT_DOUBLE_EQ(p->cost, 100);  // (10*100 + 10*200) / 20 = 150, then (20*150 + 20*50) / 40
    EXPECT_EQ(p->stock, 40);
}

// The lines come to 4 * 100 + 100 = 500, including the one whose product is not in the store.
// Paying 300 leaves 200, so the supplier's balance goes from 50 to 250, and the second, unpaid
// purchase adds the full 500 to make 750.
TEST_F(Purchases, InvoiceBalanceAndCashMove) {
    auto p = addProduct("صنف", 200, 100, 0);
    auto supplier = addSupplier("الأمل");
    supplier->balance = 50;
    store->logout();
    std::vector<Line> lines{line(*p, 4, 100), Line("p-gone", "قديم", 1, 100, 0)};
    auto inv = inside(*store).savePurchase(lines, supplier, 300);

    EXPECT_EQ(inv->type, "purchase");
    EXPECT_EQ(inv->number, 1);
    EXPECT_EQ(inv->partyId, supplier->id);
    EXPECT_EQ(inv->partyName, "الأمل");
    EXPECT_EQ(inv->discount, 0);
    EXPECT_EQ(inv->paid, 300);
    EXPECT_EQ(inv->cashier, "النظام");
    EXPECT_EQ(inv->source, "pos");
    EXPECT_EQ(inv->storeId, "main");
    EXPECT_EQ(inv->lines.size(), 2u);
    EXPECT_DOUBLE_EQ(supplier->balance, 250);
    ASSERT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_EQ(inside(*store).cash.front()->amount, -300);
    EXPECT_EQ(inside(*store).cash.front()->kind, "purchase");
    EXPECT_EQ(inside(*store).cash.front()->note, "فاتورة شراء رقم 1");
    EXPECT_EQ(inside(*store).cash.front()->partyId, supplier->id);

    PurchaseOptions opt;
    opt.cashierName = "المدير";
    opt.date = DateTime(2026, 1, 5, 12);
    auto unpaid = inside(*store).savePurchase(lines, supplier, 0, opt);
    EXPECT_EQ(unpaid->number, 2);
    EXPECT_EQ(unpaid->date, DateTime(2026, 1, 5, 12));
    EXPECT_EQ(unpaid->cashier, "المدير");
    EXPECT_EQ(inside(*store).cash.size(), 1u);
    EXPECT_DOUBLE_EQ(supplier->balance, 750);
    EXPECT_EQ(stored()["invoices"].size(), 2u);
}

// Each serial on the line makes one device, with the serial cleaned as in a sale, so n-1 becomes
// N1. The device starts with a purchase event as its only history and the price of one unit as its
// cost.
TEST_F(Purchases, SerialsRegisterDevicesInTheMainStore) {
    auto phone = addProduct("هاتف", 9000, 0, 0, true);
    auto supplier = addSupplier("الأمل");
    std::vector<Line> lines{line(*phone, 2, 7000.5, {"n-1", "N2"})};
    auto inv = inside(*store).savePurchase(lines, supplier, 0);

    ASSERT_EQ(inside(*store).devices.size(), 2u);
    EXPECT_EQ(inside(*store).devices[0]->imei, "N2");  // each new device goes first
    const auto d = inside(*store).devices[1];
    EXPECT_EQ(d->imei, "N1");
    EXPECT_EQ(d->productId, phone->id);
    EXPECT_EQ(d->status, "available");
    EXPECT_EQ(d->storeId, "main");
    EXPECT_EQ(d->cost, 7000.5);
    EXPECT_EQ(d->buyInvoiceId, inv->id);
    EXPECT_FALSE(d->used);
    EXPECT_FALSE(d->saleInvoiceId);
    ASSERT_EQ(d->history.size(), 1u);
    EXPECT_EQ(d->history[0].kind, "purchase");
    EXPECT_EQ(d->history[0].note, "من الأمل بسعر 7000.50 ج.م");
    EXPECT_EQ(d->history[0].ref, "شراء 1");
    EXPECT_EQ(phone->stock, 2);
}

// A sold serial may be bought again, and then the existing device is brought back instead of a
// second one being made. The link to the sale and its customer is cleared, while the used mark,
// the used-purchase link and the earlier event stay.
TEST_F(Purchases, SoldUnitBoughtBackIsTheSameDevice) {
    auto phone = addProduct("هاتف", 9000, 6000, 0, true);
    auto customer = addCustomer("منى");
    auto supplier = addSupplier("الأمل");
    auto d = addDevice("X1", *phone, 6000, "c-9", "sold");
    d->saleInvoiceId = "inv-old";
    d->customerId = customer->id;
    d->used = true;
    d->usedBuyId = "u-7";
    d->history.push_back(DeviceEvent{DateTime(2026, 1, 1), "sale", "لـ منى", QString("بيع 3")});

    std::vector<Line> lines{line(*phone, 1, 5000, {"x1"})};
    auto inv = inside(*store).savePurchase(lines, supplier, 5000);
    EXPECT_EQ(inside(*store).devices.size(), 1u);
    EXPECT_EQ(d->status, "available");
    EXPECT_EQ(d->storeId, "main");
    EXPECT_EQ(d->cost, 5000);
    EXPECT_EQ(d->buyInvoiceId, inv->id);
    EXPECT_FALSE(d->saleInvoiceId);
    EXPECT_FALSE(d->customerId);
    EXPECT_TRUE(d->used);
    EXPECT_EQ(d->usedBuyId, "u-7");
    ASSERT_EQ(d->history.size(), 2u);
    EXPECT_EQ(d->history[1].note, "من الأمل بسعر 5000 ج.م");
}

// A unit in stock or in repair cannot be bought again, and a serial may stand only once on the
// invoice, where n1 and N1 count as the same.
TEST_F(Purchases, RefusedPurchaseChangesNothing) {
    auto phone = addProduct("هاتف", 9000, 6000, 1, true);
    auto tablet = addProduct("تابلت", 5000, 3000, 1, true);
    auto cover = addProduct("جراب", 50, 20, 10);
    auto supplier = addSupplier("الأمل");
    addDevice("A1", *phone, 6000);
    addDevice("R1", *phone, 6000, "main", "repair");
    addDevice("T1", *tablet, 3000, "main", "sold");
    const Json before = snapshot();
    QSignalSpy told(store.get(), &AppStore::changed);

    struct Case {
        std::shared_ptr<Product> product;
        std::vector<QString> serials;
        const char* message;
    } cases[] = {
        {phone, {"a1"}, "السيريال A1 متسجل عندك بالفعل (متاح)."},
        {phone, {"r-1"}, "السيريال R1 متسجل عندك بالفعل (في الصيانة)."},
        {phone, {"n1", "N1"}, "السيريال N1 متكرر في نفس الفاتورة."},
        {phone, {"t 1"}, "السيريال T1 تبع صنف تاني."},  // a sold tablet cannot come back as a phone
    };
    for (const auto& c : cases) {
        // The plain line is first, so stock or cost changed before all lines were checked would
        // show in the snapshot. The quantity equals the number of serials, which keeps the count
        // rule out of these cases.
        std::vector<Line> lines{line(*cover, 5, 20),
                                line(*c.product, double(c.serials.size()), 6000, c.serials)};
        try {
            inside(*store).savePurchase(lines, supplier, 1000);
            ADD_FAILURE() << "accepted " << c.message;
        } catch (const SerialError& e) {
            EXPECT_EQ(e.message, c.message);
        }
    }
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(told.count(), 0);
}

TEST_F(Purchases, SerialsOnAnyLineRegisterADeviceEach) {
    auto plain = addProduct("شاحن", 100, 40, 0);
    auto supplier = addSupplier("الأمل");
    std::vector<Line> lines{line(*plain, 2, 30, {"z9", "b 2"}), Line("p-gone", "قديم", 1, 10, 0, {"C3"})};
    auto inv = inside(*store).savePurchase(lines, supplier, 0);

    // The check leaves a line that is not serialised as it was: the devices keep its serials' text.
    EXPECT_EQ(inv->lines[0].serials, (std::vector<QString>{"z9", "b 2"}));
    ASSERT_EQ(inside(*store).devices.size(), 3u);
    // Serials are entered in the order of the lines, so the last one, C3, is found first. A
    // product id the store does not know is kept as given.
    const struct {
        const char* imei;
        QString productId;
        double cost;
    } expected[] = {{"C3", "p-gone", 10}, {"b 2", plain->id, 30}, {"z9", plain->id, 30}};  // newest first
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& d = inside(*store).devices[i];
        EXPECT_EQ(d->imei, expected[i].imei);
        EXPECT_EQ(d->productId, expected[i].productId);
        EXPECT_EQ(d->cost, expected[i].cost);
        EXPECT_EQ(d->status, "available");
        EXPECT_EQ(d->buyInvoiceId, inv->id);
        ASSERT_EQ(d->history.size(), 1u);
        EXPECT_EQ(d->history[0].ref, "شراء 1");
    }
    EXPECT_EQ(plain->stock, 2);
    EXPECT_EQ(stored()["devices"].size(), 3u);
}
