/*
 * Checks that the supplier screens refresh on the kinds of store change that affect supplier
 * accounts, and on no others. A second test follows one figure, the debt on the hub, through a
 * purchase and a payment while the screen stays open.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/suppliers/supplier_reports.h"
#include "screens/suppliers/suppliers_hub_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/bidi.h"
#include "ui/format.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

// The shared fixture under a suite name of its own.
class SuppliersFollowStore : public test::FollowsStore {
  protected:
};

TEST_F(SuppliersFollowStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    // The kinds shared by every screen here. The audit lists Cashier as well, because its
    // correction button depends on who is signed in.
    const std::set<std::string> accounts{"Party", "Invoice", "CashMove"};
    const std::vector<test::FollowCase> cases{
        {"hub", [this] { return new SuppliersHubScreen(f.ctx); }, accounts},
        {"openings", [this] { return new SupplierOpeningScreen(f.ctx); }, accounts},
        {"open invoices", [this] { return new SupplierOpenInvoicesScreen(f.ctx); }, accounts},
        {"remaining", [this] { return new SupplierRemainingReport(f.ctx); }, accounts},
        {"balances", [this] { return new SupplierBalancesReport(f.ctx); }, accounts},
        {"audit",
         [this] { return new SupplierAuditScreen(f.ctx); },
         {"Party", "Invoice", "CashMove", "Cashier"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

TEST_F(SuppliersFollowStore, TheDebtFollowsPurchasesAndPayments) {
    auto* hub = open(new SuppliersHubScreen(f.ctx));
    // The label is fetched once and read after each change, so the hub must update it in place.
    auto* debt = hub->findChild<QLabel*>("debt");
    ASSERT_TRUE(debt);
    const auto supplier = inside(f.store).suppliers.front();
    const auto cable = inside(f.store).products.back();
    // Ten units at 50 with nothing paid put 500 on the supplier's account.
    std::vector<Line> lines{Line(cable->id, cable->name, 10, 50, 50)};
    f.store.savePurchase(lines, supplier, 0);
    EXPECT_EQ(withoutBidiMarks(debt->text()), withoutBidiMarks(rtlText(money(f.store.suppliersDebt()))));
    // Later checks are relative to this amount, so they hold whatever the supplier owed before the
    // test.
    const double owed = f.store.suppliersDebt();
    f.store.addCash(QStringLiteral("deposit"), QString(), 1000);
    f.store.settle(*supplier, 200);
    EXPECT_EQ(f.store.suppliersDebt(), owed - 200);
    EXPECT_EQ(withoutBidiMarks(debt->text()), withoutBidiMarks(rtlText(money(owed - 200))));
}

}  // namespace
}  // namespace zv
