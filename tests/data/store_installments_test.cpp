/*
 * Follows an installment sale from the invoice to the last payment: the markup line and schedule
 * it produces, the sales that are refused, the booking of payments and late fees, and the list of
 * installments due. saveInstallmentSale returns an invoice and a plan. payInstallments then fills
 * the plan's schedule and lowers the customer's balance, collectLateFee takes cash without
 * touching that balance, and dueInstallments reads the plans against the fixture's clock. The sum
 * of a new schedule equals what the sale adds to the balance. New plans and cash moves stand at
 * the front of their lists, where the tests read them.
 */
#include <gtest/gtest.h>

#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_errors.h"
#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

// The member initialisers run once the ShopFixture part is constructed and before SetUp.
// googletest makes a new object for each test, so stock and balance start afresh.
class InstallmentTest : public ShopFixture {
  protected:
    std::shared_ptr<Product> tv = addProduct(QStringLiteral("شاشة 55"), 9000, 7000, 5);
    std::shared_ptr<Party> customer = addCustomer(QStringLiteral("أحمد سمير"));
    Guarantor guarantor{QStringLiteral("سامح"), QStringLiteral("0100"), QStringLiteral("2850"), QString()};

    // A plan over `total` pounds with nothing down and no markup, first due on `firstDue`.
    std::shared_ptr<InstallmentPlan> planOf(double total, int months, const DateTime& firstDue) {
        // One pound is paid down on goods of total + 1, so exactly `total` is left to schedule:
        // planOf(1000, ...) sells goods for 1001. The late fee is 50. A new product each time
        // keeps repeated calls from drawing on the same stock.
        auto p = addProduct(QStringLiteral("بضاعة"), total + 1, 0, 10);
        return inside(*store)
            .saveInstallmentSale(customer, firstDue, guarantor, {line(*p, 1, total + 1)}, months, 1, 50, 0)
            .second;
    }
    std::vector<double> amounts(const InstallmentPlan& p) const {
        std::vector<double> out;
        for (const auto& i : p.schedule) out.push_back(i.amount);
        return out;
    }
};

TEST_F(InstallmentTest, SaleWithMarkupLineTradeInAndSchedule) {
    // The used phone is worth 500 and no cash leaves the box for it, so its value can count
    // towards the down payment below.
    UsedPurchase tradeIn;
    tradeIn.imei = withImeiCheckDigit(QStringLiteral("35111111111111"));
    tradeIn.price = 500;
    tradeIn.product = addProduct(QStringLiteral("Nova A15"), 9800, 0, 0, true);
    const auto used = inside(*store).saveUsedPurchase(tradeIn);  // not paid from the cash box
    // Counted after the used purchase, so the one extra move expected later belongs to the sale.
    const auto cashBefore = inside(*store).cash.size();

    InstallmentSaleOptions opt;
    opt.customerIdNo = QStringLiteral(" 29001011234567 ");
    opt.date = DateTime(2026, 2, 20, 13, 30);
    opt.tradeIn = used;
    // The down payment comes off before the markup is worked out: 9000 - 2000 = 7000, and 20% of
    // that is 1400. The invoice comes to 10400, of which 8400 stays owed in ten parts of 840.
    const auto [inv, plan] = inside(*store).saveInstallmentSale(customer, DateTime(2026, 3, 20), guarantor,
                                                                {line(*tv, 1, 9000)}, 10, 2000, 50, 20, opt);

    ASSERT_EQ(inv->lines.size(), 2u);
    // The markup is a line of the invoice under a reserved product id and with no cost, so it
    // counts in the invoice total beside the goods.
    const Line& markup = inv->lines[1];
    EXPECT_EQ(markup.productId, "__installment_markup__");
    EXPECT_EQ(markup.name, "زيادة التقسيط (20% على 10 شهر)");
    EXPECT_EQ(markup.qty, 1);
    EXPECT_EQ(markup.price, 1400);
    EXPECT_EQ(markup.cost, 0);
    EXPECT_EQ(inv->total(), 10400);
    // The trade-in is part of what was paid: the cash move checked below is 2000 - 500 = 1500.
    EXPECT_EQ(inv->paid, 2000);
    EXPECT_EQ(inv->date, opt.date);
    EXPECT_EQ(customer->balance, 8400);
    EXPECT_EQ(tv->stock, 4);
    EXPECT_EQ(used->tradeInInvoiceId, inv->id);
    ASSERT_EQ(inside(*store).cash.size(), cashBefore + 1);
    EXPECT_EQ(inside(*store).cash.front()->amount, 1500);

    EXPECT_EQ(inside(*store).plans.front(), plan);
    EXPECT_EQ(plan->number, 1);
    EXPECT_EQ(plan->code(), "T-1");
    EXPECT_EQ(plan->createdAt, inv->date);
    EXPECT_EQ(plan->customerId, customer->id);
    EXPECT_EQ(plan->invoiceId, inv->id);
    // The spaces around the number given in the options are trimmed.
    EXPECT_EQ(plan->customerIdNo, "29001011234567");
    // The goods alone, without the markup. 2000 down and 8400 scheduled, less 9000, give the 1400
    // that markup() reports.
    EXPECT_EQ(plan->goodsTotal, 9000);
    EXPECT_EQ(plan->downPayment, 2000);
    EXPECT_EQ(plan->markupPercent, 20);
    EXPECT_EQ(plan->lateFee, 50);
    EXPECT_EQ(plan->guarantor.name, "سامح");
    EXPECT_EQ(plan->lateFeesCollected, 0);
    EXPECT_EQ(amounts(*plan), std::vector<double>(10, 840));
    EXPECT_EQ(plan->scheduleTotal(), customer->balance);
    EXPECT_EQ(plan->markup(), 1400);

    const Json doc = stored();
    EXPECT_EQ(doc["plans"].size(), 1u);
    EXPECT_EQ(doc["invoices"][0]["lines"][1]["productId"], "__installment_markup__");

    // The same sale over nine months: eight of 930 and the rest last.
    const auto nine = inside(*store).saveInstallmentSale(customer, DateTime(2026, 3, 20), guarantor,
                                                         {line(*tv, 1, 9000)}, 9, 2000, 50, 20);
    EXPECT_EQ(nine.second->number, 2);
    // 8400 / 9 is 933.33. Eight parts are 930 and the last takes 8400 - 8 * 930 = 960, so nothing
    // is lost to rounding.
    EXPECT_EQ(amounts(*nine.second), (std::vector<double>{930, 930, 930, 930, 930, 930, 930, 930, 960}));
}

TEST_F(InstallmentTest, MarkupTextAndRounding) {
    struct Case {
        double price, discount, down, percent;
        int months;
        // Empty when the invoice should have no markup line.
        std::optional<QString> name;
        double markup, scheduleTotal;
    };
    // First row: 1200 - 199.9 leaves 1000.1, and 12.5% of it is 125.0125, rounded to 125.01, so
    // 1125.11 is scheduled. Second row: the discount comes off first, and 10% of 900 is 90. A
    // percent with a fraction is written with two decimals, a whole one with none.
    const Case cases[] = {
        {1200, 0, 199.9, 12.5, 3, QStringLiteral("زيادة التقسيط (12.50% على 3 شهر)"), 125.01, 1125.11},
        {1000, 100, 0, 10, 12, QStringLiteral("زيادة التقسيط (10% على 12 شهر)"), 90, 990},
        {1000, 0, 0, 0, 4, std::nullopt, 0, 1000},
        // A negative percent is taken as none: the schedule then matches what the customer owes.
        {1000, 0, 0, -10, 4, std::nullopt, 0, 1000},
    };
    for (const Case& c : cases) {
        // The customer is shared by all the rows and the debt grows, so each row compares the
        // difference.
        const double before = customer->balance;
        InstallmentSaleOptions opt;
        opt.discount = c.discount;
        const auto [inv, plan] =
            inside(*store).saveInstallmentSale(customer, DateTime(2026, 4, 1), guarantor,
                                               {line(*tv, 1, c.price)}, c.months, c.down, 0, c.percent, opt);
        SCOPED_TRACE(c.percent);
        if (c.name) {
            ASSERT_EQ(inv->lines.size(), 2u);
            EXPECT_EQ(inv->lines[1].name, *c.name);
            EXPECT_DOUBLE_EQ(inv->lines[1].price, c.markup);
        } else {
            EXPECT_EQ(inv->lines.size(), 1u);
        }
        EXPECT_EQ(plan->goodsTotal, c.price - c.discount);
        // Sums of decimal fractions in double may be off in the last digits, hence the tolerance.
        EXPECT_NEAR(plan->scheduleTotal(), c.scheduleTotal, 1e-9);
        EXPECT_NEAR(customer->balance - before, plan->scheduleTotal(), 1e-9);
    }
}

TEST_F(InstallmentTest, RefusalsChangeNothing) {
    // The product says one in stock, but no device is registered for it, so serial 999 is not
    // found.
    const auto phone = addProduct(QStringLiteral("Nova A15"), 9800, 0, 1, true);
    struct Case {
        std::vector<Line> lines;
        int months;
        double down, discount;
        QString message;
    };
    const QString downMsg = QStringLiteral("المقدم لازم يكون أقل من تمن البضاعة.");
    // The down payment must be zero or more and below the net price. In the fourth row 9000 - 500
    // = 8500, so 8500 down would leave nothing to schedule.
    const Case cases[] = {
        {{line(*tv, 1, 9000)}, 0, 1000, 0, QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل.")},
        // Months are tested before the down payment.
        {{line(*tv, 1, 9000)}, -1, 9000, 0, QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل.")},
        {{line(*tv, 1, 9000)}, 6, 9000, 0, downMsg},
        {{line(*tv, 1, 9000)}, 6, 8500, 500, downMsg},  // not below the net after discount
        {{line(*tv, 1, 9000)}, 6, -1, 0, downMsg},
        {{line(*phone, 1, 9800, {QStringLiteral("999")})},
         6,
         1000,
         0,
         QStringLiteral("السيريال 999 مش متسجل في المخزن.")},
    };
    // Taken once for all the rows, so a trace left by one refusal would fail the rows after it as
    // well.
    const Json before = snapshot();
    for (const Case& c : cases) {
        InstallmentSaleOptions opt;
        opt.discount = c.discount;
        try {
            inside(*store).saveInstallmentSale(customer, DateTime(2026, 4, 1), guarantor, c.lines, c.months,
                                               c.down, 50, 20, opt);
            // Reached when the sale went through. The failure is recorded and the loop goes on to
            // the other rows.
            ADD_FAILURE() << "accepted " << c.message.toStdString();
        } catch (const SerialError& e) {
            EXPECT_EQ(e.message, c.message);
        }
        EXPECT_EQ(snapshot(), before) << c.message.toStdString();
    }
    // Nothing down is accepted.
    EXPECT_NO_THROW(inside(*store).saveInstallmentSale(customer, DateTime(2026, 4, 1), guarantor,
                                                       {line(*tv, 1, 9000)}, 6, 0, 50, 20));
}

TEST_F(InstallmentTest, DuesKeepTheDayOfMonthClampedToTheMonthsEnd) {
    // Each due counts its months from the first date and not from the due before it. Stepping on
    // from 28 February would give 28 March and lose the 31st.
    const auto plan = planOf(1000, 5, DateTime(2026, 1, 31));
    std::vector<QDate> dues;
    for (const auto& i : plan->schedule) dues.push_back(i.due.date());
    EXPECT_EQ(dues, (std::vector<QDate>{
                        {2026, 1, 31}, {2026, 2, 28}, {2026, 3, 31}, {2026, 4, 30}, {2026, 5, 31}}));
    EXPECT_EQ(amounts(*plan), (std::vector<double>{200, 200, 200, 200, 200}));
}

TEST_F(InstallmentTest, PaymentsFillInstallmentsInOrderAndPostOneReceipt) {
    const auto plan = planOf(1000, 3, DateTime(2026, 3, 10));  // 330, 330, 340
    ASSERT_EQ(amounts(*plan), (std::vector<double>{330, 330, 340}));
    const DateTime paidOn(2026, 3, 12, 11);

    struct Step {
        double amount;
        std::optional<QString> note;  // none: nothing recorded
        double applied;
        // Installments paid in full so far; one paid in part does not count.
        int paidCount;
    };
    // The steps work on one plan, so their order matters. After 330 and 165 the second installment
    // lacks 165 and the third 340, which cuts the 2000 to 505. The note names the installments a
    // payment completes; 165 completes none, so its note has no bracket.
    const Step steps[] = {
        {0, std::nullopt, 0, 0},
        {-50, std::nullopt, 0, 0},
        {330, QStringLiteral("تحصيل أقساط T-1 (قسط 1) — أحمد سمير"), 330, 1},
        {165, QStringLiteral("تحصيل أقساط T-1 — أحمد سمير"), 165, 1},              // half of the second
        {2000, QStringLiteral("تحصيل أقساط T-1 (قسط 2، 3) — أحمد سمير"), 505, 3},  // capped at what is left
        {100, std::nullopt, 0, 3},                                                 // closed
    };
    for (const Step& s : steps) {
        const auto movesBefore = inside(*store).cash.size();
        const double balanceBefore = customer->balance;
        store->payInstallments(*plan, s.amount, paidOn);
        SCOPED_TRACE(s.amount);
        if (!s.note) {
            EXPECT_EQ(inside(*store).cash.size(), movesBefore);
        } else {
            ASSERT_EQ(inside(*store).cash.size(), movesBefore + 1);
            const auto m = inside(*store).cash.front();
            EXPECT_EQ(m->kind, "receipt");
            EXPECT_EQ(m->note, *s.note);
            // The sum applied is booked, not the sum offered, so the cash list and the balance
            // move by the same amount.
            EXPECT_EQ(m->amount, s.applied);
            EXPECT_EQ(m->date, paidOn);
            EXPECT_EQ(m->partyId, customer->id);
        }
        EXPECT_EQ(customer->balance, balanceBefore - s.applied);
        EXPECT_EQ(plan->paidCount(), s.paidCount);
    }
    EXPECT_EQ(plan->schedule[0].paidAt, paidOn);
    // Filled by two payments of 165 and not beyond its own amount; the rest went to the third.
    EXPECT_EQ(plan->schedule[1].paid, 330);
    EXPECT_TRUE(plan->closed());
    EXPECT_EQ(customer->balance, 0);
}

TEST_F(InstallmentTest, PartialPaymentLeavesPaidAtEmptyAndAGoneCustomerIsIgnored) {
    const auto plan = planOf(1000, 1, DateTime(2026, 3, 10));
    // Without a date the move takes the clock's time. paidAt marks an installment paid in full,
    // and 400 of 1000 does not get there.
    store->payInstallments(*plan, 400);
    EXPECT_EQ(plan->schedule[0].paid, 400);
    EXPECT_EQ(plan->schedule[0].paidAt, std::nullopt);
    EXPECT_EQ(inside(*store).cash.front()->date, clock.now());

    // The fixture still holds the customer, but the store no longer finds one for the plan. The
    // payment is then dropped whole: neither the cash list nor the schedule changes.
    inside(*store).customers.clear();
    const Json before = snapshot();
    store->payInstallments(*plan, 100);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(InstallmentTest, LateFeeIsCashInWithoutTouchingTheBalance) {
    const auto plan = planOf(1000, 2, DateTime(2026, 1, 10));
    const double balance = customer->balance;
    // planOf sets 50 for each late installment, so two make 100. Collecting 70 below leaves 30.
    EXPECT_EQ(plan->lateFeesDue(clock.now()), 100);  // both dues have passed

    // Zero and negative sums are ignored, so they cannot lower the fees already collected.
    store->collectLateFee(*plan, 0);
    store->collectLateFee(*plan, -5);
    EXPECT_EQ(plan->lateFeesCollected, 0);

    store->collectLateFee(*plan, 70);
    const auto m = inside(*store).cash.front();
    EXPECT_EQ(m->kind, "late_fee");
    EXPECT_EQ(m->note, "غرامة تأخير T-1");
    EXPECT_EQ(m->amount, 70);
    EXPECT_EQ(m->partyId, customer->id);
    EXPECT_EQ(m->date, clock.now());
    // The fee comes on top of the debt, so the balance stays as it was, where a receipt for an
    // installment would lower it.
    EXPECT_EQ(customer->balance, balance);
    EXPECT_EQ(plan->lateFeesDue(clock.now()), 30);
    EXPECT_EQ(stored()["plans"][0]["lateFeesCollected"], 70.0);
}

// The window ends where the fourth day after today begins, whatever the hour now, and has no lower
// bound, so old unpaid dues stay listed.
TEST_F(InstallmentTest, DueListRunsToTheFourthCalendarDay) {
    struct Case {
        const char* name;
        DateTime now;
        DateTime firstDue;  // monthly dues; only the first one or two fall near now
        std::vector<QDate> due;
    };
    // The days must be counted on the calendar. 24 April has 23 hours, so 4 * 24 hours from
    // midnight on the 21st end at 01:00 on the 25th, which would wrongly let in the due of that
    // day.
    const Case cases[] = {
        {"three days ahead in, four out", DateTime(2026, 3, 1, 10), DateTime(2026, 3, 4), {{2026, 3, 4}}},
        {"four days ahead out", DateTime(2026, 3, 1, 23, 59), DateTime(2026, 3, 5), {}},
        // 24 April 2026 has no midnight in Cairo: four days ahead of the 21st is still the 25th.
        {"across the spring change", DateTime(2026, 4, 21, 0, 30), DateTime(2026, 4, 25), {}},
        {"the skipped midnight three days ahead",
         DateTime(2026, 4, 21, 12),
         DateTime(2026, 4, 24),
         {{2026, 4, 24}}},
        // The fourth day starts at 01:00, yet its due (at midnight) is still outside the window.
        {"the skipped midnight four days ahead", DateTime(2026, 4, 20, 12), DateTime(2026, 4, 24), {}},
        {"overdue of any age",
         DateTime(2026, 3, 1, 10),
         DateTime(2025, 12, 1),
         {{2025, 12, 1}, {2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}}},
    };
    for (const Case& c : cases) {
        // Plans of earlier rows would otherwise appear in this row's list. The clock is set before
        // the sale and still holds when the due list is read.
        inside(*store).plans.clear();
        clock.set(c.now);
        planOf(1000, 6, c.firstDue);
        std::vector<QDate> got;
        for (const auto& [plan, inst] : inside(*store).dueInstallments()) got.push_back(inst->due.date());
        EXPECT_EQ(got, c.due) << c.name;
    }
}

TEST_F(InstallmentTest, DueListMergesPlansEarliestFirstAndSkipsPaid) {
    // From 10 March the window runs through 13 March, so a's due of 12 April stays out.
    clock.set(DateTime(2026, 3, 10, 9));
    const auto a = planOf(600, 3, DateTime(2026, 2, 12));  // 12 Feb, 12 Mar, 12 Apr
    const auto b = planOf(600, 3, DateTime(2026, 1, 11));  // 11 Jan, 11 Feb, 11 Mar
    store->payInstallments(*b, 200);                       // 11 Jan paid

    std::vector<std::pair<std::shared_ptr<const InstallmentPlan>, QDate>> got;
    for (const auto& [plan, inst] : inside(*store).dueInstallments())
        got.emplace_back(plan, inst->due.date());
    // The order is by due date across the plans, so b and a alternate instead of standing in two
    // blocks. The 200 paid covers b's first part, 600 / 3, and 11 January drops out. Comparing the
    // pointers also checks which plan each due belongs to.
    const std::vector<std::pair<std::shared_ptr<const InstallmentPlan>, QDate>> expected = {
        {b, {2026, 2, 11}}, {a, {2026, 2, 12}}, {b, {2026, 3, 11}}, {a, {2026, 3, 12}}};
    EXPECT_EQ(got, expected);
}

}  // namespace
