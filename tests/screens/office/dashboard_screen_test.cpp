/*
 * Shows the dashboard as the navigator's home screen, changes the store or the rep tracker beneath
 * it and reads the labels back from the same open screen. After the first settle most checks
 * follow a change directly, so the dashboard has to update within the call that made the change.
 * The tracker's own ticking is stopped and its ticks are called by hand, which keeps the reps'
 * figures repeatable. Requests to switch tab are collected in a list, as no real tab bar is
 * present.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPainterPath>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "data/store_inside.h"
#include "screens/office/dashboard_screen.h"
#include "screens/office/dashboard_views.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/views.h"

namespace zv {
namespace {

class DashboardTest : public ::testing::Test {
  protected:
    // The tracker takes the fixture's clock, so f has to be declared before reps: members are
    // built in order of declaration and destroyed in reverse.
    DashboardTest() : reps(f.fx.clock) {
        reps.dispose();  // ticks are driven by hand
        f.ctx.reps = [this] { return &reps; };
    }
    // Runs before the members are destroyed. reps goes before f, so without this the context would
    // still hand out a tracker that no longer exists while the rest of the fixture is taken down.
    ~DashboardTest() override { f.ctx.reps = nullptr; }
    DashboardScreen* open() {
        auto* s = new DashboardScreen(f.ctx, [this](int t) { tabs << t; });
        f.nav->setHome(s);
        test::settle();
        return s;
    }
    static QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
    // A negative quantity records a return, with a negative total as well. The cost is taken from
    // the product, so the profit of a line is qtyOf * (price - cost).
    void sell(const std::shared_ptr<Product>& p, double qtyOf, double price, const DateTime& when) {
        std::vector<Line> lines{Line(p->id, p->name, qtyOf, price, p->cost)};
        SaleOptions o;
        o.date = when;
        f.store.saveSale(lines, qtyOf * price, o);
    }
    test::CounterFixture f;
    RepTracker reps;
    QList<int> tabs;
};

TEST_F(DashboardTest, HeaderFiguresCountTodaysSalesAndReturns) {
    auto phone = f.product(QStringLiteral("شاحن"), 100, 50);
    DashboardScreen* s = open();
    EXPECT_EQ(text(s, "todaySales"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(text(s, "invoicesChip"), QStringLiteral("0 فاتورة"));
    EXPECT_EQ(text(s, "greeting"), QStringLiteral("أهلاً، أحمد"));

    const DateTime now = f.store.clock().now();
    // Three sold and one returned today make 300 - 100 = 200 in sales and 2 * 50 = 100 in profit.
    // The return is a document of its own, hence two invoices.
    sell(phone, 3, 100, now);
    sell(phone, 1, 100, now.addDays(-1));  // yesterday: in the chart, not in today's figures
    sell(phone, -1, 100, now);             // a return made today lowers the sales
    EXPECT_EQ(text(s, "todaySales"), QStringLiteral("200 ج.م"));
    EXPECT_EQ(text(s, "invoicesChip"), QStringLiteral("2 فاتورة"));
    EXPECT_EQ(text(s, "profitChip"), QStringLiteral("ربح 100 ج.م"));  // cost 50 each
    EXPECT_EQ(text(s, "cashChip"), QStringLiteral("الخزنة ") + money(f.store.cashBalance()));
    const auto chart = s->findChild<SalesLineChart*>("salesChart")->values();
    ASSERT_EQ(chart.size(), 7u);
    // Seven days with today last, so yesterday's single sale is the sixth value.
    EXPECT_EQ(chart[5], 100);
    EXPECT_EQ(chart[6], 200);
    EXPECT_EQ(s->findChild<StatCard*>("statCash")->value(), money(f.store.cashBalance()));
    EXPECT_EQ(s->findChild<StatCard*>("statStock")->value(), money(f.store.stockValue()));
}

TEST_F(DashboardTest, ItemsFollowTheManagerFlag) {
    DashboardScreen* s = open();
    const QStringList managerQuick = s->quickTitles();
    const QStringList managerModules = s->moduleTitles();
    EXPECT_TRUE(s->findChild<QLabel*>("profitChip")->isVisibleTo(s));
    EXPECT_TRUE(managerModules.contains(QStringLiteral("الإعدادات")));
    EXPECT_EQ(managerModules.first(), QStringLiteral("المبيعات"));

    // The screen stays open while the user changes, so the lists must be rebuilt for the cashier.
    // What is expected is the manager's list without the reserved items, which also checks that
    // the order of the others is kept.
    f.store.logout();
    f.signInCashier();
    EXPECT_FALSE(s->findChild<QLabel*>("profitChip")->isVisibleTo(s));
    QStringList cashierModules = managerModules;
    cashierModules.removeAll(QStringLiteral("الإعدادات"));
    cashierModules.removeAll(QStringLiteral("التقارير"));
    EXPECT_EQ(s->moduleTitles(), cashierModules);
    QStringList cashierQuick = managerQuick;
    cashierQuick.removeAll(QStringLiteral("الموقف المالي"));
    EXPECT_EQ(s->quickTitles(), cashierQuick);
    EXPECT_EQ(text(s, "greeting"), QStringLiteral("أهلاً، سارة"));
}

TEST_F(DashboardTest, LowStockListsTheFirstFourAndNamesMissingCategories) {
    DashboardScreen* s = open();
    EXPECT_TRUE(s->findChild<QWidget*>("stockOk")->isVisibleTo(s));
    std::vector<std::shared_ptr<Product>> low;
    // Stocks of 0 to 5 against a minimum of 10, so all six are low and the last two must be left
    // out. The first has a category id that matches no category and must be named as
    // uncategorised.
    for (int i = 0; i < 6; ++i) {
        auto p = f.product(QStringLiteral("صنف %1").arg(i), 100, i, false,
                           i == 0 ? QStringLiteral("gone") : f.phones->id);
        p->minStock = 10;
        p->unit = QStringLiteral("قطعة");
        low.push_back(p);
    }
    // The minimum and the unit were set on the products after they were created; the commit makes
    // the screen look again.
    inside(f.store).commit();
    EXPECT_FALSE(s->findChild<QWidget*>("stockOk")->isVisibleTo(s));
    for (int i = 0; i < 4; ++i) {
        QWidget* row = s->findChild<QWidget*>(QStringLiteral("low_%1").arg(i));
        ASSERT_TRUE(row->isVisibleTo(s)) << i;
        EXPECT_EQ(text(row, "name"), QStringLiteral("صنف %1").arg(i));
        EXPECT_EQ(text(row, "category"), i == 0 ? QStringLiteral("بدون تصنيف") : QStringLiteral("موبايلات"));
        EXPECT_EQ(text(row, "stock"), QStringLiteral("%1 قطعة").arg(i));
    }
    QTest::mouseClick(s->findChild<QPushButton*>("showAllStock"), Qt::LeftButton);
    EXPECT_EQ(tabs, QList<int>{2});
}

TEST_F(DashboardTest, OnlineCardFollowsNewOrdersAndSwitchesTheStore) {
    DashboardScreen* s = open();
    EXPECT_EQ(text(s, "onlineLine"), QStringLiteral("لا توجد طلبات جديدة"));
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);
    for (int i = 0; i < 3; ++i)
        f.store.placeOrder(QStringLiteral("عميل"), QString(), QString(), QString(),
                           {Line(p->id, p->name, 1, 90, p->cost)});
    EXPECT_EQ(text(s, "onlineLine"), QStringLiteral("3 طلب بانتظار التأكيد"));
    EXPECT_EQ(text(s, "onlinePill"), QStringLiteral("المتجر مفتوح"));
    // Clicked on the card itself, so this covers the way from the switch to the stored setting and
    // back to the text.
    s->findChild<ToggleSwitch*>("storeOpen")->click();
    EXPECT_FALSE(inside(f.store).settings.storeOpen);
    EXPECT_EQ(text(s, "onlinePill"), QStringLiteral("المتجر مغلق"));
}

TEST_F(DashboardTest, RepsCardUpdatesInPlaceOnEveryTick) {
    DashboardScreen* s = open();
    EXPECT_EQ(text(s, "repsLine"), QStringLiteral("3 في الطريق  •  1 عند عملاء"));
    EXPECT_EQ(text(s, "repsCollected"), QStringLiteral("تحصيلات اليوم 36,200 ج.م"));
    // The label and the card's effect are remembered before the ticks. A card built anew would
    // have other objects, and would play its fade again on every tick.
    QLabel* line = s->findChild<QLabel*>("repsLine");
    QGraphicsEffect* fade = s->findChild<QWidget*>("repsCard")->graphicsEffect();
    for (int i = 0; i < 200; ++i) reps._tick();
    EXPECT_EQ(s->findChild<QLabel*>("repsLine"), line);  // the same view, its text changed
    EXPECT_EQ(s->findChild<QWidget*>("repsCard")->graphicsEffect(), fade);
    // After 200 ticks the expected figures are read from the tracker, so the test does not depend
    // on where its movements lead.
    EXPECT_EQ(text(s, "repsLine"), QString::number(reps.count("moving")) + QStringLiteral(" في الطريق  •  ") +
                                       QString::number(reps.count("stopped")) + QStringLiteral(" عند عملاء"));
    EXPECT_EQ(text(s, "repsCollected"), QStringLiteral("تحصيلات اليوم ") + money(reps.totalCollections()));
}

TEST_F(DashboardTest, SignOutIsAtOnce) {
    DashboardScreen* s = open();
    // The cashier must be gone as soon as the click returns: no question is asked first and no
    // settle is needed.
    QTest::mouseClick(s->findChild<QWidget*>("logout"), Qt::LeftButton);
    EXPECT_FALSE(f.store.currentCashier);
}

TEST(SalesLineChartCurve, NeverOvershootsItsPoints) {
    // Level stretches next to steep ones, at the highest value (100, 100) and at the lowest (0,
    // 0), are where a smoothed line tends to swing past its points.
    const std::vector<QPointF> pts{{0, 0}, {1, 100}, {2, 100}, {3, 10}, {4, 80}, {5, 0}, {6, 0}};
    const QPainterPath path = SalesLineChart::curve(pts);
    // About 500 samples along the path, since an overshoot would lie between the points and not on
    // them. The 1e-6 allows for rounding only.
    for (double t = 0; t <= 1.0; t += 0.002) {
        const QPointF at = path.pointAtPercent(t);
        EXPECT_GE(at.y(), -1e-6) << t;
        EXPECT_LE(at.y(), 100 + 1e-6) << t;
    }
}

}  // namespace
}  // namespace zv
