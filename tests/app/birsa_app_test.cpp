/*
 * Drives the application root through real widgets, from the choice of home screen to a complete
 * start on a profile folder. The gate tests build the root over a fixture's store, change the
 * store and read the home screen straight away, so the switch has to happen within the store's own
 * call. Tests that look at focus, placement or removed screens let the event loop settle first.
 * The start-up tests run the whole application on a temporary folder, some of them twice in a row,
 * because the second run shows what the first one left on disk.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "app/birsa_app.h"
#include "app/demo_shot.h"
#include "app/startup.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/secure_storage.h"
#include "screens/online/customer_shop_screen.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/setup_screen.h"
#include "screens/shell/tab_screens.h"
#include "support/app_fixture.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {
namespace {

using Home = BirsaApp::Home;

TEST(Gate, PicksTheHomeScreenOnEveryNotification) {
    test::AppFixture fx;
    BirsaApp app(*fx.ctx);
    EXPECT_EQ(app.home(), Home::Setup);
    EXPECT_NE(qobject_cast<SetupScreen*>(app.navigator()->home()), nullptr);

    fx.store->finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                          QStringLiteral("general"));
    EXPECT_EQ(app.home(), Home::Shell);  // setup signs the manager in: no sign-in screen
    EXPECT_NE(qobject_cast<HomeShell*>(app.navigator()->home()), nullptr);

    fx.store->logout();
    EXPECT_EQ(app.home(), Home::Login);
    EXPECT_NE(qobject_cast<LoginScreen*>(app.navigator()->home()), nullptr);
    EXPECT_EQ(app.navigator()->depth(), 0);  // replaced in place, nothing to go back to

    // The pointer is compared, not the kind of screen: a rebuilt sign-in screen would still report
    // Login, but it would be another widget and would have lost what was typed in it.
    QWidget* login = app.navigator()->home();
    inside(*fx.store).commit();  // any other notification keeps the screen
    EXPECT_EQ(app.navigator()->home(), login);

    fx.store->login(inside(*fx.store).cashiers.front(), QStringLiteral("1234"));
    EXPECT_EQ(app.home(), Home::Shell);
}

TEST(Gate, SigningInOnTheSignInScreenShowsTheShell) {
    test::AppFixture fx;
    fx.setUpShop();
    BirsaApp app(*fx.ctx);
    app.resize(1000, 700);
    app.show();
    test::settle();
    ASSERT_EQ(app.home(), Home::Login);
    auto* pin = app.findChild<QLineEdit*>("pin");
    pin->setText(QStringLiteral("1234"));
    QTest::mouseClick(app.findChild<QPushButton*>("login"), Qt::LeftButton);
    // Read before the event loop runs again, so the click itself must have switched the home. The
    // search for the old screen comes only after settling.
    EXPECT_EQ(app.home(), Home::Shell);
    test::settle();
    EXPECT_EQ(app.findChild<LoginScreen*>(), nullptr);  // gone, not hidden under the shell
    EXPECT_TRUE(app.findChild<HomeShell*>()->isVisible());
}

// The desktop window takes the view in after it is made and gives the view its focus whenever
// the window is activated: typing still starts in the home screen's field, and a pushed form
// keeps the field that was being typed in.
TEST(Gate, TheWindowsFocusGoesOnToTheFieldWhereTypingStarts) {
    // An unset shop opens on setup, where typing starts in "shopName"; a shop already set up opens
    // on the sign-in, where it starts in "pin".
    const struct {
        const char* start;
        bool setUp;
        const char* field;
    } cases[] = {{"first start", false, "shopName"}, {"restart", true, "pin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        test::AppFixture fx;
        if (c.setUp) fx.setUpShop();
        // Made without a parent and handed over afterwards. Qt hides a widget when its parent
        // changes, hence the explicit show() below. The window then owns the view and, being
        // declared after the fixture, destroys it while the context still exists.
        auto* app = new BirsaApp(*fx.ctx);
        QWidget window;
        window.resize(1000, 700);
        app->setParent(&window);  // as the desktop runner does
        app->setGeometry(window.rect());
        app->show();
        window.show();
        // Qt reports a focus widget only for an active window, so without this wait focusWidget()
        // could be null whatever the view does.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        app->setFocus();  // the runner, on every activation
        test::settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QLatin1String(c.field));
    }

    test::AppFixture fx;
    fx.setUpShop();
    fx.store->login(inside(*fx.store).cashiers.front(), QStringLiteral("1234"));
    QWidget window;
    window.resize(1000, 700);
    auto* app = new BirsaApp(*fx.ctx, &window);
    app->setGeometry(window.rect());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* form = new QWidget();
    auto* first = new QLineEdit(form);
    auto* second = new QLineEdit(form);
    // The proxy names the field where typing starts, and the focus is then moved to the other one.
    // The two differ on purpose: a view that merely went back to the starting field would end on
    // the first and fail.
    form->setFocusProxy(first);
    app->navigator()->push(form);
    test::settle();
    second->setFocus();
    app->setFocus();
    test::settle();
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(Gate, TheCustomerOptionWinsOverEverything) {
    test::AppFixture fx;
    // Set before the root is made, on a shop that would otherwise open on setup.
    fx.ctx->demoShot = QStringLiteral("customer");
    BirsaApp app(*fx.ctx);
    ASSERT_TRUE(hasCustomerShopScreen());
    EXPECT_EQ(app.home(), Home::Customer);  // although the shop is not set up
    app.show();
    test::settle();
    auto* shop = app.findChild<CustomerShopScreen*>();
    ASSERT_TRUE(shop);
    // isVisible() is also false under a hidden ancestor, so the check means something only because
    // the application was shown above.
    EXPECT_FALSE(shop->findChild<QWidget*>("back")->isVisible());  // the demonstration's home has no way out
    // Setting up signs the manager in, which without the option leads to the shell; here the home
    // must not move.
    fx.store->finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                          QStringLiteral("general"));
    EXPECT_EQ(app.home(), Home::Customer);
}

TEST(Gate, TheSignInButtonPushesTheCustomersScreenWithoutSigningIn) {
    test::AppFixture fx;
    fx.setUpShop();
    BirsaApp app(*fx.ctx);
    app.resize(1000, 700);
    app.show();
    test::settle();
    ASSERT_EQ(app.home(), Home::Login);
    QTest::mouseClick(app.findChild<QPushButton*>("customerShop"), Qt::LeftButton);
    test::settle();
    auto* shop = qobject_cast<CustomerShopScreen*>(app.navigator()->top());
    ASSERT_TRUE(shop);
    EXPECT_EQ(fx.store->currentCashier, nullptr);
    QTest::mouseClick(shop->findChild<QWidget*>("back"), Qt::LeftButton);
    test::settle();
    // Depth counts the screens pushed over the home, so 0 means that going back removed the
    // customer's screen and left the home alone.
    EXPECT_EQ(app.navigator()->depth(), 0);
}

TEST(Gate, ThePaletteFollowsTheStoredIndexClamped) {
    test::AppFixture fx;
    BirsaApp app(*fx.ctx);
    // Pairs of stored index and palette used: 5 is past the end and falls to the last one, 3; -1
    // rises to 0; 2 and 1 pass unchanged.
    const std::pair<qint64, int> cases[] = {{2, 2}, {5, 3}, {-1, 0}, {1, 1}};
    for (auto [stored, used] : cases) {
        fx.store->setTheme(stored);
        EXPECT_EQ(app.paletteIndex(), used);
        EXPECT_EQ(BrandContext::primary(), appPalettes()[used].primary);
    }
    // The primary colour is read from shared static state, so palette 0 is put back while the root
    // still lives to follow the change.
    fx.store->setTheme(0);
}

// Everything the phone frame shows must lie inside it: pushed screens, sheets, toasts, dialogs.
TEST(PhoneFrame, ScreensSheetsToastsAndDialogsStayInside) {
    test::AppFixture fx;
    fx.setUpShop();
    fx.store->login(inside(*fx.store).cashiers.front(), QStringLiteral("1234"));
    fx.ctx->demoShot = QStringLiteral("sales");
    BirsaApp app(*fx.ctx);
    app.resize(1000, 700);
    app.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app));
    test::settle();
    Navigator* nav = app.navigator();
    // Taken in global coordinates, so that child widgets and a dialog with a window of its own are
    // measured the same way.
    const QRect frame(nav->mapToGlobal(QPoint(0, 0)), nav->size());
    // The window is 1000 wide and the frame 420, so anything sized or centred by the window
    // instead of the frame can show up as outside.
    ASSERT_EQ(frame.width(), 420);
    // Hides the store helper of the same name for the rest of this test. A widget that fills the
    // frame exactly counts as inside.
    const auto inside = [&frame](QWidget* w) {
        return frame.contains(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    };

    auto* page = makePlaceholderScreen(true);
    nav->push(page);
    test::settle();
    EXPECT_TRUE(inside(page));

    toast(page, QStringLiteral("اتبعت للطابعة"));
    auto* t = nav->findChild<QLabel*>("toast");
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(inside(t));

    auto* sheet = new BottomSheet(page, QStringLiteral("طباعة"));
    sheet->content()->addWidget(new QLabel(QStringLiteral("إيصال 80 مم"), sheet));
    sheet->open();
    test::settle();
    EXPECT_TRUE(inside(sheet));
    EXPECT_TRUE(inside(sheet->findChild<QWidget*>("sheetPanel")));
    sheet->dismiss();

    // The task is kept and not waited for yet: the dialog must be open to be measured and to get
    // the Escape key. Waiting here would block with nobody to answer.
    auto answer =
        confirm(page, QStringLiteral("تفريغ السلة"), QStringLiteral("هل تريد حذف كل الأصناف من السلة؟"));
    test::settle();
    QDialog* dlg = nav->findChild<QDialog*>("confirm");
    ASSERT_NE(dlg, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
    EXPECT_TRUE(inside(dlg)) << dlg->geometry().x() << "," << dlg->geometry().width();
    // Escape closes a dialog with no answer.
    QTest::keyClick(dlg, Qt::Key_Escape);
    EXPECT_FALSE(QCoro::waitFor(answer));
}

TEST(DemoStart, ReadsShotAndTheme) {
    struct Case {
        const char* address;
        std::optional<QString> shot;
        std::optional<qint64> theme;
    };
    // A missing option gives nullopt, while "shot=" gives a present but empty text. A theme must
    // be a whole number, so "abc" and "2.5" give nothing; 7 and -2 come through as they are, since
    // the range is not applied at this stage.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt},
        {"?shot=sales&theme=2", QStringLiteral("sales"), 2},
        {"?theme=7", std::nullopt, 7},
        {"?theme=-2", std::nullopt, -2},
        {"?theme=abc&shot=", QString(), std::nullopt},
        {"?theme=2.5", std::nullopt, std::nullopt},
        {"http://localhost/?shot=invoice", QStringLiteral("invoice"), std::nullopt},
    };
    for (const auto& c : cases) {
        const DemoStart d = DemoStart::fromAddress(QString::fromLatin1(c.address));
        EXPECT_EQ(d.shot, c.shot) << c.address;
        EXPECT_EQ(d.theme, c.theme) << c.address;
    }
    EXPECT_FALSE(DemoStart::fromAddress("?shot=login").signsInManager());
    EXPECT_FALSE(DemoStart::fromAddress("?shot=customer").signsInManager());
    EXPECT_FALSE(DemoStart::fromAddress("?theme=1").signsInManager());
    // Any other shot name asks for the sign-in, even one that names no screen.
    EXPECT_TRUE(DemoStart::fromAddress("?shot=anything").signsInManager());
}

class StartupTest : public ::testing::Test {
  protected:
    QTemporaryDir profile;
    QWidget host;

    BirsaApp* start(Application& app, const char* address) {
        // Runs the event loop until the start has finished. A refused start gives null, which each
        // test asserts against before using the root.
        const bool ok = QCoro::waitFor(app.start(&host, {QString::fromLatin1(address), profile.path()}));
        return ok ? app.root() : nullptr;
    }
    // Reads through separate preferences on the same folder, so it sees what was stored and not
    // what the running store holds in memory.
    std::optional<QString> storedDocument() {
        FilePreferences prefs(profile.path());
        return prefs.getString(QString::fromLatin1(AppStore::kDocumentKey));
    }
};

TEST_F(StartupTest, AFreshProfileStartsAtSetup) {
    Application app;
    BirsaApp* root = start(app, "");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->home(), Home::Setup);
    EXPECT_EQ(app.store()->currentCashier, nullptr);
}

TEST_F(StartupTest, TheDemoThemeIsKeptInMemoryUntilTheNextCommit) {
    {
        // The inner scope ends the first run before the second opens the same folder.
        Application first;
        ASSERT_NE(start(first, ""), nullptr);
    }
    Application app;
    BirsaApp* root = start(app, "?theme=7");
    ASSERT_NE(root, nullptr);
    // The address asks for 7, and the settings already hold the clamped 3.
    EXPECT_EQ(inside(*app.store()).settings.themeIndex, 3);
    EXPECT_EQ(root->paletteIndex(), 3);
    // Nothing committed yet: the stored document keeps its palette.
    EXPECT_FALSE(storedDocument()->contains(QStringLiteral("\"themeIndex\":3")));
}

TEST_F(StartupTest, TheDemoSignInNeedsAManager) {
    {
        // A shop whose only cashier is no manager.
        Application first;
        ASSERT_NE(start(first, ""), nullptr);
        AppStore& store = *first.store();
        store.finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                          QStringLiteral("general"));
        // Setup makes its cashier a manager, so the flag is cleared directly in the store's data;
        // the commit after it passes the change on for the next start to find.
        inside(store).cashiers.front()->admin = false;
        inside(store).commit();
    }
    Application app;
    BirsaApp* root = start(app, "?shot=sales");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(app.store()->currentCashier, nullptr);
    EXPECT_EQ(root->home(), Home::Login);
    // The document was readable, so it was used as it is: no demonstration shop, no hint.
    EXPECT_TRUE(root->findChild<QWidget*>("demoHint")->isHidden());
}

TEST_F(StartupTest, TheDemoOptionSignsTheFirstManagerInOnItsTab) {
    {
        Application first;
        ASSERT_NE(start(first, ""), nullptr);
        first.store()->finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"),
                                   QStringLiteral("محل"), QStringLiteral("general"));
    }
    Application app;
    BirsaApp* root = start(app, "?shot=sales");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(app.store()->currentCashier, nullptr);
    EXPECT_EQ(app.store()->currentCashier->name, QStringLiteral("أحمد"));
    EXPECT_EQ(root->home(), Home::Shell);
    // The shot name "sales" selects the tab with index 1.
    EXPECT_EQ(root->findChild<HomeShell*>()->selectedTab(), 1);
}

}  // namespace
}  // namespace zv

namespace zv {
namespace {

// The online link is made at start over the loaded store, loads its saved state (writing it on a
// first start) and polls only once the shop is linked; it lets go of the store at exit.
TEST_F(StartupTest, TheOnlineLinkIsLoadedAndStartedOnce) {
    {
        auto secrets = std::make_unique<MemorySecureStorage>();
        // Filled before the storage is moved into the application, as the local pointer is empty
        // afterwards.
        secrets->secrets[SecureTokenVault::kSecretKey] = "tvx_saved_token_42";
        Application app(std::move(secrets));
        ASSERT_NE(start(app, ""), nullptr);
        ASSERT_NE(app.tovrix(), nullptr);
        EXPECT_EQ(app.tovrix()->token, "tvx_saved_token_42");
        // A saved token alone makes the link configured; polling needs more than that.
        EXPECT_TRUE(app.tovrix()->configured());
        EXPECT_FALSE(app.tovrix()->pollActive());  // never connected: nothing polls
    }
    FilePreferences prefs(profile.path());
    const auto state = prefs.getString(QString::fromLatin1(TovrixSync::kStateKey));
    ASSERT_TRUE(state);
    // The state lies in the ordinary preferences, so the token must stay out of it and be kept in
    // the secret storage only.
    EXPECT_FALSE(state->contains("tvx_saved_token_42"));
}

}  // namespace
}  // namespace zv
