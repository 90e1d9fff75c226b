#include <gtest/gtest.h>

#include "data/app_store.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/color_picker.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

// A listener refreshes on what its test says it shows and on a change of everything; each refresh
// is counted on it.
TEST(StoreFollow, RefreshesOnWhatItShowsAndOnEverything) {
    test::CounterFixture f;
    test::fillEveryKind(f);
    QObject owner;
    int refreshed = 0;
    followStore(
        &owner, f.store, [](const StoreChange& c) { return c.touches<Product, Invoice>(); },
        [&] { ++refreshed; });
    test::expectFollowsOnly(&owner, f.store, {"Product", "Invoice"});
    EXPECT_EQ(refreshed, storeRefreshes(&owner));
    EXPECT_EQ(refreshed, 3);  // the two kinds and everything
}

TEST(StoreFollow, TheThemePickerFollowsTheSettingsOnly) {
    test::CounterFixture f;
    test::fillEveryKind(f);
    ThemeColorPicker picker(f.store);
    test::expectFollowsOnly(&picker, f.store, {"settings"});
    f.store.setTheme(2);
    EXPECT_EQ(picker.selectedIndex(), 2);
}

}  // namespace
}  // namespace zv
