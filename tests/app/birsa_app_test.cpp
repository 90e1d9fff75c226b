#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/birsa_app.h"
#include "app/demo_shot.h"
#include "app/startup.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/setup_screen.h"
#include "support/app_fixture.h"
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

    QWidget* login = app.navigator()->home();
    fx.store->commit();  // any other notification keeps the screen
    EXPECT_EQ(app.navigator()->home(), login);

    fx.store->login(fx.store->cashiers.front(), QStringLiteral("1234"));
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
    EXPECT_EQ(app.home(), Home::Shell);
    test::settle();
    EXPECT_EQ(app.findChild<LoginScreen*>(), nullptr);  // gone, not hidden under the shell
    EXPECT_TRUE(app.findChild<HomeShell*>()->isVisible());
}

TEST(Gate, TheCustomerOptionWinsOverEverything) {
    test::AppFixture fx;
    fx.ctx->demoShot = QStringLiteral("customer");
    BirsaApp app(*fx.ctx);
    EXPECT_EQ(app.home(), Home::Customer);  // although the shop is not set up
    fx.store->finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                          QStringLiteral("general"));
    EXPECT_EQ(app.home(), Home::Customer);
}

TEST(Gate, ThePaletteFollowsTheStoredIndexClamped) {
    test::AppFixture fx;
    BirsaApp app(*fx.ctx);
    const std::pair<qint64, int> cases[] = {{2, 2}, {5, 3}, {-1, 0}, {1, 1}};
    for (auto [stored, used] : cases) {
        fx.store->setTheme(stored);
        EXPECT_EQ(app.paletteIndex(), used);
        EXPECT_EQ(BrandContext::primary(), appPalettes()[used].primary);
    }
    fx.store->setTheme(0);
}

TEST(DemoStart, ReadsShotAndTheme) {
    struct Case {
        const char* address;
        std::optional<QString> shot;
        std::optional<qint64> theme;
    };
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
    EXPECT_TRUE(DemoStart::fromAddress("?shot=anything").signsInManager());
}

class StartupTest : public ::testing::Test {
  protected:
    QTemporaryDir profile;
    QWidget host;

    BirsaApp* start(Application& app, const char* address) {
        const bool ok = QCoro::waitFor(app.start(&host, {QString::fromLatin1(address), profile.path()}));
        return ok ? app.root() : nullptr;
    }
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
        Application first;
        ASSERT_NE(start(first, ""), nullptr);
    }
    Application app;
    BirsaApp* root = start(app, "?theme=7");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(app.store()->settings.themeIndex, 3);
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
        store.cashiers.front()->admin = false;
        store.commit();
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
    EXPECT_EQ(root->findChild<HomeShell*>()->selectedTab(), 1);
}

}  // namespace
}  // namespace zv
