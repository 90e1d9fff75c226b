/*
 * Drives the first-run setup form through its widgets, found by object name, and checks what
 * reaches the store. The fixture shows a new screen in a window; fill() and start() act as the
 * user, and toastText() reads the refusal. One test runs through rejected inputs and compares the
 * store's whole JSON before and after. The other two complete the setup and read back the
 * settings, the first cashier and who is signed in.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/store_inside.h"
#include "screens/shell/setup_screen.h"
#include "support/app_fixture.h"
#include "ui/choices.h"

namespace zv {
namespace {

class SetupScreenTest : public ::testing::Test {
  protected:
    SetupScreenTest() {
        window.resize(800, 900);
        screen = new SetupScreen(*fx.ctx, &window);
        screen->resize(800, 900);
        // The screen was made a child before this call, so showing the window shows it too.
        window.show();
        test::settle();
    }
    void type(const char* field, const QString& text) { screen->findChild<QLineEdit*>(field)->setText(text); }
    void fill(const QString& shop, const QString& pin, const QString& again) {
        type("shopName", shop);
        type("pin", pin);
        type("pinAgain", again);
    }
    void start() { QTest::mouseClick(screen->findChild<QPushButton*>("start"), Qt::LeftButton); }
    // Only a toast marked as an error counts; an empty result means no toast, or one that reports
    // no error.
    QString toastText() {
        auto* t = window.findChild<QLabel*>("toast");
        return t && t->property("error").toBool() ? t->text() : QString();
    }

    // Members are destroyed in reverse order, so the window and the screen inside it go before the
    // store and context they use.
    test::AppFixture fx;
    QWidget window;
    SetupScreen* screen;
};

TEST_F(SetupScreenTest, ChecksInOrderAndChangesNothingOnFailure) {
    struct Case {
        QString shop, pin, again, message;
    };
    // The checks run in the order name, PIN length, PIN match. "  12  " is six characters typed
    // but two once trimmed, so it fails on length although both entries agree; "1234 " passes the
    // length check and then differs from "1234" by its blank.
    const Case cases[] = {
        // the shop name comes first, even when the PINs are wrong too
        {QStringLiteral("   "), QStringLiteral("12"), QStringLiteral("34"), QStringLiteral("اكتب اسم المحل")},
        // only the trimmed length counts
        {QStringLiteral("محل"), QStringLiteral("  12  "), QStringLiteral("  12  "),
         QStringLiteral("الرقم السري 4 أرقام على الأقل")},
        {QStringLiteral("محل"), QStringLiteral("12"), QStringLiteral("34"),
         QStringLiteral("الرقم السري 4 أرقام على الأقل")},
        // compared as typed
        {QStringLiteral("محل"), QStringLiteral("1234 "), QStringLiteral("1234"),
         QStringLiteral("الرقم السري غير متطابق")},
        {QStringLiteral("محل"), QStringLiteral("1234"), QStringLiteral("4321"),
         QStringLiteral("الرقم السري غير متطابق")},
    };
    // The dump covers everything the store serializes, so a partial write by a refused setup would
    // show up at the end.
    const QString before = QString::fromStdString(inside(*fx.store)._toJson().dump());
    for (const auto& c : cases) {
        fill(c.shop, c.pin, c.again);
        start();
        EXPECT_EQ(toastText(), c.message) << c.pin.toStdString();
        EXPECT_FALSE(inside(*fx.store).settings.setupDone);
        EXPECT_EQ(fx.store->currentCashier, nullptr);
        EXPECT_EQ(screen->findChild<QLineEdit*>("pin")->text(), c.pin);  // fields stay as typed
    }
    EXPECT_EQ(QString::fromStdString(inside(*fx.store)._toJson().dump()), before);
}

TEST_F(SetupScreenTest, FinishingHandsTheStoreTrimmedInputs) {
    type("shopName", QStringLiteral("  موبايلات النور "));
    type("phone", QStringLiteral(" 01012345678 "));
    type("managerName", QStringLiteral("   "));
    // Both PINs carry the same leading blank because they are compared untrimmed; the phone and
    // manager name typed above stay in their fields.
    fill(QStringLiteral("  موبايلات النور "), QStringLiteral(" 2468"), QStringLiteral(" 2468"));
    QTest::mouseClick(screen->findChild<QPushButton*>("chip_phones"), Qt::LeftButton);
    start();

    EXPECT_EQ(toastText(), QString());
    const AppSettings& s = inside(*fx.store).settings;
    EXPECT_TRUE(s.setupDone);
    EXPECT_EQ(s.storeName, QStringLiteral("موبايلات النور"));
    EXPECT_EQ(s.phone, QStringLiteral("01012345678"));
    EXPECT_EQ(s.shopType, QStringLiteral("phones"));
    // No switch was touched: choosing the phones shop type is what turns all four modules on.
    EXPECT_TRUE(s.modDevices && s.modRepairs && s.modInstallments && s.modWallets);
    ASSERT_EQ(inside(*fx.store).cashiers.size(), 1u);
    const auto manager = inside(*fx.store).cashiers.front();
    EXPECT_EQ(manager->name, QStringLiteral("المدير"));  // an empty name gives the default
    EXPECT_TRUE(manager->admin);
    EXPECT_EQ(fx.store->currentCashier, manager);
    EXPECT_TRUE(
        manager->pinMatches(QStringLiteral("2468"), inside(*fx.store).pins()));  // stored without the blank
}

TEST_F(SetupScreenTest, AnyOtherShopTypeLeavesTheModulesOff) {
    // The general type is chosen from the start, so the click below is a real change of choice.
    EXPECT_EQ(screen->findChild<ChoiceChips*>("shopType")->value(), QStringLiteral("general"));
    type("managerName", QStringLiteral("منى"));
    fill(QStringLiteral("صيدلية الشفاء"), QStringLiteral("1111"), QStringLiteral("1111"));
    QTest::mouseClick(screen->findChild<QPushButton*>("chip_pharmacy"), Qt::LeftButton);
    start();
    const AppSettings& s = inside(*fx.store).settings;
    EXPECT_EQ(s.shopType, QStringLiteral("pharmacy"));
    // The phone is optional: left untouched, it is stored empty and does not stop the setup.
    EXPECT_EQ(s.phone, QString());
    EXPECT_FALSE(s.modDevices || s.modRepairs || s.modInstallments || s.modWallets);
    EXPECT_EQ(fx.store->currentCashier->name, QStringLiteral("منى"));
}

}  // namespace
}  // namespace zv
