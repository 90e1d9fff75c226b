/*
 * Checks that the "more" and login screens refresh for changes to what they show and stay still
 * for the rest. The first test lists the record kinds each screen follows and leaves the checking
 * to a shared helper. The second changes the store through its public methods and reads the open
 * widgets straight afterwards, with no settling in between.
 */
#include <gtest/gtest.h>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/shell/login_screen.h"
#include "screens/shell/more_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class ShellFollowsStore : public test::FollowsStore {
  protected:
    ShellFollowsStore()
        : FollowsStore({&AppSettings::modDevices, &AppSettings::modRepairs, &AppSettings::modInstallments,
                        &AppSettings::modWallets}) {}
};

TEST_F(ShellFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    // Each case holds a function that builds the screen, not a finished one. Login shows the shop
    // name and the cashiers, hence its two kinds.
    const std::vector<test::FollowCase> cases{
        {"more",
         [this] { return new MoreScreen(f.ctx); },
         {"settings", "RepairTicket", "InstallmentPlan", "Wallet", "WalletTx", "OnlineOrder", "Device",
          "Cashier"}},
        {"login", [this] { return new LoginScreen(f.ctx); }, {"settings", "Cashier"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

TEST_F(ShellFollowsStore, WhatTheScreensShowIsNeverStale) {
    auto* more = open(new MoreScreen(f.ctx));
    auto* login = open(new LoginScreen(f.ctx));
    const auto ticket = inside(f.store).repairs.front();
    f.store.setRepairStatus(*ticket, RepairStatus::ready);
    EXPECT_EQ(more->card(MoreTarget::Repairs)->subtitle(),
              QStringLiteral("2 جهاز في الورشة • 1 جاهز للتسليم"));
    f.store.saveShopDetails(QStringLiteral("موبايلات النور"), QString(), QString(), QString());
    EXPECT_EQ(login->findChild<QLabel*>("shopName")->text(), QStringLiteral("موبايلات النور"));
    f.store.addCashier(QStringLiteral("هدى"), QStringLiteral("9999"), false);
    auto* cashiers = login->findChild<SegmentedButtons*>();
    ASSERT_TRUE(cashiers);
    // A new cashier goes to the end of the store's list, and the segments keep that order, so the
    // last one must be the new name.
    EXPECT_EQ(cashiers->segment(int(inside(f.store).cashiers.size()) - 1)->text(), QStringLiteral("هدى"));
}

}  // namespace
}  // namespace zv
