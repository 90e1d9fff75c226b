#include <gtest/gtest.h>

#include <QImage>
#include <QPushButton>

#include "ui/chips.h"

namespace zv {
namespace {

// The colour in the middle of the chip's icon, or nothing when it shows none.
QColor dotOf(const QPushButton* chip) {
    if (chip->icon().isNull()) return {};
    return chip->icon().pixmap(20, 20).toImage().pixelColor(10, 10);
}

// Choices shown again and again keep each chip's dot as the latest choices say: a dot while not
// chosen, in its latest colour, and none while chosen.
TEST(ChoiceChips, DotsFollowTheChoicesEachTimeTheyAreShown) {
    QWidget host;
    QWidget* row = nullptr;
    chipRow(&host, &row);
    std::vector<QPushButton*> chips;
    QString picked;
    auto show = [&](const QColor& a, const QColor& b, const QString& chosen) {
        setChoiceChips(
            row, chips,
            {{QStringLiteral("a"), QStringLiteral("أ"), a}, {QStringLiteral("b"), QStringLiteral("ب"), b}},
            chosen, QStringLiteral("c_"), &host, [&](const QString& v) { picked = v; });
    };
    const QColor red(Qt::red), blue(Qt::blue), green(Qt::green);
    struct Step {
        QColor a, b;
        const char* chosen;
        QColor shownA, shownB;
    };
    const Step steps[] = {
        {red, blue, "a", {}, blue},      // the chosen one has no dot
        {red, blue, "a", {}, blue},      // shown again unchanged
        {green, blue, "b", green, {}},   // chosen moves, a's colour changes
        {green, QColor(), "a", {}, {}},  // b's dot taken away
        {green, red, "", green, red},    // nothing chosen: both dots
        {blue, red, "", blue, red},      // a dot shown changes its colour
    };
    for (const Step& s : steps) {
        show(s.a, s.b, QString::fromLatin1(s.chosen));
        ASSERT_EQ(chips.size(), 2u);
        EXPECT_EQ(dotOf(chips[0]), s.shownA) << s.chosen;
        EXPECT_EQ(dotOf(chips[1]), s.shownB) << s.chosen;
    }
    chips[1]->click();
    EXPECT_EQ(picked, QStringLiteral("b"));
}

}  // namespace
}  // namespace zv
