/*
 * Drives the theme colour picker from both ends: a test commits an index to the store and reads
 * which circle is selected, or clicks a circle and reads what reached the store. The setting in
 * memory is checked right after the click, while the saved document is compared after settle(),
 * once the write has gone through.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include "data/store_inside.h"
#include "support/store_fixture.h"
#include "ui/color_picker.h"
#include "ui/theme.h"

namespace zv {
namespace {

class ColorPickerTest : public StoreFixture {
  protected:
    ColorPickerTest() { setUpShop(); }
    QAbstractButton* circle(ThemeColorPicker& picker, int i) {
        return picker.findChild<QAbstractButton*>(QStringLiteral("palette_%1").arg(i));
    }
    // Sets the index behind the picker's back, so that values with no circle, such as 5 or -1, can
    // be stored too.
    void keep(int index) {
        inside(*store).settings.themeIndex = index;
        inside(*store).commit();
        ASSERT_TRUE(settle());
    }
};

TEST_F(ColorPickerTest, TheStoredIndexAsItStandsIsTheSelection) {
    // One picker lives through the whole loop, so each case also shows that it follows a commit
    // without being built again.
    ThemeColorPicker picker(*store);
    // Out of range selects no circle, although the theme reads it clamped.
    const std::pair<int, int> cases[] = {{0, 0}, {3, 3}, {2, 2}, {5, -1}, {-1, -1}, {4, -1}};
    for (auto [stored, shown] : cases) {
        keep(stored);
        EXPECT_EQ(picker.selectedIndex(), shown) << stored;
    }
    ASSERT_EQ(picker.findChildren<QAbstractButton*>().size(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(circle(picker, i)->toolTip(), appPalettes()[size_t(i)].name);

    // From an index out of range, a tap stores a valid one.
    QTest::mouseClick(circle(picker, 1), Qt::LeftButton);
    EXPECT_EQ(inside(*store).settings.themeIndex, 1);
    EXPECT_EQ(picker.selectedIndex(), 1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["settings"]["themeIndex"], 1);
}

TEST_F(ColorPickerTest, TappingTheSelectedCircleCommitsAgainAndChangesNothing) {
    keep(2);
    ThemeColorPicker picker(*store);
    const QString before = savedText();
    // Taken after keep() has settled, so a higher count later comes from the click.
    const int writes = prefs.writeCount();
    QSignalSpy told(store.get(), &AppStore::changed);
    QTest::mouseClick(circle(picker, 2), Qt::LeftButton);
    EXPECT_EQ(told.count(), 1);
    ASSERT_TRUE(settle());
    EXPECT_GT(prefs.writeCount(), writes);  // the document is written again
    EXPECT_EQ(savedText(), before);
    EXPECT_EQ(inside(*store).settings.themeIndex, 2);
    EXPECT_EQ(picker.selectedIndex(), 2);
}

}  // namespace
}  // namespace zv
