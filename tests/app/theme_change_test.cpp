#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QScrollArea>
#include <map>
#include <set>

#include "app/birsa_app.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/url_launcher.h"
#include "screens/app_context.h"
#include "screens/office/printer_settings_screen.h"
#include "screens/shell/home_shell.h"
#include "screens/shell/more_screen.h"
#include "support/app_fixture.h"
#include "support/store_fixture.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {
namespace {

// The palette's primary and the shades of it the kit draws in solid areas: the buttons' hover and
// pressed fills and the tonal buttons' ground and text.
std::set<QRgb> brandShades(const AppPalette& palette) {
    const Theme t = buildTheme(palette);
    return {palette.primary.rgb(), palette.primary.darker(108).rgb(), palette.primary.darker(120).rgb(),
            t.scheme.primaryContainer.rgb(), t.scheme.onPrimaryContainer.rgb()};
}

// Adds the widgets under the picture's pixels of those shades, each with how many such pixels it
// shows.
void addWidgetsInShades(QWidget* widget, const std::set<QRgb>& shades, std::map<QString, int>& found) {
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal scale = image.width() / qreal(std::max(1, widget->width()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!shades.count(image.pixel(x, y) | 0xFF000000u)) continue;
            QWidget* w = widget->childAt(QPoint(int(x / scale), int(y / scale)));
            if (!w) w = widget;
            // The picker's circles show each palette's own colours, whichever is in force.
            if (w->objectName().startsWith(QLatin1String("palette_"))) continue;
            QString name = QString::fromLatin1(w->metaObject()->className());
            if (!w->objectName().isEmpty()) name += u'#' + w->objectName();
            if (w->parentWidget() && !w->parentWidget()->objectName().isEmpty())
                name += QStringLiteral(" in ") + w->parentWidget()->objectName();
            ++found[name];
        }
}

// The widgets of the screen that show those shades, the whole content of its scrolling pages
// included and not only what is scrolled into view; empty when it shows none.
std::map<QString, int> widgetsInShades(QWidget* screen, const std::set<QRgb>& shades) {
    std::map<QString, int> found;
    addWidgetsInShades(screen, shades, found);
    for (QScrollArea* area : screen->findChildren<QScrollArea*>())
        if (area->isVisible() && area->widget()) addWidgetsInShades(area->widget(), shades, found);
    return found;
}

QString described(const std::map<QString, int>& found) {
    QStringList parts;
    for (const auto& [name, n] : found) parts << QStringLiteral("%1 (%2)").arg(name).arg(n);
    return parts.join(QStringLiteral(", "));
}

// The demonstration shop with its manager signed in, shown in the application window at the
// palette `from`.
class ThemeChange : public StoreFixture, public ::testing::WithParamInterface<std::pair<int, int>> {
  protected:
    void open(int from) {
        load(true);
        inside(*store).settings.themeIndex = from;
        inside(*store)._signIn(inside(*store).cashiers.front());
        ASSERT_TRUE(store->currentCashier->admin);
        ctx = std::make_unique<AppContext>(AppContext{*store, urls});
        app = std::make_unique<BirsaApp>(*ctx);
        app->resize(1100, 760);
        app->show();
        test::settle();
        ASSERT_EQ(app->home(), BirsaApp::Home::Shell);
        shell = qobject_cast<HomeShell*>(app->navigator()->home());
        ASSERT_TRUE(shell);
    }
    void TearDown() override {
        app.reset();
        applyTheme(buildTheme(appPalettes()[0]));
        qApp->setStyleSheet(QString());
    }

    FakeUrlLauncher urls;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<BirsaApp> app;
    HomeShell* shell = nullptr;
};

constexpr const char* kTabNames[] = {"dashboard", "sales", "stock", "customers", "more"};

// Every tab opened once and the settings pushed over them, then the colour changed: every screen
// shows the new colour, and none a shade of the old one.
TEST_P(ThemeChange, EveryOpenScreenTakesTheNewColour) {
    const auto [from, to] = GetParam();
    open(from);
    if (HasFatalFailure()) return;
    for (int i = 0; i < 5; ++i) {
        shell->selectTab(i);
        test::settle();
    }
    QWidget* settings = moreScreenFactory(MoreTarget::Settings)(*ctx);
    app->navigator()->push(settings);
    test::settle();
    const auto oldShades = brandShades(appPalettes()[from]);
    const auto newShades = brandShades(appPalettes()[to]);
    // Before the change the settings show the old colour: the check sees it.
    EXPECT_FALSE(widgetsInShades(settings, oldShades).empty());

    // Chosen on the settings' own picker, as the user does.
    auto* circle = settings->findChild<QAbstractButton*>(QStringLiteral("palette_%1").arg(to));
    ASSERT_TRUE(circle);
    circle->click();
    test::settle();
    EXPECT_EQ(inside(*store).settings.themeIndex, to);
    EXPECT_EQ(app->paletteIndex(), to);
    const auto stale = widgetsInShades(settings, oldShades);
    EXPECT_TRUE(stale.empty()) << "settings: " << described(stale).toStdString();
    EXPECT_FALSE(widgetsInShades(settings, newShades).empty()) << "settings";

    app->navigator()->pop();
    test::settle();
    for (int i = 0; i < 5; ++i) {
        shell->selectTab(i);
        test::settle();
        const auto left = widgetsInShades(shell->tabScreen(i), oldShades);
        EXPECT_TRUE(left.empty()) << kTabNames[i] << ": " << described(left).toStdString();
        EXPECT_FALSE(widgetsInShades(shell->tabScreen(i), newShades).empty()) << kTabNames[i];
    }
}

// Every screen the "more" list and the settings push, one over the other, then the colour
// changed: each screen, as it comes back on top, shows no shade of the old colour.
TEST_P(ThemeChange, EveryPushedScreenTakesTheNewColour) {
    const auto [from, to] = GetParam();
    open(from);
    if (HasFatalFailure()) return;
    std::vector<std::pair<QString, QWidget*>> pushed;
    for (int t = 0; t <= int(MoreTarget::Settings); ++t) {
        const MoreScreenFactory make = moreScreenFactory(MoreTarget(t));
        QWidget* screen = make ? make(*ctx) : nullptr;
        if (!screen) continue;  // the online store without its engine
        pushed.emplace_back(QStringLiteral("more entry %1").arg(t), screen);
    }
    pushed.emplace_back(QStringLiteral("printer settings"), new PrinterSettingsScreen(*ctx));
    for (const auto& [name, screen] : pushed) {
        app->navigator()->push(screen);
        test::settle();
    }
    store->setTheme(to);
    test::settle();
    const auto oldShades = brandShades(appPalettes()[from]);
    for (auto it = pushed.rbegin(); it != pushed.rend(); ++it) {
        ASSERT_EQ(app->navigator()->top(), it->second);
        const auto left = widgetsInShades(it->second, oldShades);
        EXPECT_TRUE(left.empty()) << it->first.toStdString() << ": " << described(left).toStdString();
        app->navigator()->pop();
        test::settle();
    }
}

// From the green to the violet palette and from the orange to the blue one: neither old colour is
// one that the screens draw for a meaning of their own (the blue palette's is the "upcoming" blue).
INSTANTIATE_TEST_SUITE_P(Palettes, ThemeChange, ::testing::Values(std::pair{2, 1}, std::pair{3, 0}));

}  // namespace
}  // namespace zv
