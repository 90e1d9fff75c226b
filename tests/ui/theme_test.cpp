#include <gtest/gtest.h>

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

#include "ui/controls.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {
namespace {

TEST(Theme, BundledFontsAnswerToTheirFamilyName) {
    ASSERT_TRUE(registerFonts());
    const QFontInfo regular(appFont(14));
    EXPECT_EQ(regular.family(), QStringLiteral("IBM Plex Sans Arabic"));
    const QFontInfo bold(appFont(14, QFont::Bold));
    EXPECT_EQ(bold.family(), QStringLiteral("IBM Plex Sans Arabic"));
    EXPECT_EQ(bold.weight(), QFont::Bold);
}

TEST(Theme, PaletteIndexIsClamped) {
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
    EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#0e9f6e")));
    applyTheme(buildTheme(appPalettes()[0]));
}

TEST(Widgets, ProductBadgeShowsTheFirstWholeCharacter) {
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

}  // namespace
}  // namespace zv
