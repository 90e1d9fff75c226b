#include <gtest/gtest.h>

#include "app/birsa_app.h"
#include "data/app_store.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"

namespace zv {
namespace {

// The root looks at the settings (the palette, the setup) and the cashiers (the sign-in) only.
TEST(AppFollowsStore, TheRootFollowsTheSettingsAndTheCashiersOnly) {
    test::CounterFixture f;
    test::fillEveryKind(f);
    BirsaApp app(f.ctx);
    ASSERT_EQ(app.home(), BirsaApp::Home::Shell);
    test::expectFollowsOnly(&app, f.store, {"settings", "Cashier"});
    f.store.logout();
    EXPECT_EQ(app.home(), BirsaApp::Home::Login);
}

}  // namespace
}  // namespace zv
