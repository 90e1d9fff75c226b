/*
 * Checks signing in: which cashier is chosen, how a wrong PIN is reported, and what happens when
 * the list of cashiers changes. The fixture sets up a shop with two cashiers and then builds and
 * shows the screen on it. The tests click and type as a user would, then read the outcome from the
 * store's current cashier and from the screen's error text.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/store_inside.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/tab_screens.h"
#include "support/app_fixture.h"
#include "ui/choices.h"
#include "ui/text_field.h"

namespace zv {
namespace {

class LoginScreenTest : public ::testing::Test {
  protected:
    LoginScreenTest() {
        // The shop has to exist before the screen is built, because the screen shows its name and
        // cashiers.
        fx.setUpShop();
        screen = std::make_unique<LoginScreen>(*fx.ctx);
        screen->resize(1000, 720);
        screen->show();
        test::settle();
    }
    TextField* pin() { return screen->findChild<TextField*>("pin"); }
    SegmentedButtons* cashiers() { return screen->findChild<SegmentedButtons*>("cashiers"); }
    void clickLogin() { QTest::mouseClick(screen->findChild<QPushButton*>("login"), Qt::LeftButton); }

    // Declared before the screen, so it is destroyed after it; the screen is built on this
    // fixture's context.
    test::AppFixture fx;
    std::unique_ptr<LoginScreen> screen;
};

TEST_F(LoginScreenTest, ShowsTheShopAndChoosesTheFirstCashier) {
    EXPECT_EQ(screen->findChild<QLabel*>("shopName")->text(), QStringLiteral("موبايلات النور"));
    ASSERT_EQ(cashiers()->count(), 2);
    EXPECT_EQ(cashiers()->segment(0)->text(), QStringLiteral("أحمد"));
    EXPECT_EQ(cashiers()->segment(1)->text(), QStringLiteral("سارة"));
    EXPECT_EQ(cashiers()->selected(), 0);
    // Compares pointers: the chosen cashier is the store's own object, not a copy with the same
    // name.
    EXPECT_EQ(screen->chosen(), inside(*fx.store).cashiers.front());
    EXPECT_EQ(pin()->echoMode(), QLineEdit::Password);
    // No button to a screen that is not there yet.
    EXPECT_EQ(screen->findChild<QPushButton*>("customerShop")->isVisible(), hasCustomerShopScreen());
}

TEST_F(LoginScreenTest, AWrongPinIsReportedUnderTheFieldUntilAnotherCashierIsChosen) {
    pin()->setText(QStringLiteral("9999"));
    clickLogin();
    // A refused PIN leaves nobody signed in.
    EXPECT_EQ(fx.store->currentCashier, nullptr);
    EXPECT_EQ(screen->errorText(), QStringLiteral("الرقم السري غير صحيح"));
    EXPECT_EQ(pin()->text(), QStringLiteral("9999"));                   // not cleared
    EXPECT_EQ(screen->window()->findChild<QLabel*>("toast"), nullptr);  // under the field, not a toast

    QTest::keyClicks(pin(), "1");  // typing keeps the message
    EXPECT_EQ(screen->errorText(), QStringLiteral("الرقم السري غير صحيح"));

    // Choosing another cashier is what clears the message, as it was about the PIN of the one
    // chosen before.
    QTest::mouseClick(cashiers()->segment(1), Qt::LeftButton);
    EXPECT_EQ(screen->errorText(), QString());
    EXPECT_EQ(pin()->text(), QStringLiteral("99991"));  // the field keeps its text
    EXPECT_EQ(screen->chosen()->name, QStringLiteral("سارة"));
}

TEST_F(LoginScreenTest, TheRightPinWithBlanksSignsTheChosenCashierIn) {
    QTest::mouseClick(cashiers()->segment(1), Qt::LeftButton);
    // The blanks around the PIN are dropped before it is compared.
    pin()->setText(QStringLiteral(" 5678 "));
    QTest::keyClick(pin(), Qt::Key_Return);  // the field's submit signs in as the button does
    ASSERT_NE(fx.store->currentCashier, nullptr);
    EXPECT_EQ(fx.store->currentCashier->name, QStringLiteral("سارة"));
}

TEST_F(LoginScreenTest, ACashierThatLeftTheListGivesWayToTheFirst) {
    QTest::mouseClick(cashiers()->segment(1), Qt::LeftButton);
    // Removes the cashier who is chosen at that moment. Nothing settles before the checks, so the
    // screen has to drop the entry and fall back to the first one at once.
    fx.store->removeCashier(screen->chosen());
    EXPECT_EQ(screen->chosen(), inside(*fx.store).cashiers.front());
    EXPECT_EQ(cashiers()->count(), 1);
    EXPECT_EQ(cashiers()->selected(), 0);
}

TEST_F(LoginScreenTest, TheDemoHintOnlyAfterThisRunBuiltTheDemoShop) {
    EXPECT_TRUE(screen->findChild<QLabel*>("demoHint")->isHidden());
    // The flag is set after the fixture's screen was built, so a second screen is made to show the
    // hint.
    fx.ctx->demoSeeded = true;
    LoginScreen demo(*fx.ctx);
    demo.show();
    auto* hint = demo.findChild<QLabel*>("demoHint");
    // isHidden reads the label's own setting and does not depend on the window being exposed yet.
    EXPECT_FALSE(hint->isHidden());
    EXPECT_EQ(hint->text(), QStringLiteral("للتجربة: المدير 8536 — الكاشير 9274"));
}

}  // namespace
}  // namespace zv
