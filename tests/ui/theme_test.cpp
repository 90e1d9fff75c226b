/*
 * Checks the look of the interface mostly on real output: fonts are resolved and laid out, widgets
 * are shown under an applied theme, and their pixels are read back. The widget tests share one
 * path: build a card, show it, wait until it is exposed, then cut each child out of a picture of
 * the card with shownOnCard() and measure the colours. The theme belongs to the whole application,
 * so tests that apply one affect what later widgets look like. The remaining tests check plain
 * values, such as the clamped palette index, the gradient's ends and a badge's letter.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGlyphRun>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRawFont>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include "support/theme_in_force.h"
#include "ui/choices.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {
namespace {
using test::ThemeInForce;

TEST(Theme, BundledFontsAnswerToTheirFamilyName) {
    ASSERT_TRUE(registerFonts());
    // QFontInfo describes the font that was actually matched, while QFont would only repeat the
    // family asked for. A silent fallback to another font therefore fails here.
    const QFontInfo regular(appFont(14));
    EXPECT_EQ(regular.family(), QStringLiteral("IBM Plex Sans Arabic"));
    const QFontInfo bold(appFont(14, QFont::Bold));
    EXPECT_EQ(bold.family(), QStringLiteral("IBM Plex Sans Arabic"));
    EXPECT_EQ(bold.weight(), QFont::Bold);
}

// The emoji of the texts ("✅", the warranty banner's "🛡️") come from the colour emoji font,
// not as the empty box of a font that lacks them.
TEST(Theme, EmojiOfTheTextsAreDrawnFromTheEmojiFont) {
    ASSERT_TRUE(registerFonts());
    for (const QString& text : {QStringLiteral("تم ✅"), QStringLiteral("🛡️ ضمان")}) {
        SCOPED_TRACE(text.toStdString());
        QTextLayout layout(text, appFont(28));
        // Glyph runs exist only once a line has been laid out between beginLayout() and
        // endLayout(). Each run uses a single font, so the emoji comes out in a run apart from the
        // Arabic letters.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        bool emoji = false;
        for (const QGlyphRun& run : layout.glyphRuns())
            if (run.rawFont().familyName() == kEmojiFamily) {
                emoji = true;
                for (quint32 glyph : run.glyphIndexes()) EXPECT_NE(glyph, 0u);  // 0: the font's box
            }
        EXPECT_TRUE(emoji);
    }
    // And drawn in its colours: black text on white is grey at most.
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(appFont(28));
    p.setPen(Qt::black);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("✅"));
    p.end();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)).hsvSaturation() > 120) ++coloured;
    // Black, white and the greys between them have saturation 0, so antialiased edges don't count.
    // The picture has 7200 pixels, and more than 40 of them must be strongly coloured.
    EXPECT_GT(coloured, 40);
}

TEST(Theme, PaletteIndexIsClamped) {
    // Indexes 0 to 3 are kept; -2 becomes 0, while 5 and 7 become 3.
    const std::pair<int, int> cases[] = {{-2, 0}, {0, 0}, {2, 2}, {3, 3}, {5, 3}, {7, 3}};
    for (auto [stored, used] : cases) EXPECT_EQ(clampThemeIndex(stored), used) << stored;
}

TEST(Theme, BrandGradientRunsFromTopRightToBottomLeft) {
    applyTheme(buildTheme(appPalettes()[2]));
    EXPECT_EQ(BrandContext::primary(), QColor(0xFF0E9F6Eu));
    const QRectF r(0, 0, 200, 100);
    const QLinearGradient g = BrandContext::brandGradient(r);
    EXPECT_EQ(g.start(), r.topRight());
    EXPECT_EQ(g.finalStop(), r.bottomLeft());
    ASSERT_EQ(g.stops().size(), 2);
    EXPECT_EQ(g.stops().first().second, QColor(0xFF0E9F6Eu));
    EXPECT_EQ(g.stops().last().second, QColor(0xFF14B8A6u));
    // The search is case-sensitive, so the sheet has to write the colour in lowercase hex.
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#0e9f6e")));
    // Puts the first palette back, since the applied theme outlives this test.
    applyTheme(buildTheme(appPalettes()[0]));
}

TEST(Widgets, ProductBadgeShowsTheFirstWholeCharacter) {
    // A character here is what a reader sees as one: "e" with a combining accent is two code
    // points, and the thumb with its skin tone is two code points in four UTF-16 units. Taking the
    // first QChar would cut both. An empty name gives an empty letter.
    const std::pair<QString, QString> cases[] = {
        {QString(), QString()},
        {QStringLiteral("سامسونج"), QStringLiteral("س")},
        {QStringLiteral("e\u0301clair"), QStringLiteral("e\u0301")},
        {QStringLiteral("👍🏽 جراب"), QStringLiteral("👍🏽")},
        {QStringLiteral("ملحقات"), QStringLiteral("م")},
    };
    for (const auto& [name, letter] : cases)
        EXPECT_EQ(ProductBadge::firstGrapheme(name), letter) << name.toStdString();
}

TEST(Widgets, ChoiceChipsKeepExactlyOneChosen) {
    ChoiceChips chips;
    chips.addChoice("general", QStringLiteral("محل عام"));
    chips.addChoice("phones", QStringLiteral("موبايلات"));
    // Attached after the chips are added, so only the clicks are counted: two clicks on the same
    // chip must give one signal. The first chip added is already chosen without a click.
    QSignalSpy spy(&chips, &ChoiceChips::chosen);
    EXPECT_EQ(chips.value(), QStringLiteral("general"));
    auto* phones = chips.findChild<QAbstractButton*>("chip_phones");
    QTest::mouseClick(phones, Qt::LeftButton);
    QTest::mouseClick(phones, Qt::LeftButton);  // the chosen chip stays chosen
    EXPECT_EQ(chips.value(), QStringLiteral("phones"));
    EXPECT_TRUE(phones->isChecked());
    EXPECT_FALSE(chips.findChild<QAbstractButton*>("chip_general")->isChecked());
    EXPECT_EQ(spy.count(), 1);
}

// The widget as it shows on its parent (a white card), cut out of the parent's picture.
QImage shownOnCard(QWidget* card, QWidget* w) {
    // The geometry is in the parent's coordinates, so the widget must be a direct child of the
    // card and already laid out. Grabbing the card rather than the widget keeps the white
    // background behind transparent parts.
    return card->grab().toImage().copy(w->geometry());
}

// How far the darkest pixel of the picture is from white, 0 (all white) to 255.
int darkest(const QImage& img) {
    // A pixel of grey 185 gives 70, the least that the checks on empty indicators accept.
    int most = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) most = std::max(most, 255 - qGray(img.pixel(x, y)));
    return most;
}

// Each channel may differ by up to 7, so slight blending still counts as the colour. One matching
// pixel is enough.
bool holds(const QImage& img, const QColor& c) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor p = img.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) < 8 && std::abs(p.green() - c.green()) < 8 &&
                std::abs(p.blue() - c.blue()) < 8)
                return true;
        }
    return false;
}

TEST(Theme, CheckBoxesAndRadioButtonsShowTheirStateOnACard) {
    // Declared before the card, so it is destroyed after it and the widgets never outlive it.
    ThemeInForce theme;
    QFrame card;
    card.setProperty("card", true);
    card.setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(&card);
    // No labels: what shows is the indicator alone.
    auto* box = new QCheckBox(&card);
    auto* ticked = new QCheckBox(&card);
    ticked->setChecked(true);
    auto* radio = new QRadioButton(&card);
    auto* chosen = new QRadioButton(&card);
    // Radio buttons under one parent exclude each other by default; this takes the checked one out
    // of that group, so the two states stand side by side independently.
    chosen->setAutoExclusive(false);
    chosen->setChecked(true);
    for (QWidget* w : {static_cast<QWidget*>(box), static_cast<QWidget*>(ticked),
                       static_cast<QWidget*>(radio), static_cast<QWidget*>(chosen)})
        row->addWidget(w);
    card.resize(400, 60);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const QColor primary = BrandContext::primary();
    // An empty box or circle keeps an outline a reader can see.
    EXPECT_GE(darkest(shownOnCard(&card, box)), 70);
    EXPECT_GE(darkest(shownOnCard(&card, radio)), 70);
    EXPECT_FALSE(holds(shownOnCard(&card, box), primary));
    EXPECT_FALSE(holds(shownOnCard(&card, radio), primary));
    EXPECT_TRUE(holds(shownOnCard(&card, ticked), primary));
    EXPECT_TRUE(holds(shownOnCard(&card, chosen), primary));
}

TEST(Theme, AnOutlinedButtonThatIsCheckedIsFilled) {
    ThemeInForce theme;
    QFrame card;
    card.setProperty("card", true);
    auto* row = new QHBoxLayout(&card);
    auto* on = new QPushButton(QStringLiteral("بيتصلح"), &card);
    auto* off = new QPushButton(QStringLiteral("بيتصلح"), &card);
    for (QPushButton* b : {on, off}) {
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setCheckable(true);
        row->addWidget(b);
    }
    // Both buttons are otherwise alike, label included, so a difference in fill can come only from
    // the checked state.
    on->setChecked(true);
    card.resize(400, 80);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // Above the label, inside the outline.
    const auto fill = [&](QPushButton* b) {
        const QImage img = shownOnCard(&card, b);
        return img.pixelColor(img.width() / 2, 6);
    };
    // The sampled point lies in a flat area, so the colour is compared exactly, without the
    // tolerance of holds().
    EXPECT_EQ(fill(on), BrandContext::primary());
    EXPECT_EQ(fill(off), QColor(Qt::white));
}

TEST(Theme, AButtonInItsOwnColourStillLooksDisabled) {
    ThemeInForce theme;
    QFrame card;
    card.setProperty("card", true);
    auto* row = new QHBoxLayout(&card);
    const QColor orange(0xF7, 0x93, 0x1E);
    auto* on = new QPushButton(QStringLiteral("تسجيل"), &card);
    auto* off = new QPushButton(QStringLiteral("تسجيل"), &card);
    for (QPushButton* b : {on, off}) {
        // In Qt a widget's own sheet wins over the application's where they conflict. A plain
        // orange background would thus also cover the disabled state, and the button would look
        // clickable when it isn't.
        b->setStyleSheet(filledButtonSheet(orange));
        row->addWidget(b);
    }
    off->setEnabled(false);
    card.resize(400, 80);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    const auto fill = [&](QPushButton* b) {
        const QImage img = shownOnCard(&card, b);
        return img.pixelColor(img.width() / 2, 6);
    };
    EXPECT_EQ(fill(on), orange);
    EXPECT_EQ(fill(off), colors::border);  // the theme's disabled fill
}

}  // namespace
}  // namespace zv
