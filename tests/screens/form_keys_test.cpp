// The keyboard on the forms: Escape leaves a form at once only while nothing was typed in it,
// Enter submits it, and sign-in takes the PIN as soon as it shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/devices/new_repair_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/setup_screen.h"
#include "screens/stock/product_form_screen.h"
#include "support/counter_fixture.h"
#include "ui/navigator.h"

namespace zv {
namespace {

// Drives forms with simulated key presses and checks what the navigator and the store hold
// afterwards. The fixture tests push a form over an empty home screen, send Escape or Enter, then
// read the navigator's depth, the visible question and the store's lists. The setup and sign-in
// tests build their own app fixture and window, because those screens run before anyone is at the
// counter. Key presses are mostly followed by a settle, so that the screen changes they cause are
// done before the checks.
class FormKeysTest : public ::testing::Test {
  protected:
    // The home screen does not count in `depth()`: it is 0 with only the home showing and 1 with a
    // form over it.
    FormKeysTest() { f.nav->setHome(new QWidget); }
    // Skips hidden dialogs, so a question that was answered but still exists as a child of the
    // navigator does not count as shown.
    QDialog* confirmShown() const {
        for (auto* d : f.nav->findChildren<QDialog*>(QStringLiteral("confirm")))
            if (d->isVisible()) return d;
        return nullptr;
    }
    QWidget* pushed(QWidget* screen) {
        f.nav->push(screen);
        test::settle();
        return screen;
    }
    // The key goes to the form itself rather than to one of its fields, so leaving does not depend
    // on which field has the focus.
    static void escape(QWidget* screen) {
        QTest::keyClick(screen, Qt::Key_Escape);
        test::settle();
    }
    static void enterIn(QWidget* screen, const char* field) {
        QTest::keyClick(screen->findChild<QLineEdit*>(QLatin1String(field)), Qt::Key_Return);
        test::settle();
    }
    // What a form could have added or changed: none of it may change by leaving.
    QString storeState() const {
        // Products are compared by name and price, parties by name, repairs only by their count. A
        // cable at 60 gives "كابل=60", so a price saved by mistake shows up as well as an added
        // product.
        QStringList s;
        for (const auto& p : inside(f.store).products) s << p->name + u'=' + QString::number(p->price);
        for (const auto& p : inside(f.store).customers) s << p->name;
        for (const auto& p : inside(f.store).suppliers) s << p->name;
        s << QString::number(inside(f.store).repairs.size());
        return s.join(u';');
    }
    test::CounterFixture f;
};

TEST_F(FormKeysTest, EscapeLeavesAFormAtOnceUnlessSomethingWasTypedAndThenAsks) {
    auto cable = f.product(QStringLiteral("كابل"), 60, 5);
    const struct {
        const char* form;
        // A factory rather than a screen, because each case opens its form twice: once to leave it
        // untouched and once to type in it.
        std::function<QWidget*()> make;
        const char* field;
    } cases[] = {
        {"new repair", [&] { return new NewRepairScreen(f.ctx); }, "issue"},
        // Filled with its unit and alert level by itself: those are not typed.
        {"new product", [&] { return new ProductFormScreen(f.ctx, nullptr); }, "name"},
        {"product edit", [&] { return new ProductFormScreen(f.ctx, cable); }, "price1"},
        {"new customer", [&] { return new PartyFormScreen(f.ctx, false); }, "phone"},
        {"new supplier", [&] { return new PartyFormScreen(f.ctx, true); }, "name"},
    };
    // Taken after the cable is added, so the cable belongs to the state that must survive.
    const QString before = storeState();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        escape(pushed(c.make()));
        EXPECT_EQ(confirmShown(), nullptr);
        EXPECT_EQ(f.nav->depth(), 0);

        QWidget* screen = pushed(c.make());
        auto* field = screen->findChild<QLineEdit*>(QLatin1String(c.field));
        ASSERT_NE(field, nullptr);
        // Real key clicks, since `setText` would not count as an edit by the user. A digit suits
        // the text, phone and price fields alike.
        QTest::keyClicks(field, QStringLiteral("7"));
        escape(screen);
        QDialog* ask = confirmShown();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(f.nav->depth(), 1);
        f.click(ask, "no");
        EXPECT_EQ(f.nav->top(), screen);  // still there, with what was typed
        // Checks only the ending, because the price field of the edit form already holds a value
        // before the 7.
        EXPECT_TRUE(field->text().endsWith(u'7'));

        // Answering "no" must not use up the question: the next Escape asks again.
        escape(screen);
        ask = confirmShown();
        ASSERT_NE(ask, nullptr);
        f.click(ask, "yes");
        EXPECT_EQ(f.nav->depth(), 0);
    }
    // Compared once, after all five forms were left twice, so a record saved by any of those exits
    // would show here.
    EXPECT_EQ(storeState(), before);
}

TEST_F(FormKeysTest, EnterInAFieldSavesThePartyAndProductForms) {
    auto* customer = pushed(new PartyFormScreen(f.ctx, false));
    f.type(customer, "name", QStringLiteral("منى"));
    // Enter is pressed in a field other than the one typed in, so submitting is not tied to the
    // name field.
    enterIn(customer, "phone");
    ASSERT_FALSE(inside(f.store).customers.empty());
    EXPECT_EQ(inside(f.store).customers.front()->name, QStringLiteral("منى"));

    auto* supplier = pushed(new PartyFormScreen(f.ctx, true));
    f.type(supplier, "name", QStringLiteral("الوكيل"));
    enterIn(supplier, "name");
    ASSERT_FALSE(inside(f.store).suppliers.empty());
    EXPECT_EQ(inside(f.store).suppliers.front()->name, QStringLiteral("الوكيل"));

    auto cable = f.product(QStringLiteral("كابل"), 60, 5);
    auto* product = pushed(new ProductFormScreen(f.ctx, cable));
    f.type(product, "price1", QStringLiteral("75"));
    enterIn(product, "barcode");
    // The form was given this same product object, so the saved price is read straight from it: 60
    // before, 75 after.
    EXPECT_EQ(cable->price, 75);
    EXPECT_EQ(f.nav->depth(), 0);  // each form gave way as its save button makes it

    // A refused form stays, as with the button.
    auto* empty = pushed(new PartyFormScreen(f.ctx, false));
    // With no name typed the save is refused: the form stays on top and the toast says why.
    enterIn(empty, "name");
    EXPECT_EQ(f.nav->top(), empty);
    EXPECT_EQ(f.toastText(), QStringLiteral("الاسم مطلوب"));
}

TEST(SetupKeys, EnterInAFieldStartsTheShop) {
    test::AppFixture fx;
    QWidget window;
    window.resize(800, 900);
    auto* screen = new SetupScreen(*fx.ctx, &window);
    // The window has no layout, so the screen is sized by hand to fill it.
    screen->resize(800, 900);
    window.show();
    test::settle();
    screen->findChild<QLineEdit*>("shopName")->setText(QStringLiteral("موبايلات النور"));
    screen->findChild<QLineEdit*>("pin")->setText(QStringLiteral("1234"));
    auto* again = screen->findChild<QLineEdit*>("pinAgain");
    again->setText(QStringLiteral("1234"));
    QTest::keyClick(again, Qt::Key_Return);
    // Nothing settles between the key and this check, so the setup must be finished by the time
    // the key click returns.
    EXPECT_TRUE(inside(*fx.store).settings.setupDone);
    EXPECT_EQ(inside(*fx.store).settings.storeName, QStringLiteral("موبايلات النور"));
}

TEST(LoginKeys, ThePinHasTheFocusWhenSignInShows) {
    test::AppFixture fx;
    fx.setUpShop();
    Navigator nav;
    nav.resize(1000, 720);
    nav.show();
    // Qt gives keyboard focus only within an active window, so the focus check below would mean
    // nothing before this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&nav));
    nav.setHome(new LoginScreen(*fx.ctx));  // as the gate shows it
    test::settle();
    auto* pin = nav.top()->findChild<QLineEdit*>("pin");
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), pin);
    // The keys go to whatever has the focus, as when a cashier types without clicking first.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1234"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(fx.store->currentCashier, inside(*fx.store).cashiers.front());
}

}  // namespace
}  // namespace zv
