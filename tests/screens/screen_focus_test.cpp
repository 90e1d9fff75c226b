// Typing starts where each screen takes it, in a window shown for real: a scanner's code typed
// at once reaches the field, without a click first.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/pos_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/setup_screen.h"
#include "screens/stock/product_form_screen.h"
#include "support/counter_fixture.h"
#include "ui/navigation_bar.h"
#include "ui/navigator.h"

namespace zv {
namespace {

QString focusName() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("<none>");
}

// The gate's home screens are made before the window shows, as at every start.
TEST(ScreenFocus, TheFirstFieldOfSetupAndSignInHasTheFocusOnceTheWindowShows) {
    // setUp tells whether a shop exists before the screen is made: the setup screen starts without
    // one, the sign-in screen needs one.
    const struct {
        const char* screen;
        bool setUp;
        std::function<QWidget*(AppContext&)> make;
        const char* field;
    } cases[] = {
        {"setup", false, [](AppContext& c) { return new SetupScreen(c); }, "shopName"},
        {"sign-in after a restart", true, [](AppContext& c) { return new LoginScreen(c); }, "pin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        // Each case gets its own shop and navigator. The fixture is declared first, so the
        // navigator and the screen using its context are destroyed before it.
        test::AppFixture fx;
        if (c.setUp) fx.setUpShop();
        Navigator nav;
        nav.resize(1000, 720);
        nav.setHome(c.make(*fx.ctx));
        nav.show();
        // Qt reports a focus widget only while the application has an active window, so reading it
        // earlier could give none.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
        test::settle();
        EXPECT_EQ(focusName(), QLatin1String(c.field));
    }
}

class ScreenFocusTest : public ::testing::Test {
  protected:
    ScreenFocusTest() {
        f.nav->activateWindow();
        // EXPECT_TRUE because a constructor cannot hold an ASSERT, which expands to a return
        // statement with a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(f.nav.get()));
        cable = f.product(QStringLiteral("كابل"), 60, 5);
        // Set on the product after it was made; scan types this code, and the counter has to find
        // the product by it.
        cable->barcode = QStringLiteral("6221234");
    }
    // Types as a scanner does: the code and Enter, into whatever has the focus.
    static void scan(const QString& code) {
        QWidget* to = QApplication::focusWidget();
        ASSERT_NE(to, nullptr);
        QTest::keyClicks(to, code);
        // The focus is looked up again for Enter, as typing the code may have moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        test::settle();
    }
    test::CounterFixture f;
    std::shared_ptr<Product> cable;
};

TEST_F(ScreenFocusTest, APushedFormStartsInItsFirstFieldAndTheScreenUnderItGetsItBack) {
    f.nav->setHome(new HomeShell(f.ctx));
    test::settle();
    const struct {
        const char* form;
        // A function and not a ready widget, so each form, and the customer one of them edits, is
        // made just before it is pushed.
        std::function<QWidget*()> make;
    } cases[] = {
        {"new product", [&] { return new ProductFormScreen(f.ctx, nullptr); }},
        {"product edit", [&] { return new ProductFormScreen(f.ctx, cable); }},
        {"new customer", [&] { return new PartyFormScreen(f.ctx, false); }},
        {"customer edit",
         [&] { return new PartyFormScreen(f.ctx, false, f.customer(QStringLiteral("منى"))); }},
        {"new supplier", [&] { return new PartyFormScreen(f.ctx, true); }},
    };
    auto* shell = static_cast<HomeShell*>(f.nav->home());
    shell->selectTab(1);
    test::settle();
    // The search field has to hold the focus before a form covers it; otherwise getting it back
    // later would prove nothing.
    ASSERT_EQ(focusName(), QStringLiteral("search"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        f.nav->push(c.make());
        test::settle();
        EXPECT_EQ(focusName(), QStringLiteral("name"));
        f.nav->pop();
        test::settle();
        EXPECT_EQ(focusName(), QStringLiteral("search"));  // the counter under it takes the next scan
    }
}

TEST_F(ScreenFocusTest, TheSalesTabTakesTheScanWhenItOpensAndAfterTheCheckout) {
    f.nav->setHome(new HomeShell(f.ctx));
    test::settle();
    auto* shell = static_cast<HomeShell*>(f.nav->home());
    auto* pos = static_cast<PosScreen*>(shell->tabScreen(1));
    // Each round leaves the sales tab first and returns by a click on the rail, the way a user
    // does, instead of calling selectTab(1).
    for (const int from : {0, 2, 3}) {
        shell->selectTab(from);
        test::settle();
        QTest::mouseClick(shell->findChild<NavigationBar*>("rail")->item(1), Qt::LeftButton);
        test::settle();
        EXPECT_EQ(focusName(), QStringLiteral("search")) << from;
    }
    scan(cable->barcode);
    ASSERT_EQ(pos->cart().size(), 1u);

    // The checkout opened from the cart bar and closed without a sale: the next scan counts.
    QTest::mouseClick(pos->findChild<QPushButton*>("cartButton"), Qt::LeftButton);
    test::settle();
    auto* sheet = f.nav->findChild<CheckoutSheet*>("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    // Escape closes the checkout without a sale, so the cart keeps its line.
    QTest::keyClick(sheet, Qt::Key_Escape);
    test::settle();
    EXPECT_EQ(focusName(), QStringLiteral("search"));
    scan(cable->barcode);
    ASSERT_EQ(pos->cart().size(), 1u);
    // The second scan of the same code raises the quantity of the existing line from 1 to 2 and
    // adds no new line.
    EXPECT_EQ(pos->cart()[0].qty, 2);

    // After a sale its invoice is shown; back from it, the next scan counts again.
    QTest::mouseClick(pos->findChild<QPushButton*>("cartButton"), Qt::LeftButton);
    test::settle();
    // Looked up afresh, since the earlier pointer belongs to the sheet that was closed.
    sheet = f.nav->findChild<CheckoutSheet*>("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    QTest::mouseClick(sheet->findChild<QPushButton*>("save"), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(inside(f.store).invoices.size(), 1u);
    // One screen lies over the shell now; it goes back to 0 once Escape has closed the invoice.
    ASSERT_EQ(f.nav->depth(), 1);
    QWidget* onDetail = QApplication::focusWidget();
    ASSERT_NE(onDetail, nullptr);
    // The key goes to the widget that has the focus; Qt passes a key press that it ignores on to
    // its parents.
    QTest::keyClick(onDetail, Qt::Key_Escape);
    test::settle();
    ASSERT_EQ(f.nav->depth(), 0);
    EXPECT_EQ(focusName(), QStringLiteral("search"));
    scan(cable->barcode);
    ASSERT_EQ(pos->cart().size(), 1u);
    // The sale emptied the cart, so this scan starts a new line at 1 instead of going on to 3.
    EXPECT_EQ(pos->cart()[0].qty, 1);
}

}  // namespace
}  // namespace zv
