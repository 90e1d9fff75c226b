/*
 * Checks that device, repair and installment screens refresh when the store reports a change to
 * something they show, and stay still for other changes. The list screens are tested by kind of
 * record; the detail screens must also tell their own record from others of the same kind.
 * Refreshes are counted around commits rather than judged by what is drawn. A final test follows a
 * real status change through to the text of an open list.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/devices/contract_screen.h"
#include "screens/devices/devices_screen.h"
#include "screens/devices/installments_screen.h"
#include "screens/devices/new_repair_screen.h"
#include "screens/devices/plan_detail_screen.h"
#include "screens/devices/repair_detail_screen.h"
#include "screens/devices/repairs_screen.h"
#include "screens/devices/used_buy_form.h"
#include "screens/devices/used_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class DevicesFollowStore : public test::FollowsStore {
  protected:
    DevicesFollowStore()
        : FollowsStore({&AppSettings::modDevices, &AppSettings::modRepairs, &AppSettings::modInstallments}) {}
};

TEST_F(DevicesFollowStore, EachListRefreshesOnTheKindsItShowsOnly) {
    // Each case pairs a screen with the kinds that must refresh it; a kind left out is one it must
    // ignore. The screens are made by lambdas, so each is built when its turn comes. The used buy
    // form gets an empty callback because nothing is submitted here.
    const std::vector<test::FollowCase> cases{
        {"repairs", [this] { return new RepairsScreen(f.ctx); }, {"RepairTicket"}},
        {"new repair", [this] { return new NewRepairScreen(f.ctx); }, {"Party", "RepairTicket"}},
        {"used buys", [this] { return new UsedBuysScreen(f.ctx); }, {"UsedBuy", "Product"}},
        {"used buy form",
         [this] { return new UsedBuyForm(f.store, false, QString(), QString(), [](UsedDraft) {}); },
         {"Product"}},
        {"installments", [this] { return new InstallmentsScreen(f.ctx); }, {"InstallmentPlan", "Party"}},
        {"devices", [this] { return new DevicesScreen(f.ctx); }, {"Device", "Product"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

// A screen of one record follows that record and what it shows of others, not the other records
// of its kind.
TEST_F(DevicesFollowStore, EachRecordsScreenFollowsItsRecordOnly) {
    struct Case {
        const char* screen;
        std::function<QWidget*()> make;
        // A change naming just the screen's own record, committed once the wider check is done.
        Changes own;
        // The record's address, which lets the helper tell it from other records of the same kind.
        const void* record;
        std::set<std::string> shown;
    };
    // These pointers are captured by reference in the cases below, so they have to live as long as
    // the loop that builds the screens.
    const auto plan = inside(f.store).plans.front();
    const auto ticket = inside(f.store).repairs.front();
    const auto device = inside(f.store).devices.front();
    const auto buy = inside(f.store).usedBuys.front();
    const Case cases[] = {
        {"plan",
         [&] { return new PlanDetailScreen(f.ctx, plan); },
         Changes{}.add(plan),
         plan.get(),
         {"Party", "Invoice"}},
        {"contract",
         [&] { return new ContractScreen(f.ctx, plan); },
         Changes{}.add(plan),
         plan.get(),
         {"settings", "Party", "Invoice"}},
        {"repair",
         [&] { return new RepairDetailScreen(f.ctx, ticket); },
         Changes{}.add(ticket),
         ticket.get(),
         {"settings", "Cashier"}},
        {"device",
         [&] { return new DeviceDetailScreen(f.ctx, device); },
         Changes{}.add(device),
         device.get(),
         {"settings", "Product", "Party", "Invoice", "Cashier"}},
        {"used buy",
         [&] { return new UsedBuyDetailScreen(f.ctx, buy); },
         Changes{}.add(buy),
         buy.get(),
         {"Product", "Invoice", "Device"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        QWidget* screen = open(c.make());
        expectFollowsOnly(screen, f.store, c.shown, {c.record});
        // Read after the helper has run, because its own changes may already have refreshed the
        // screen.
        const int before = storeRefreshes(screen);
        inside(f.store).commit(c.own);
        // Exactly one more: a screen that listened twice for its record would refresh twice and
        // fail.
        EXPECT_EQ(storeRefreshes(screen), before + 1);
    }
}

TEST_F(DevicesFollowStore, ATicketMadeReadyShowsOnTheListLeftOpen) {
    auto* list = open(new RepairsScreen(f.ctx));
    // The chip's object name is built from the status value, so the name follows if that value
    // changes.
    auto* ready = list->findChild<QAbstractButton*>(QStringLiteral("chip_") + RepairStatus::ready);
    ASSERT_TRUE(ready);
    const QString before = ready->text();
    f.store.setRepairStatus(*f.store.repairs.front(), RepairStatus::ready);
    // This is the same button found before the change, so the list must relabel its chips in
    // place; replacing them would leave the pointer dangling.
    EXPECT_NE(ready->text(), before);
    EXPECT_EQ(ready->text(), RepairStatus::label(RepairStatus::ready) + QStringLiteral(" (1)"));
}

}  // namespace
}  // namespace zv
