/*
 * Checks the reports page: its figures for each period, the daily chart, the category pie with its
 * legend, the best sellers, the largest debts and the lock for cashiers. Most tests put invoices
 * straight into the store, open the page and compare its texts with sums that can be done by hand.
 * Later sales made through the store must reach the open page by themselves. The pie ring is also
 * tested alone, without a store, for where its labels go.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/reports_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "ui/format.h"
#include "ui/views.h"

namespace zv {
namespace {

// The phone is the product on every line that invoice() makes, whatever name the line is given. A
// test that wants another category points this member at another product first.
class ReportsScreenTest : public ::testing::Test {
  protected:
    // An invoice as the store keeps it; a negative quantity makes a return.
    void invoice(const QString& type, const DateTime& date, double qty, double price, double cost,
                 const QString& name = QStringLiteral("هاتف")) {
        auto inv = std::make_shared<Invoice>();
        inv->id = f.store.newId();
        inv->type = type;
        inv->date = date;
        inv->lines.push_back(Line(phone->id, name, qty, price, cost));
        // The front is where the newest invoice goes, so tests that care about the order call this
        // with the oldest first. Nothing is committed: the page has to be opened afterwards.
        inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
    }
    ReportsScreen* open() {
        auto* s = new ReportsScreen(f.ctx);
        f.nav->push(s);
        test::settle();
        return s;
    }
    // Gives the six cards in a fixed order, the same in which the expected lists are written.
    static QStringList figures(ReportsScreen* s) {
        QStringList out;
        for (const char* n : {"sales", "purchases", "gross", "expenses", "net", "average"})
            out << s->findChild<StatCard*>(n)->value();
        return out;
    }
    // Declared before phone, whose initialiser uses it.
    test::CounterFixture f;
    std::shared_ptr<Product> phone = f.product(QStringLiteral("هاتف"), 1000, 10);
};

TEST_F(ReportsScreenTest, FiguresOfEachPeriodCountReturnsAndExpenses) {
    const DateTime today = f.store.todayStart();
    invoice(QStringLiteral("sale"), today, 2, 1000, 700);
    // One minute before midnight: outside today, inside the last seven days. It keeps the phone's
    // product id under another name.
    invoice(QStringLiteral("sale"), today.addSecs(-60), 1, 500, 300, QStringLiteral("سماعة"));
    invoice(QStringLiteral("sale"), today.addSecs(3600), -1, 1000, 700);
    invoice(QStringLiteral("purchase"), today.addSecs(7200), 3, 1000, 1000);
    invoice(QStringLiteral("sale"), today.addDays(-20), 1, 400, 100, QStringLiteral("شاحن"));
    // A deposit is neither a sale nor an expense, so it must leave all six figures alone.
    f.store.addCash(QStringLiteral("deposit"), QString(), 1000);
    f.store.addCash(QStringLiteral("expense"), QStringLiteral("كهرباء"), -200);
    ReportsScreen* s = open();
    EXPECT_EQ(s->period(), 1);
    // Today is 2,000 less the return's 1,000; gross is 600 - 300 = 300, and the expense of 200
    // leaves 100. The return counts as an invoice in the average: 1,000 / 2 = 500. The week adds
    // 500 with a profit of 200, and the longer periods add 400 with a profit of 300, so their
    // average is 1,900 / 4 = 475.
    const struct {
        int period;
        QStringList figures;
        int bars;
    } cases[] = {
        {0, {"1,000 ج.م", "3,000 ج.م", "300 ج.م", "200 ج.م", "100 ج.م", "500 ج.م"}, 7},
        {1, {"1,500 ج.م", "3,000 ج.م", "500 ج.م", "200 ج.م", "300 ج.م", "500 ج.م"}, 7},
        {2, {"1,900 ج.م", "3,000 ج.م", "800 ج.م", "200 ج.م", "600 ج.م", "475 ج.م"}, 14},
        {3, {"1,900 ج.م", "3,000 ج.م", "800 ج.م", "200 ج.م", "600 ج.م", "475 ج.م"}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.period);
        // The chips are named by period number. The last case leaves period 3 chosen, with seven
        // bars, for the checks after the loop.
        f.click(s, QStringLiteral("chip_%1").arg(c.period).toUtf8().constData());
        EXPECT_EQ(s->period(), c.period);
        EXPECT_EQ(figures(s), c.figures);
        auto* chart = s->findChild<DailyBarChart*>("dailyChart");
        EXPECT_EQ(int(chart->values().size()), c.bars);
        EXPECT_EQ(chart->labels(), lastDaysLabels(c.bars, f.store.clock().now()));
        EXPECT_EQ(s->findChild<SectionTitle*>("chartTitle")->title(),
                  QStringLiteral("المبيعات اليومية (آخر %1 يوم)").arg(c.bars));
    }
    // Today's bar is the day's net: the sale at midnight less the return.
    EXPECT_DOUBLE_EQ(s->findChild<DailyBarChart*>("dailyChart")->values().back(), 1000);

    // The split by category and the best sellers of all time.
    const auto* legend = s->findChild<PieLegend*>("legend");
    // One row only: the three names share one product and so one category. 1,000 + 500 + 400 =
    // 1,900.
    EXPECT_EQ(legend->values(), (QStringList{QStringLiteral("1,900 ج.م")}));
    ASSERT_EQ(legend->rows().size(), 1u);
    EXPECT_EQ(legend->rows()[0].name, f.store.categoryById(phone->categoryId)->name);
    EXPECT_EQ(s->findChild<PieRing*>("pie")->shareLabels(), (QStringList{QStringLiteral("100%")}));
    QStringList items;
    // Best sellers and debtors are both drawn as "listCard" frames; the property that is set tells
    // them apart.
    for (auto* c : s->findChildren<QFrame*>("listCard"))
        if (c->property("item").isValid()) items << c->property("item").toString();
    // Listed by the name on the line, not by product. After the return each name has one piece
    // sold, and the net takings fall from 1,000 to 500 to 400.
    EXPECT_EQ(items, (QStringList{QStringLiteral("هاتف"), QStringLiteral("سماعة"), QStringLiteral("شاحن")}));
}

TEST_F(ReportsScreenTest, AFreshShopShowsZerosAndTheFiveLargestDebts) {
    // Six debts from 100 to 600, one more than the list holds, so the smallest has to drop out.
    // The zero balance and the credit below aren't debts.
    for (int i = 1; i <= 6; ++i) f.customer(QStringLiteral("عميل %1").arg(i), i * 100);
    f.customer(QStringLiteral("صفر"), 0);
    f.customer(QStringLiteral("له فلوس"), -50);
    ReportsScreen* s = open();
    // The average is in here too: with no invoices to divide by it must still read zero.
    EXPECT_EQ(figures(s), QStringList(6, QStringLiteral("0 ج.م")));
    EXPECT_FALSE(s->findChild<QLabel*>("noSales")->isHidden());
    EXPECT_EQ(s->findChild<DailyBarChart*>("dailyChart")->values(), std::vector<double>(7, 0.0));
    QStringList debtors;
    for (auto* c : s->findChildren<QFrame*>("listCard"))
        if (c->property("debtor").isValid()) debtors << c->property("debtor").toString();
    EXPECT_EQ(debtors,
              (QStringList{QStringLiteral("عميل 6"), QStringLiteral("عميل 5"), QStringLiteral("عميل 4"),
                           QStringLiteral("عميل 3"), QStringLiteral("عميل 2")}));
}

TEST_F(ReportsScreenTest, TheLegendPaintsARowForEachSliceAndFollowsNewSales) {
    // A sale in each of three categories, the newest first: the legend keeps the invoices' order.
    const DateTime now = f.store.todayStart().addSecs(3600);
    const char* names[] = {"جراب", "شاحن", "سماعة"};
    for (int i = 0; i < 3; ++i) {
        auto cat = inside(f.store).addCategory(f.phones->sectionId, QString::fromUtf8(names[i]));
        cat->color = qint64(0xFF102030 + 0x10 * i);
        // Replaces the fixture's phone, so that the next invoice() sells a product of the new
        // category.
        phone = f.product(QString::fromUtf8(names[i]), 100, 10, false, cat->id);
        invoice(QStringLiteral("sale"), now.addSecs(60 * i), i + 1, 100, 50, QString::fromUtf8(names[i]));
    }
    ReportsScreen* s = open();
    auto* legend = s->findChild<PieLegend*>("legend");
    ASSERT_TRUE(legend);
    const QStringList shown{QStringLiteral("سماعة"), QStringLiteral("شاحن"), QStringLiteral("جراب")};
    QStringList legendNames;
    for (const auto& r : legend->rows()) legendNames << r.name;
    EXPECT_EQ(legendNames, shown);
    EXPECT_EQ(legend->values(),
              (QStringList{QStringLiteral("300 ج.م"), QStringLiteral("200 ج.م"), QStringLiteral("100 ج.م")}));
    // The first row is the last category added, i = 2: 0xFF102030 + 0x20 = 0xFF102050. The top
    // byte is the opacity, the rest the colour.
    EXPECT_EQ(legend->rows()[0].color, QColor(0x10, 0x20, 0x50));
    EXPECT_EQ(legend->height(), legend->sizeHint().height());
    // Kept for the comparison at the end, after a fourth row has come in.
    const int threeRows = legend->height();

    // A sale through the store in a fourth category comes in as a row of its own, and the legend
    // grows to hold it.
    auto cat = inside(f.store).addCategory(f.phones->sectionId, QStringLiteral("كارت"));
    auto card = f.product(QStringLiteral("كارت"), 50, 10, false, cat->id);
    std::vector<Line> lines{Line(card->id, card->name, 1, 50, 40)};
    f.store.saveSale(lines, 50);
    test::settle();
    // Stops the test before rows()[0] is read if the list has the wrong length.
    ASSERT_EQ(legend->rows().size(), 4u);
    EXPECT_EQ(legend->rows()[0].name, QStringLiteral("كارت"));
    EXPECT_EQ(legend->values()[0], QStringLiteral("50 ج.م"));
    EXPECT_GT(legend->height(), threeRows);
}

TEST_F(ReportsScreenTest, PeriodsCountCalendarDaysAcrossTheClockChange) {
    // Cairo moves its clocks on at the start of 24 April 2026; the week to 27 April starts on the 21st.
    f.fx.clock.set(DateTime(2026, 4, 27, 12));
    // The week's start must be found by calendar days. Six times 24 hours back from midnight on
    // the 27th gives 23:00 on the 20th, because one day in between has 23 hours; this sale would
    // then count and make the sum 1,100.
    invoice(QStringLiteral("sale"), DateTime(2026, 4, 20, 23, 30), 1, 100, 0);
    invoice(QStringLiteral("sale"), DateTime(2026, 4, 21, 0, 0), 1, 1000, 0);
    ReportsScreen* s = open();
    EXPECT_EQ(s->periodStart(), DateTime(2026, 4, 21));
    EXPECT_EQ(s->findChild<StatCard*>("sales")->value(), QStringLiteral("1,000 ج.م"));
}

TEST_F(ReportsScreenTest, ACashierWhoIsNotAManagerSeesOnlyTheLock) {
    // Gives the page something it could show, so the empty figure below means that the lock held
    // it back.
    invoice(QStringLiteral("sale"), f.store.todayStart(), 1, 1000, 700);
    f.signInCashier();
    ReportsScreen* s = open();
    auto* lock = s->findChild<EmptyState*>("locked");
    EXPECT_FALSE(lock->isHidden());
    EXPECT_EQ(lock->message(), QStringLiteral("التقارير متاحة لمستخدمي الإدارة فقط"));
    EXPECT_TRUE(s->findChild<QWidget*>("report")->isHidden());
    // Empty rather than zero: the cards aren't filled in at all while the page is locked.
    EXPECT_EQ(s->findChild<StatCard*>("sales")->value(), QString());
}

TEST(PieRingTest, LabelsStandOnlyOnSlicesThatHoldThemAndNeverOverlap) {
    // The expected numbers are positions in the values as given. With {3, 0, -2, 1} the last slice
    // is still 3, though the two before it draw nothing. A quarter of the ring holds a label; a
    // sliver of 0.2 in about 101, or one of two hundred equal parts, doesn't.
    const struct {
        const char* name;
        std::vector<double> values;
        std::vector<int> labelled;
    } cases[] = {
        {"one slice", {5}, {0}},
        {"four halves of halves", {1, 1, 1, 1}, {0, 1, 2, 3}},
        {"a large slice among slivers", {0.2, 97, 0.3, 0.5, 0.4, 0.3, 0.3}, {1}},
        {"slivers between two halves", {50, 0.2, 0.2, 0.2, 50, 0.2, 0.2}, {0, 4}},
        {"an empty slice and a negative one", {3, 0, -2, 1}, {0, 3}},
        {"two hundred equal slices", std::vector<double>(200, 1.0), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PieRing pie;
        std::vector<PieRing::Slice> slices;
        for (double v : c.values) slices.push_back({v, Qt::blue});
        pie.setSlices(slices);
        // Labels come in slice order, which the comparison with the expected list relies on.
        const auto places = pie.labelPlaces();
        std::vector<int> labelled;
        for (const auto& p : places) labelled.push_back(p.slice);
        EXPECT_EQ(labelled, c.labelled);
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_TRUE(QRectF(pie.rect()).contains(places[i].rect)) << i;
            // Starting at i + 1 compares each pair once and never a label with itself.
            for (std::size_t j = i + 1; j < places.size(); ++j)
                EXPECT_FALSE(places[i].rect.intersects(places[j].rect)) << i << " " << j;
        }
    }
}

}  // namespace
}  // namespace zv
