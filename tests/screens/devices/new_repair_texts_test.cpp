// How the intake form draws its texts: the label of the left-to-right IMEI field, and the
// suggestions under the device field.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFontInfo>
#include <QImage>
#include <QTest>

#include "data/app_store.h"
#include "screens/devices/new_repair_screen.h"
#include "support/counter_fixture.h"
#include "ui/text_field.h"
#include "ui/theme.h"

namespace zv {
namespace {

class NewRepairTextsTest : public ::testing::Test {
  protected:
    NewRepairTextsTest() {
        f.nav->setLayoutDirection(Qt::RightToLeft);
        f.nav->setHome(new QWidget);
        screen = new NewRepairScreen(f.ctx);
        f.nav->push(screen);
        test::settle();
    }
    test::CounterFixture f;
    NewRepairScreen* screen = nullptr;
};

// Where a field draws its label and icon: the middle of its ink, away from the frame.
double inkMiddle(QWidget* field) {
    QImage image(field->size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    field->render(&image);
    double sum = 0;
    int count = 0;
    for (int y = 6; y < image.height() - 6; ++y)
        for (int x = 6; x < image.width() - 6; ++x)
            if (qGray(image.pixel(x, y)) < 200) {
                sum += x;
                ++count;
            }
    return count ? sum / count : -1;
}

TEST_F(NewRepairTextsTest, TheImeiLabelSitsAtTheFormsStartEdgeWhileTheDigitsRunLeftToRight) {
    auto* imei = screen->findChild<TextField*>("imei");
    ASSERT_NE(imei, nullptr);
    EXPECT_EQ(imei->layoutDirection(), Qt::LeftToRight);  // the digits as typed
    // The label "IMEI (اختياري)" and the icon sit at the right, as the other fields' do.
    for (const char* name : {"imei", "device"}) {
        auto* field = screen->findChild<TextField*>(name);
        EXPECT_GT(inkMiddle(field), field->width() * 0.6) << name;
    }
    // Typed digits start at the left, clear of the icon now on the right.
    EXPECT_EQ(imei->textMargins().left(), 0);
    EXPECT_GT(imei->textMargins().right(), 0);
}

TEST_F(NewRepairTextsTest, DeviceSuggestionsUseTheApplicationsFont) {
    // The application's look, put back afterwards for the tests that run after this one.
    const QString sheet = qApp->styleSheet();
    const QFont font = QApplication::font();
    applyTheme(buildTheme(appPalettes()[0]));
    f.product(QStringLiteral("Galaxy جالاكسي"), 9000, 0, true);
    auto* device = screen->findChild<TextField*>("device");
    device->setFocus();
    QTest::keyClicks(device, QStringLiteral("Gal"));
    test::settle();
    auto* completer = device->completer() ? device->completer() : screen->findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    QAbstractItemView* popup = completer->popup();
    ASSERT_TRUE(popup->isVisible());
    const QFontInfo shown(popup->font());
    EXPECT_EQ(shown.family(), QFontInfo(appFont(14)).family());
    EXPECT_EQ(shown.pixelSize(), 14);
    // Each row has room for the letters with the dots under them.
    const QRect row = popup->visualRect(popup->model()->index(0, 0));
    EXPECT_GE(row.height(), QFontMetrics(appFont(14)).height());
    popup->hide();
    qApp->setStyleSheet(sheet);
    QApplication::setFont(font);
}

}  // namespace
}  // namespace zv
