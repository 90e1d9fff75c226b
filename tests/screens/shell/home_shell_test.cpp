/*
 * Checks the shell around the tabs: the change between side rail and bottom bar at a width of 800,
 * the badge for new orders on both of them, and the tab or invoice that a demo option opens. The
 * fixture sets up a shop and signs in its first cashier before a shell is built. The tests write
 * orders, products and invoices straight into the store's inner lists, or go through its own
 * calls, and read the badges right afterwards without settling, so the shell has to follow a
 * change at once.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "data/store_inside.h"
#include "screens/counter/invoices_screen.h"
#include "screens/shell/home_shell.h"
#include "support/app_fixture.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"

namespace zv {
namespace {

class HomeShellTest : public ::testing::Test {
  protected:
    HomeShellTest() {
        fx.setUpShop();
        fx.store->login(inside(*fx.store).cashiers.front(), QStringLiteral("1234"));
    }
    // Both navigation bars exist at any width and one of them is hidden, so either can be looked
    // up and read in both layouts.
    NavigationBar* rail(HomeShell& s) { return s.findChild<NavigationBar*>("rail"); }
    NavigationBar* bar(HomeShell& s) { return s.findChild<NavigationBar*>("bottomBar"); }
    // Puts the order at the front, where the badge test picks it up again to change its status.
    // The id is fixed, so a second call in one test would add a duplicate.
    void addOrder(const QString& status) {
        auto order = std::make_shared<OnlineOrder>();
        order->id = QStringLiteral("o-1");
        order->status = status;
        inside(*fx.store).orders.insert(inside(*fx.store).orders.begin(), order);
        inside(*fx.store).commit();
    }

    test::AppFixture fx;
};

TEST_F(HomeShellTest, RailFromEightHundredBottomBarBelowAndTheTabStays) {
    HomeShell shell(*fx.ctx);
    shell.resize(800, 600);
    shell.show();
    test::settle();
    EXPECT_TRUE(shell.railShown());
    // isHidden tells what was set on the bar itself, regardless of whether its window is on screen
    // yet.
    EXPECT_FALSE(rail(shell)->isHidden());
    EXPECT_TRUE(bar(shell)->isHidden());

    QTest::mouseClick(rail(shell)->item(2), Qt::LeftButton);
    // Kept to compare after the resize: a tab rebuilt for the other layout would have a different
    // address.
    QWidget* stock = shell.tabScreen(2);
    ASSERT_EQ(shell.selectedTab(), 2);

    // One pixel below the limit, so the two sizes pin the switch to exactly 800.
    shell.resize(799, 600);
    test::settle();
    EXPECT_FALSE(shell.railShown());
    EXPECT_FALSE(bar(shell)->isHidden());
    EXPECT_EQ(shell.selectedTab(), 2);
    EXPECT_TRUE(bar(shell)->item(2)->isChecked());
    EXPECT_EQ(shell.tabScreen(2), stock);  // the same screen, with whatever state it holds
    EXPECT_TRUE(stock->isVisible());

    // Now the other way round: the tab is chosen on the bottom bar, and the rail has to show that
    // choice when the window grows.
    QTest::mouseClick(bar(shell)->item(1), Qt::LeftButton);
    shell.resize(1280, 720);
    test::settle();
    EXPECT_TRUE(shell.railShown());
    EXPECT_TRUE(rail(shell)->item(1)->isChecked());
    EXPECT_TRUE(shell.tabScreen(1)->isVisible());
    EXPECT_FALSE(stock->isVisible());
}

TEST_F(HomeShellTest, TheBadgeFollowsNewOrdersInBothLayouts) {
    HomeShell shell(*fx.ctx);
    shell.resize(1000, 600);
    shell.show();
    EXPECT_EQ(rail(shell)->badge(4), 0);
    EXPECT_EQ(bar(shell)->badge(4), 0);

    addOrder(OrderStatus::fresh);
    EXPECT_EQ(rail(shell)->badge(4), 1);
    EXPECT_EQ(bar(shell)->badge(4), 1);

    // The status is written directly into the order, bypassing the store's own calls, so commit
    // has to follow before the badges are read.
    inside(*fx.store).orders.front()->status = OrderStatus::preparing;
    inside(*fx.store).commit();
    EXPECT_EQ(rail(shell)->badge(4), 0);
    EXPECT_EQ(bar(shell)->badge(4), 0);
}

TEST_F(HomeShellTest, TheBadgeCountsNewOrdersOfEverySourceUntilTheyMoveOn) {
    auto phone = std::make_shared<Product>();
    phone->id = QStringLiteral("p-1");
    phone->name = QStringLiteral("هاتف");
    phone->price = 1000;
    phone->stock = 5;
    inside(*fx.store).products.push_back(phone);
    inside(*fx.store).commit();
    HomeShell shell(*fx.ctx);
    shell.resize(799, 600);
    shell.show();
    auto* badge = bar(shell)->item(4)->findChild<CountBadge*>("badge");
    ASSERT_NE(badge, nullptr);
    // isVisibleTo asks whether the badge would show whenever its window does. A count of zero
    // hides it.
    EXPECT_FALSE(badge->isVisibleTo(shell.window()));

    auto local =
        fx.store->placeOrder(QStringLiteral("هالة"), QStringLiteral("0100"), QStringLiteral("المعادي"),
                             QString(), {Line(phone->id, phone->name, 1, 1000, 0)});
    EXPECT_EQ(bar(shell)->badge(4), 1);
    OnlineOrder web;
    web.source = QStringLiteral("tovrix");
    web.externalId = QStringLiteral("9001");
    web.status = OrderStatus::fresh;
    fx.store->upsertExternalOrder(web, false);
    // One order placed in the shop and one from outside make 2. The rail counts along although
    // this width shows the bottom bar.
    EXPECT_EQ(rail(shell)->badge(4), 2);
    EXPECT_EQ(bar(shell)->badge(4), 2);
    EXPECT_TRUE(badge->isVisibleTo(shell.window()));
    EXPECT_EQ(badge->text(), QStringLiteral("2"));

    // std::nullopt stands for success here.
    ASSERT_EQ(fx.store->setOrderStatus(local, OrderStatus::delivered), std::nullopt);
    EXPECT_EQ(bar(shell)->badge(4), 1);
    web.status = OrderStatus::preparing;
    // Source and external id are the same as before, so the stored order is updated. Had a second
    // one been added, the first would still count as new and the badge would stay at 1.
    fx.store->upsertExternalOrder(web, false);
    EXPECT_EQ(rail(shell)->badge(4), 0);
    EXPECT_EQ(bar(shell)->badge(4), 0);
    EXPECT_FALSE(badge->isVisibleTo(shell.window()));
}

TEST_F(HomeShellTest, TheDemoInvoiceOptionOpensTheFirstSaleInvoice) {
    // Inserts at the front, so the newest invoice comes first. After the three calls the list
    // reads purchase 3, return 2, sale 1, and the first of type "sale" is number 2.
    const auto add = [this](const char* type, qint64 number, bool isReturn) {
        auto inv = std::make_shared<Invoice>();
        inv->id = fx.store->newId();
        inv->number = number;
        inv->type = QString::fromLatin1(type);
        // A return carries a quantity of -1 and, below, a link to the invoice it returns; its type
        // is still "sale".
        inv->lines.push_back(Line(QStringLiteral("p1"), QStringLiteral("شاحن"), isReturn ? -1 : 1, 100, 50));
        if (isReturn) inv->returnOf = QStringLiteral("x");
        inside(*fx.store).invoices.insert(inside(*fx.store).invoices.begin(), inv);
        return inv;
    };
    add("sale", 1, false);
    const auto ret = add("sale", 2, true);  // a return is a sale invoice too, and newer
    add("purchase", 3, false);
    inside(*fx.store).commit();
    fx.ctx->demoShot = QStringLiteral("invoice");
    Navigator nav;
    nav.resize(420, 800);
    nav.setHome(new HomeShell(*fx.ctx));
    nav.show();
    test::settle();
    // The depth counts the screens over the home screen, so 1 means that the invoice was pushed.
    ASSERT_EQ(nav.depth(), 1);
    auto* detail = qobject_cast<InvoiceDetailScreen*>(nav.top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->invoice(), ret);

    // Without a sale invoice nothing is pushed.
    inside(*fx.store).invoices.clear();
    // demoShot is still set, so it is the empty list alone that keeps the second shell from
    // pushing a screen.
    Navigator empty;
    empty.setHome(new HomeShell(*fx.ctx));
    empty.show();
    test::settle();
    EXPECT_EQ(empty.depth(), 0);
    fx.ctx->demoShot.reset();
}

TEST_F(HomeShellTest, TheDemoOptionOpensItsTab) {
    // A value that names no other tab, such as "reports" or the empty string, leaves the shell on
    // tab 0.
    const std::pair<const char*, int> cases[] = {{"sales", 1}, {"inventory", 2}, {"customers", 3},
                                                 {"more", 4},  {"reports", 0},   {"", 0}};
    for (auto [shot, tab] : cases) {
        fx.ctx->demoShot = QString::fromLatin1(shot);
        // The shell is not shown before it is asked, so the tab has to be chosen while it is being
        // built.
        HomeShell shell(*fx.ctx);
        EXPECT_EQ(shell.selectedTab(), tab) << shot;
    }
    fx.ctx->demoShot.reset();
    // The option is now absent altogether, which differs from the empty string in the table.
    EXPECT_EQ(HomeShell(*fx.ctx).selectedTab(), 0);
}

}  // namespace
}  // namespace zv
