/*
 * Builds the demonstration shop on a fixed clock before each test and checks that its records
 * agree with one another. The tests read the raw lists through inside(*store) and set them against
 * totals recomputed from invoices, cash movements and repairs, or against the store's own figures
 * such as cashBalance. Invoices and cash run newest first, so single entries there are found by
 * number or note, while products, customers and cashiers are addressed by their fixed positions. A
 * few tests pin exact generated values, which depend on the order of the random draws.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

// The demonstration shop as the demo start builds it, on a Wednesday afternoon.
class DemoShopTest : public StoreFixture {
  protected:
    // The clock has to be set before the load, because the build dates its records relative to it:
    // the opening cash, for example, lies 20 days back, on 19 February. Setting it later would
    // leave today() and the shop's dates apart.
    void SetUp() override {
        clock.set(DateTime(2026, 3, 11, 15, 30));
        load(true);
    }

    QDate today() const { return clock.now().date(); }
    int countIf(auto&& list, auto&& pred) const { return int(std::count_if(list.begin(), list.end(), pred)); }

    // Keeps the order of the invoice list, which is by date and not by number; callers that care
    // about numbers sort or search the result.
    std::vector<std::shared_ptr<Invoice>> ofType(const char* type) const {
        std::vector<std::shared_ptr<Invoice>> out;
        for (const auto& i : inside(*store).invoices)
            if (i->type == QLatin1String(type)) out.push_back(i);
        return out;
    }
};

TEST_F(DemoShopTest, CatalogueCashiersAndCounts) {
    EXPECT_EQ(inside(*store).companies.size(), 6u);
    EXPECT_EQ(inside(*store).sections.size(), 8u);
    EXPECT_EQ(inside(*store).categories.size(), 11u);
    // A fatal check, since the loop below indexes 25 products and must not run past a shorter
    // list.
    ASSERT_EQ(inside(*store).products.size(), 25u);
    for (int k = 0; k < 25; ++k) {
        const auto& p = inside(*store).products[k];
        EXPECT_EQ(p->id, QStringLiteral("p") + QString::number(k));
        EXPECT_EQ(p->serialized, k < 10) << k;
        // The barcode's tail grows by 37 per product, so product 1 has 6221260074; the last five
        // products have none.
        EXPECT_EQ(p->barcode, k < 20 ? QStringLiteral("6221") + QString::number(260037 + 37 * k) : QString())
            << k;
        EXPECT_EQ(p->online, k < 20) << k;
        EXPECT_EQ(p->minStock, k < 10 || k >= 20 ? 2 : 5) << k;
        EXPECT_EQ(p->unit, k < 10 ? "جهاز" : "قطعة") << k;
    }
    // Second and third levels at the nearest quarter below and above.
    EXPECT_EQ(inside(*store).products[0]->price, 9800);
    // 3 % off 9800 is 9506 and 5 % off is 9310; both are already whole, so rounding to a quarter
    // changes neither.
    EXPECT_EQ(inside(*store).products[0]->wholesalePrice, 9506);
    EXPECT_EQ(inside(*store).products[0]->price3, 9310);
    EXPECT_EQ(inside(*store).products[13]->wholesalePrice, 174.5);  // 180 × 0.97 = 174.6
    EXPECT_EQ(inside(*store).products[20]->wholesalePrice, 1400);
    EXPECT_EQ(inside(*store).companies[0]->color, 0xFFF7931E);
    EXPECT_EQ(inside(*store).companies[5]->name, "قطع غيار");

    ASSERT_EQ(inside(*store).cashiers.size(), 2u);
    EXPECT_EQ(inside(*store).cashiers[0]->id, "c-admin");
    EXPECT_TRUE(inside(*store).cashiers[0]->admin);
    EXPECT_EQ(inside(*store).cashiers[1]->id, "c-1");
    EXPECT_FALSE(inside(*store).cashiers[1]->admin);
    EXPECT_TRUE(store->login(inside(*store).cashiers[1], QStringLiteral("9274")));
    EXPECT_TRUE(store->login(inside(*store).cashiers[0], QStringLiteral("8536")));

    EXPECT_TRUE(inside(*store).settings.setupDone);
    EXPECT_EQ(inside(*store).settings.shopType, "phones");
    EXPECT_EQ(inside(*store).customers.size(), 6u);
    EXPECT_EQ(inside(*store).customers[0]->id, "cu0");
    EXPECT_EQ(inside(*store).customers[5]->creditLimit, 20000);
    EXPECT_EQ(inside(*store).suppliers.size(), 3u);
    EXPECT_EQ(inside(*store).suppliers[2]->id, "su2");
    EXPECT_TRUE(inside(*store).usedBuys.empty());
    EXPECT_EQ(store->newOrdersCount(), 1);
    EXPECT_EQ(inside(*store).orders[0]->number, 1001);
    EXPECT_EQ(inside(*store).orders[0]->total(), 450 + 2 * 90.0);
    EXPECT_FALSE(inside(*store).seeding);
}

TEST_F(DemoShopTest, NumbersRunInTheirSeries) {
    const auto purchases = ofType("purchase");
    ASSERT_EQ(purchases.size(), 4u);
    // A set drops duplicates, so together with the size check above this proves that the four
    // purchases carry 1 to 4 once each.
    std::set<qint64> numbers;
    for (const auto& p : purchases) numbers.insert(p->number);
    EXPECT_EQ(numbers, (std::set<qint64>{1, 2, 3, 4}));
    auto byNumber = [&](qint64 n) {
        for (const auto& p : purchases)
            if (p->number == n) return p;
        // The empty pointer is spelled out as a shared_ptr because both returns of the lambda must
        // deduce the same type.
        return std::shared_ptr<Invoice>();
    };
    EXPECT_EQ(byNumber(1)->lines.size(), 6u);
    EXPECT_EQ(byNumber(2)->lines.size(), 4u);
    EXPECT_EQ(byNumber(3)->lines.size(), 10u);
    EXPECT_EQ(byNumber(4)->lines.size(), 5u);
    EXPECT_EQ(byNumber(1)->paid, std::round(byNumber(1)->total() * 0.7));
    EXPECT_EQ(byNumber(4)->paid, byNumber(4)->total());

    const auto sales = ofType("sale");
    std::vector<qint64> saleNumbers;
    for (const auto& s : sales) saleNumbers.push_back(s->number);
    std::sort(saleNumbers.begin(), saleNumbers.end());
    // Once sorted, index i must hold number i + 1, so a gap or a duplicate in the series fails
    // here.
    for (size_t i = 0; i < saleNumbers.size(); ++i) EXPECT_EQ(saleNumbers[i], qint64(i) + 1);
    // The two installment sales come last although they are dated earlier.
    ASSERT_EQ(inside(*store).plans.size(), 2u);
    for (const auto& plan : inside(*store).plans) {
        const auto inv =
            std::find_if(sales.begin(), sales.end(), [&](auto& s) { return s->id == plan->invoiceId; });
        ASSERT_NE(inv, sales.end());
        // With 41 sales the two plans' invoices must be numbers 40 and 41, hence at least size −
        // 1.
        EXPECT_GE((*inv)->number, qint64(sales.size()) - 1);
    }
}

TEST_F(DemoShopTest, ListsAreNewestFirstAndNothingLiesInTheFuture) {
    const DateTime now = clock.now();
    // Starting at 1 compares each entry with the one before it; equal dates are allowed.
    for (size_t i = 1; i < inside(*store).invoices.size(); ++i)
        EXPECT_GE(inside(*store).invoices[i - 1]->date, inside(*store).invoices[i]->date);
    for (size_t i = 1; i < inside(*store).cash.size(); ++i)
        EXPECT_GE(inside(*store).cash[i - 1]->date, inside(*store).cash[i]->date);
    // Cash is left out of this check because the expense below is dated later than the clock's
    // 15:30.
    for (const auto& i : inside(*store).invoices) EXPECT_LE(i->date, now) << i->number;
    for (const auto& t : inside(*store).walletTxs) EXPECT_LE(t->date, now);
    // Today's expense is dated 20:00 even though the build ran earlier.
    const auto expense = std::find_if(inside(*store).cash.begin(), inside(*store).cash.end(), [](auto& m) {
        return m->kind == u"expense" && m->note == u"إيجار وكهرباء";
    });
    ASSERT_NE(expense, inside(*store).cash.end());
    // The time is given in microseconds since midnight. The LL matters: 20 hours make
    // 72,000,000,000, which overflows a 32-bit int.
    EXPECT_EQ((*expense)->date, DateTime(today(), 20LL * 3600 * 1000000));
}

TEST_F(DemoShopTest, EveryDeviceAgreesWithStockAndInvoices) {
    // Lookups below use at(), which throws on an unknown id, so a device pointing to a nonexistent
    // invoice fails the test.
    std::map<QString, std::shared_ptr<Invoice>> invoiceById;
    for (const auto& i : inside(*store).invoices) invoiceById[i->id] = i;

    for (const auto& d : inside(*store).devices) {
        SCOPED_TRACE(d->imei.toStdString());
        EXPECT_TRUE(isValidImei(d->imei));
        const auto p = inside(*store).productById(d->productId);
        ASSERT_TRUE(p);
        // The product's index is read back from its id: "p7" gives 7, and that phone's IMEIs must
        // begin with 35007777.
        const int j = d->productId.mid(1).toInt();
        EXPECT_TRUE(d->imei.startsWith(QString::number(35000000 + 1111 * j)));
        ASSERT_TRUE(d->buyInvoiceId);
        EXPECT_EQ(invoiceById.at(*d->buyInvoiceId)->type, "purchase");
        if (d->status == u"sold") {
            ASSERT_TRUE(d->saleInvoiceId);
            const auto& sale = invoiceById.at(*d->saleInvoiceId);
            EXPECT_EQ(sale->partyId, d->customerId);
            // The link must hold both ways: the device names its sale, and a line of that sale
            // lists the device's IMEI.
            EXPECT_TRUE(std::any_of(sale->lines.begin(), sale->lines.end(), [&](const Line& l) {
                return std::find(l.serials.begin(), l.serials.end(), d->imei) != l.serials.end();
            }));
            EXPECT_EQ(d->history.back().kind, "sale");
        } else {
            EXPECT_EQ(d->status, "available");
            EXPECT_FALSE(d->saleInvoiceId);
            EXPECT_TRUE(d->storeId == u"main" || d->storeId == u"c-1");
        }
    }
    // Phone stock per store is exactly the available devices there.
    for (int j = 0; j < 10; ++j) {
        // The stock figure and the device list are kept separately, so selling or moving a phone
        // has to change both.
        const auto& p = inside(*store).products[j];
        for (const QString& store_ : {QStringLiteral("main"), QStringLiteral("c-1")})
            EXPECT_EQ(p->qtyIn(store_), double(inside(*store).devicesOf(p->id, store_).size())) << j;
    }
    // Accessories: bought minus sold, wherever they lie.
    for (int k = 10; k < 25; ++k) {
        const auto& p = inside(*store).products[k];
        double bought = 0, sold = 0;
        // The conditional picks which of the two sums to add to; an invoice of any type but
        // purchase counts as sold.
        for (const auto& i : inside(*store).invoices)
            for (const auto& l : i->lines)
                if (l.productId == p->id) (i->type == u"purchase" ? bought : sold) += l.qty;
        // Parts used in repairs also leave the stock, but they are recorded on the repair, so they
        // are subtracted separately from the invoice lines.
        double fitted = 0;
        for (const auto& r : inside(*store).repairs)
            for (const auto& part : r->parts)
                if (part.productId == p->id) fitted += part.qty;
        EXPECT_EQ(p->totalStock(), bought - sold - fitted) << k;
        EXPECT_GE(p->stock, 0) << k;
    }
}

TEST_F(DemoShopTest, BalancesAddUp) {
    for (const auto* list : {&inside(*store).customers, &inside(*store).suppliers}) {
        for (const auto& party : *list) {
            // A party's balance is its opening amount plus the unpaid part of its invoices, less
            // later cash movements. Customers count sales and receipts, suppliers purchases and
            // payments.
            double expected = party->opening;
            for (const auto& i : inside(*store).invoices)
                if (i->partyId == party->id && i->type == (party->supplier ? u"purchase" : u"sale"))
                    expected += i->total() - i->paid;
            // Cash amounts are signed by direction, since their plain sum is the cash balance; the
            // absolute value makes a receipt and a payment both reduce what is owed.
            for (const auto& m : inside(*store).cash)
                if (m->partyId == party->id && m->kind == (party->supplier ? u"payment" : u"receipt"))
                    expected -= std::abs(m->amount);
            EXPECT_NEAR(party->balance, expected, 1e-6) << party->id.toStdString();
        }
    }
    EXPECT_EQ(inside(*store).customers[3]->opening, 1500);
    EXPECT_EQ(inside(*store).suppliers[2]->opening, 800);

    double cash = 0;
    for (const auto& m : inside(*store).cash) cash += m->amount;
    EXPECT_NEAR(store->cashBalance(), cash, 1e-6);
    const auto opening = std::find_if(inside(*store).cash.begin(), inside(*store).cash.end(),
                                      [](auto& m) { return m->note == u"رصيد افتتاحي للخزنة"; });
    ASSERT_NE(opening, inside(*store).cash.end());
    EXPECT_EQ((*opening)->amount, 1200000);
    EXPECT_EQ((*opening)->date, DateTime(today().addDays(-20), 0));
}

TEST_F(DemoShopTest, InstallmentPlans) {
    // Plans also run newest first, so plan number 1 sits at index 1.
    const auto& plan1 = inside(*store).plans[1];
    const auto& plan2 = inside(*store).plans[0];
    EXPECT_EQ(plan1->number, 1);
    EXPECT_EQ(plan1->customerId, "cu0");
    EXPECT_EQ(plan1->goodsTotal, 14500);
    EXPECT_EQ(plan1->downPayment, 3500);
    // 11000 financed + 15 % = 12650 over six months.
    std::vector<double> amounts;
    for (const auto& i : plan1->schedule) amounts.push_back(i.amount);
    // 12650 / 6 is about 2108.33; five instalments of 2105 make 10525, and the last one takes the
    // remaining 2125, so the schedule adds up exactly.
    EXPECT_EQ(amounts, (std::vector<double>{2105, 2105, 2105, 2105, 2105, 2125}));
    EXPECT_EQ(plan1->schedule[0].due.date(), today().addDays(-40));
    EXPECT_TRUE(plan1->schedule[0].isPaid());
    // The paid instalment is recorded as settled at its due time, not at the time of the build.
    EXPECT_EQ(plan1->schedule[0].paidAt, plan1->schedule[0].due);
    EXPECT_EQ(plan1->paidCount(), 1);
    EXPECT_EQ(plan1->guarantor.address, "");
    EXPECT_FALSE(plan1->guarantor.idNo.isEmpty());

    EXPECT_EQ(plan2->number, 2);
    EXPECT_EQ(plan2->customerId, "cu2");
    EXPECT_EQ(plan2->schedule.size(), 10u);
    EXPECT_EQ(plan2->scheduleTotal(), 9360);
    EXPECT_EQ(plan2->schedule[0].due.date(), today().addDays(2));
    EXPECT_TRUE(plan2->guarantor.idNo.isEmpty());
}

// A few values of this generator's shop, pinned so that a change in the order of the draws shows.
TEST_F(DemoShopTest, PinnedValues) {
    // Purchases and sales are numbered separately, so number 1 exists in both and the type has to
    // be matched too.
    const auto first = std::find_if(inside(*store).invoices.begin(), inside(*store).invoices.end(),
                                    [](auto& i) { return i->type == u"purchase" && i->number == 1; });
    ASSERT_NE(first, inside(*store).invoices.end());
    std::vector<double> quantities;
    for (const auto& l : (*first)->lines) quantities.push_back(l.qty);
    EXPECT_EQ(quantities, (std::vector<double>{6, 3, 5, 6, 5, 4}));
    EXPECT_EQ((*first)->paid, 572607);
    EXPECT_EQ(ofType("sale").size(), 41u);
    // The last device belongs to product p0, as the prefix 35000000 shows; the final digit must
    // satisfy the IMEI check.
    EXPECT_EQ(inside(*store).devices.back()->imei, "350000001000005");
    std::vector<double> balances;
    for (const auto& c : inside(*store).customers) balances.push_back(c->balance);
    // In the order of the customer list, cu0 first.
    EXPECT_EQ(balances, (std::vector<double>{12750, 300, 9360, 5274, 354, 27432}));
    EXPECT_EQ(inside(*store).suppliers[0]->balance, 225403);
}

TEST_F(DemoShopTest, TwoBuildsMakeTheSameShop) {
    // The snapshot has to be taken before the second build, which replaces the shop's contents in
    // the same store. Lists that were added to rather than replaced would show up as a difference.
    Json first = inside(*store)._toJson();
    // A second build on the same clock: only the PIN salts may differ.
    inside(*store)._seed();
    Json second = inside(*store)._toJson();
    first.erase("cashiers");
    second.erase("cashiers");
    // Comparing the counts first gives a short message when the builds diverge, ahead of the full
    // comparison at the end.
    EXPECT_EQ(first["invoices"].size(), second["invoices"].size());
    // Ids come from the clock and the run's counter, which has moved on; compare without them.
    auto dropIds = [](Json& j, auto&& self) -> void {
        if (j.is_object()) {
            // Erasing an absent key does nothing, so one list serves all kinds of record.
            // productId, partyId and customerId stay in the comparison, because products and
            // parties have fixed ids such as p3 and cu0.
            for (const char* key : {"id", "invoiceId", "buyInvoiceId", "saleInvoiceId", "usedBuyId",
                                    "categoryId", "sectionId", "companyId", "returnOf", "walletId"})
                j.erase(key);
            for (auto& [k, v] : j.items()) self(v, self);
        } else if (j.is_array()) {
            for (auto& v : j) self(v, self);
        }
    };
    dropIds(first, dropIds);
    dropIds(second, dropIds);
    EXPECT_EQ(first, second);
}

TEST_F(DemoShopTest, RepairDeskAndWallets) {
    std::vector<int> numbers;
    std::vector<QString> statuses;
    for (const auto& r : inside(*store).repairs) {
        numbers.push_back(r->number);
        statuses.push_back(r->status);
    }
    // Newest first again, so index 3 below is repair 1001, the delivered one, and index 0 is the
    // one just received.
    EXPECT_EQ(numbers, (std::vector<int>{1004, 1003, 1002, 1001}));
    EXPECT_EQ(statuses, (std::vector<QString>{"received", "waiting_part", "ready", "delivered"}));
    const auto& a = inside(*store).repairs[3];
    EXPECT_EQ(a->customerId, "cu3");
    EXPECT_EQ(a->total(), 1700);  // labour 300 and the 1400 screen
    EXPECT_TRUE(isValidImei(a->imei));
    // A repair may have no linked customer and still hold a deposit.
    EXPECT_EQ(inside(*store).repairs[1]->customerId, std::nullopt);
    EXPECT_EQ(inside(*store).repairs[1]->deposit, 100);
    EXPECT_EQ(inside(*store).repairs[0]->imei, "");
    EXPECT_EQ(inside(*store).products[20]->stock, 5);
    EXPECT_EQ(inside(*store).products[21]->stock, 5);

    ASSERT_EQ(inside(*store).wallets.size(), 3u);
    EXPECT_EQ(inside(*store).wallets[0]->id, "w1");
    EXPECT_EQ(inside(*store).wallets[0]->providerFeeMax, 15);
    EXPECT_EQ(inside(*store).wallets[2]->monthlyLimit, 0);
    double total = 0;
    for (const auto& w : inside(*store).wallets) {
        const double b = store->walletBalance(*w);
        EXPECT_GE(b, 0) << w->id.toStdString();
        total += b;
    }
    // The store's total must equal the sum of the single balances; the tolerance absorbs
    // floating-point error from adding in a different order.
    EXPECT_NEAR(store->walletsTotal(), total, 1e-6);
    EXPECT_GT(inside(*store).walletTxs.size(), 10u);  // three openings, a top-up and a week of counter work
    for (const auto& t : inside(*store).walletTxs) EXPECT_EQ(t->by, "");
    // Every transaction that moves cash has its mirror in the cash box.
    int mirrored = 0, moving = 0;
    // The comparison yields 0 or 1, which is added up as a count. The 0.009 threshold ignores
    // floating-point residue but still counts a movement of 0.01.
    for (const auto& t : inside(*store).walletTxs) moving += std::abs(t->cashDelta()) > 0.009;
    for (const auto& m : inside(*store).cash) mirrored += m->kind == u"wallet";
    EXPECT_EQ(mirrored, moving);
}

}  // namespace
