#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <functional>

#include "support/theme_in_force.h"
#include "ui/card_list.h"
#include "ui/chips.h"
#include "ui/choices.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {
namespace {
using test::ThemeInForce;

// How close the picture comes to the colour: the smallest largest channel difference.
int nearest(const QImage& img, const QColor& c) {
    int best = 255;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            best = std::min(best, std::max({std::abs(p.red() - c.red()), std::abs(p.green() - c.green()),
                                            std::abs(p.blue() - c.blue())}));
        }
    return best;
}

// The colour at that opacity over the page, as the screen shows it.
QColor overPage(const QColor& c, int alpha) {
    const QColor& g = colors::background;
    const auto mix = [alpha](int v, int ground) { return (v * alpha + ground * (255 - alpha)) / 255; };
    return QColor(mix(c.red(), g.red()), mix(c.green(), g.green()), mix(c.blue(), g.blue()));
}

struct Kind {
    const char* name;
    std::function<QWidget*(QWidget*)> make;
    // What of the palette the widget shows: its primary, or a shade derived from it.
    std::function<QColor(const AppPalette&)> shows;
};

QColor primaryOf(const AppPalette& p) {
    return p.primary;
}

QPushButton* checked(QPushButton* b) {
    b->setCheckable(true);
    b->setChecked(true);
    return b;
}

// An empty frame of the role's look.
QFrame* frameOf(const char* role, QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setFixedSize(120, 60);
    setRole(f, role);
    return f;
}

// One of each kind of kit widget drawn in the brand colour, made once under one theme.
const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all{
        {"top bar", [](QWidget* p) { return new TopBar(QStringLiteral("المخزن"), TopBar::Back::none, p); },
         primaryOf},
        {"filter chip",
         [](QWidget* p) {
             QPushButton* chip = makeChip(p);
             chip->setText(QStringLiteral("سامسونج"));
             return checked(chip);
         },
         primaryOf},
        {"choice chips",
         [](QWidget* p) {
             auto* chips = new ChoiceChips(p);
             chips->addChoice(QStringLiteral("a"), QStringLiteral("محل عام"));
             return chips;
         },
         [](const AppPalette& p) { return buildTheme(p).scheme.primaryContainer; }},
        {"segments",
         [](QWidget* p) {
             auto* s = new SegmentedButtons(p);
             s->setSegments({{QStringLiteral("نقدي"), std::nullopt}, {QStringLiteral("آجل"), std::nullopt}});
             s->setSelected(0);
             return s;
         },
         [](const AppPalette& p) { return buildTheme(p).scheme.primaryContainer; }},
        {"switch",
         [](QWidget* p) {
             auto* t = new ToggleSwitch(p);
             t->setChecked(true);
             return t;
         },
         primaryOf},
        {"stat card",
         [](QWidget* p) {
             return new StatCard(QStringLiteral("عدد الأصناف"), QStringLiteral("12"), Icon::Grid,
                                 Tint::brand(), {}, p);
         },
         primaryOf},
        {"pill", [](QWidget* p) { return new Pill(QStringLiteral("في الطريق"), Tint::brand(), p); },
         [](const AppPalette& p) { return overPage(p.primary, 30); }},
        {"floating button",
         [](QWidget* p) {
             return new FloatingButton(Icon::Add, QStringLiteral("إضافة منتج"), Tint::brand(), p);
         },
         primaryOf},
        {"link card",
         [](QWidget* p) {
             return new LinkCard(Icon::Search, Tint::brand(), QStringLiteral("اختار صنف"), {}, p);
         },
         primaryOf},
        {"brand label",
         [](QWidget* p) {
             auto* l = new QLabel(QStringLiteral("الكفيل"), p);
             l->setFont(appFont(20, QFont::Black));
             setTone(l, "brand");
             return l;
         },
         primaryOf},
        {"button with a brand icon",
         [](QWidget* p) {
             auto* b = new QPushButton(brandIcon(Icon::Print), QStringLiteral("طباعة"), p);
             b->setProperty("variant", QStringLiteral("outlined"));
             return b;
         },
         primaryOf},
        {"open tab",
         [](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("مبيعات"), p);
             b->setProperty("variant", QStringLiteral("text"));
             setRole(b, "tab");
             return checked(b);
         },
         primaryOf},
        {"solid button",
         [](QWidget* p) {
             auto* b = new QPushButton(QStringLiteral("عملية جديدة"), p);
             setRole(b, "solid");
             return b;
         },
         primaryOf},
        {"brand outline", [](QWidget* p) { return frameOf("brandOutline", p); }, primaryOf},
        {"brand box", [](QWidget* p) { return frameOf("brandBox", p); },
         [](const AppPalette& p) { return overPage(p.primary, 20); }},
    };
    return all;
}

// Every kind made under the green palette, then the violet one put in force: each shows the new
// colour and nothing of the old, though none of them was made again or told of the change.
TEST(KitColours, EveryKindTakesTheNewBrandColourWithoutBeingRebuilt) {
    ThemeInForce theme;
    const AppPalette& from = appPalettes()[2];
    const AppPalette& to = appPalettes()[1];
    applyTheme(buildTheme(from));
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    page.setProperty("page", true);
    page.resize(480, 1100);
    auto* col = new QVBoxLayout(&page);
    std::vector<QWidget*> made;
    for (const Kind& k : kinds()) {
        QWidget* w = k.make(&page);
        // The floating button keeps to its parent's corner: give it a parent of its own in the column.
        if (!qobject_cast<FloatingButton*>(w)) col->addWidget(w);
        made.push_back(w);
    }
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // Each cut out of the page's picture, on the ground it shows on.
    const auto picture = [&page](QWidget* w) {
        return page.grab(w->geometry()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (std::size_t i = 0; i < made.size(); ++i)
        EXPECT_LE(nearest(picture(made[i]), kinds()[i].shows(from)), 3) << kinds()[i].name << " before";

    applyTheme(buildTheme(to));
    QApplication::processEvents();
    for (std::size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(kinds()[i].name);
        const QImage img = picture(made[i]);
        // Shown within 3 of a channel; a light tint of the old colour is only a little further.
        EXPECT_LE(nearest(img, kinds()[i].shows(to)), 3);
        EXPECT_GT(nearest(img, kinds()[i].shows(from)), 3);
        EXPECT_GT(nearest(img, from.primary), 12);
    }
    applyTheme(buildTheme(appPalettes()[0]));
}

// A widget given its look after it was shown takes it at once, and gives it back when the role goes.
TEST(KitColours, ARoleSetOnAShownWidgetHoldsAtOnce) {
    ThemeInForce theme;
    QFrame frame;
    frame.resize(120, 60);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QColor primary = BrandContext::primary();
    const auto picture = [&] { return frame.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    EXPECT_GT(nearest(picture(), primary), 12);
    setRole(&frame, "brandOutline");
    EXPECT_LE(nearest(picture(), primary), 3);
    setRole(&frame, nullptr);
    EXPECT_GT(nearest(picture(), primary), 12);
}

}  // namespace
}  // namespace zv
