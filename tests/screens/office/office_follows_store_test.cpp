/*
 * Checks that the dashboard and the safe screen refresh on the kinds of record they show and on no
 * others, and that their figures agree with the store straight after a change. The first test
 * hands a table of screens and kinds to a shared helper. The second keeps both screens open on one
 * store, changes it, and compares their labels with sums asked of the store at that moment.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/office/dashboard_screen.h"
#include "screens/office/safe_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/format.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class OfficeFollowsStore : public test::FollowsStore {
  protected:
    static QString text(QWidget* w, const char* name) { return w->findChild<QLabel*>(name)->text(); }
};

TEST_F(OfficeFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    const std::vector<test::FollowCase> cases{
        {"dashboard",
         [this] { return new DashboardScreen(f.ctx, [](int) {}); },
         {"settings", "Product", "ProductCategory", "Party", "Invoice", "CashMove", "OnlineOrder",
          "Cashier"}},
        {"safe", [this] { return new SafeScreen(f.ctx); }, {"CashMove"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

TEST_F(OfficeFollowsStore, WhatTheScreensShowIsNeverStale) {
    auto* dashboard = open(new DashboardScreen(f.ctx, [](int) {}));
    auto* safe = open(new SafeScreen(f.ctx));
    f.store.addCash(QStringLiteral("deposit"), QStringLiteral("إيداع"), 250);
    EXPECT_EQ(text(safe, "balance"), money(f.store.cashBalance()));
    EXPECT_EQ(text(dashboard, "cashChip"), QStringLiteral("الخزنة ") + money(f.store.cashBalance()));
    // A sale, while the dashboard is hidden under the safe, counts there at once.
    const QString sales = text(dashboard, "todaySales");
    const auto cable = inside(f.store).products.back();
    std::vector<Line> lines{Line(cable->id, cable->name, 1, 100, cable->cost)};
    f.store.saveSale(lines, 100);
    // Guards the next check: if the sale had not moved today's total, a label that was never
    // refreshed would still equal the store's sum.
    EXPECT_NE(text(dashboard, "todaySales"), sales);
    EXPECT_EQ(text(dashboard, "todaySales"),
              money(f.store.salesSums(f.store.todayStart(), std::nullopt).sales));
}

}  // namespace
}  // namespace zv
