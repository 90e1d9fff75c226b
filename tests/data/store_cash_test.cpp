// The cash box's queries and manual moves, and the sales figures over periods and calendar days.

#include <gtest/gtest.h>

#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

class CashTest : public StoreFixture {
  protected:
    void SetUp() override { setUpShop(); }

    void move(const DateTime& date, const QString& kind, double amount) {
        inside(*store)._postCash(date, kind, QString(), amount, std::nullopt);
    }

    std::shared_ptr<Invoice> invoice(const DateTime& date, std::vector<Line> lines, double discount = 0,
                                     const QString& type = QStringLiteral("sale")) {
        auto inv = std::make_shared<Invoice>();
        inv->id = store->newId();
        inv->type = type;
        inv->number = inside(*store)._nextNumber(type);
        inv->lines = std::move(lines);
        inv->discount = discount;
        inv->date = date;
        inside(*store).invoices.insert(inside(*store).invoices.begin(), inv);
        return inv;
    }

    std::shared_ptr<Product> product(const QString& id, const QString& name, const QString& categoryId) {
        auto p = std::make_shared<Product>();
        p->id = id;
        p->name = name;
        p->categoryId = categoryId;
        inside(*store).products.insert(inside(*store).products.begin(), p);
        return p;
    }
};

const DateTime d1(2026, 2, 10, 9, 0);
const DateTime d2(2026, 2, 11, 9, 0);
const DateTime d3(2026, 2, 12, 9, 0);

TEST_F(CashTest, BalanceInOutAndExpensesOverPeriods) {
    move(d1, "sale", 1000);
    move(d2, "purchase", -300);
    move(d3, "expense", -50);
    move(d3, "deposit", 200);
    move(d3, "payment", -70);
    move(d3.addDays(1), "expense", 20);  // an expense entered with the wrong sign lowers the sum
    EXPECT_DOUBLE_EQ(store->cashBalance(), 800);

    struct Case {
        std::optional<DateTime> from, to;
        double in, out;
    } cases[] = {
        {std::nullopt, std::nullopt, 1220, 420},
        {d1, d3.addDays(2), 1220, 420},
        {d2, std::nullopt, 220, 420},  // a move at the very start counts
        {std::nullopt, d2, 1000, 0},   // one at the very end does not
        {d2, d3, 0, 300},
        {d3.addDays(2), std::nullopt, 0, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(store->cashIn(cases[i].from, cases[i].to), cases[i].in);
        EXPECT_DOUBLE_EQ(store->cashOut(cases[i].from, cases[i].to), cases[i].out);
    }

    EXPECT_DOUBLE_EQ(store->expensesFrom(std::nullopt), 30);
    EXPECT_DOUBLE_EQ(store->expensesFrom(d3), 30);
    EXPECT_DOUBLE_EQ(store->expensesFrom(d3.addSecs(1)), -20);
}

TEST_F(CashTest, AddCashPutsADatedMoveAtTheFrontAndCommits) {
    store->addCash("expense", "كهربا", -120);
    clock.advanceSecs(60);
    store->addCash("deposit", "إيداع", 500);
    EXPECT_DOUBLE_EQ(store->cashBalance(), 380);
    ASSERT_TRUE(settle());
    const Json cash = saved()["cash"];
    ASSERT_EQ(cash.size(), 2u);
    EXPECT_EQ(cash[0]["kind"], "deposit");
    EXPECT_EQ(cash[0]["note"], "إيداع");
    EXPECT_EQ(cash[0]["amount"], 500.0);
    EXPECT_EQ(cash[0]["date"], clock.now().toIso().toStdString());
    EXPECT_TRUE(cash[0]["partyId"].is_null());
    EXPECT_EQ(cash[1]["kind"], "expense");
}

TEST_F(CashTest, SalesTotalsCostAndInvoicesOfAPeriod) {
    // 2 x 500 at cost 400 and 1 x 100 at cost 60, less 40: cogs 860, profit 200.
    const auto sale = invoice(d1, {Line("p1", "هاتف", 2, 500, 400), Line("p2", "جراب", 1, 100, 60)}, 40);
    EXPECT_DOUBLE_EQ(sale->cogs(), 860);
    EXPECT_DOUBLE_EQ(sale->profit(), 200);
    const auto ret = invoice(d2, {Line("p2", "جراب", -1, 100, 60)});
    ret->returnOf = sale->id;
    invoice(d2, {Line("p1", "هاتف", 5, 300, 300)}, 0, "purchase");

    EXPECT_DOUBLE_EQ(store->salesTotal(std::nullopt, std::nullopt), 960);
    EXPECT_DOUBLE_EQ(store->cogsTotal(std::nullopt, std::nullopt), 800);
    EXPECT_DOUBLE_EQ(store->salesTotal(d1, d2), 1060);
    EXPECT_DOUBLE_EQ(store->salesTotal(d2, std::nullopt), -100);

    const auto sales = inside(*store).invoicesOf("sale");
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0], ret);  // newest first
    EXPECT_EQ(inside(*store).invoicesOf("sale", d1, d2), RecordList<Invoice>{sale});
    EXPECT_EQ(inside(*store).invoicesOf("purchase", std::nullopt, d2).size(), 0u);
}

TEST_F(CashTest, DailySalesSlotsAreCalendarDays) {
    // Monday 27 April 2026. The Friday before it started at 01:00 (summer time), so the week holds a
    // 23-hour day; counting 24-hour steps back from today's midnight would end at Monday 20 April 23:00.
    clock.set(DateTime(2026, 4, 27, 10, 0));
    invoice(DateTime(2026, 4, 20, 23, 30), {Line("p", "x", 1, 1, 0)});  // before the window
    invoice(DateTime(2026, 4, 21, 0, 30), {Line("p", "x", 1, 10, 0)});
    invoice(DateTime(2026, 4, 24, 1, 0), {Line("p", "x", 1, 20, 0)});  // the first minute of the short day
    invoice(DateTime(2026, 4, 26, 23, 59), {Line("p", "x", 1, 30, 0)});
    invoice(DateTime(2026, 4, 27, 9, 0), {Line("p", "x", 1, 1000, 0)}, 100);
    invoice(DateTime(2026, 4, 27, 9, 30), {Line("p", "x", -1, 200, 0)});
    invoice(DateTime(2026, 4, 27, 9, 45), {Line("p", "x", 1, 5000, 0)}, 0, "purchase");
    invoice(DateTime(2026, 4, 28, 0, 0), {Line("p", "x", 1, 7, 0)});  // tomorrow: no slot
    EXPECT_EQ(store->dailySales(7), (std::vector<double>{10, 0, 0, 20, 0, 30, 700}));
    EXPECT_EQ(store->dailySales(1), (std::vector<double>{700}));
    EXPECT_EQ(store->todayStart(), DateTime(2026, 4, 27));

    // Monday 2 November: Thursday 29 October lasted 25 hours; 24-hour steps would begin the window at
    // Tuesday 27 October 01:00 and lose what was sold in its first hour.
    clock.set(DateTime(2026, 11, 2, 8, 0));
    invoice(DateTime(2026, 10, 27, 0, 30), {Line("p", "x", 1, 40, 0)});
    invoice(DateTime(2026, 10, 29, 23, 30), {Line("p", "x", 1, 50, 0)});
    invoice(DateTime(2026, 10, 30, 0, 15), {Line("p", "x", 1, 60, 0)});
    EXPECT_EQ(store->dailySales(7), (std::vector<double>{40, 0, 50, 60, 0, 0, 0}));
}

TEST_F(CashTest, TodayStartsAtTheFirstInstantOfADayWithoutMidnight) {
    clock.set(DateTime(2026, 4, 24, 15, 0));
    EXPECT_EQ(store->todayStart(), DateTime(2026, 4, 24, 1, 0));
    EXPECT_EQ(store->dailySales(2).size(), 2u);
}

TEST_F(CashTest, TopProductsByLineNameAndValue) {
    const char* names[] = {"أ", "ب", "ج", "د", "هـ", "و"};
    const double values[] = {50, 40, 30, 20, 10, 5};
    for (int i = 0; i < 6; ++i) invoice(d1, {Line(QString("p%1").arg(i), names[i], 1, values[i], 0)});
    // Sold 3 times at 100, one returned; a second product under the same line name joins it.
    invoice(d2, {Line("px", "شاحن", 3, 100, 0)}, 25);
    invoice(d2, {Line("px", "شاحن", -1, 100, 0)});
    invoice(d2, {Line("py", "شاحن", 1, 15, 0)});
    invoice(d2, {Line("px", "شاحن", 100, 100, 0)}, 0, "purchase");

    const auto top = store->topProducts(std::nullopt);
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0].name, "شاحن");
    EXPECT_DOUBLE_EQ(top[0].qty, 3);
    EXPECT_DOUBLE_EQ(top[0].value, 215);  // the discount is not spread over the lines
    std::vector<QString> rest;
    for (std::size_t i = 1; i < top.size(); ++i) rest.push_back(top[i].name);
    EXPECT_EQ(rest, (std::vector<QString>{"أ", "ب", "ج", "د"}));

    const auto fromD2 = store->topProducts(d2);
    ASSERT_EQ(fromD2.size(), 1u);
    EXPECT_DOUBLE_EQ(fromD2[0].value, 215);
}

TEST_F(CashTest, SalesByCategoryInFirstMetOrder) {
    auto cat = std::make_shared<ProductCategory>();
    cat->id = "cat-acc";
    cat->sectionId = "sec-general";
    cat->name = "إكسسوارات";
    inside(*store).categories.push_back(cat);
    product("p1", "جراب", "cat-acc");
    product("p2", "هاتف", "cat-general");
    product("p3", "قديم", "cat-gone");

    invoice(d1, {Line("p2", "هاتف", 1, 5000, 0), Line("p1", "جراب", 2, 100, 0)});
    invoice(d2, {Line("p1", "جراب", 1, 100, 0), Line("__installment_markup__", "زيادة التقسيط", 1, 750, 0),
                 Line("p3", "قديم", 1, 10, 0), Line("deleted", "محذوف", 1, 5, 0)});
    // invoices are newest first, so the second one's lines are met first
    const auto byCat = store->salesByCategory(std::nullopt);
    EXPECT_EQ(byCat, (std::vector<std::pair<QString, double>>{
                         {"إكسسوارات", 300}, {"بدون تصنيف", 765}, {"عام", 5000}}));
    EXPECT_EQ(store->salesByCategory(d2).size(), 2u);
}

}  // namespace
}  // namespace zv
