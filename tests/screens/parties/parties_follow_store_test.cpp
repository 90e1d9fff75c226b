/*
 * Checks that open customer and supplier screens refresh when the store changes something they
 * show, and not for other changes. The first two tests name the kinds of records a screen follows
 * and count its refreshes; the last one saves a sale on credit while both screens are open and
 * compares their labels with the store.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/parties/parties_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/bidi.h"
#include "ui/format.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class PartiesFollowStore : public test::FollowsStore {
  protected:
    // Direction marks are removed so that only the visible text is compared. The label must exist.
    static QString text(QWidget* w, const char* name) {
        return withoutBidiMarks(w->findChild<QLabel*>(name)->text());
    }
};

TEST_F(PartiesFollowStore, TheListsFollowThePartiesAndTheirAccounts) {
    for (const bool suppliers : {false, true}) {
        // Names the case in a failure message, since both kinds run through the same lines.
        SCOPED_TRACE(suppliers ? "suppliers" : "customers");
        expectFollowsOnly(open(new PartiesScreen(f.ctx, suppliers, true)), f.store,
                          {"Party", "Invoice", "CashMove"});
    }
}

// A party's own screen follows the party and its statement, not the other parties.
TEST_F(PartiesFollowStore, APartysScreenFollowsItsPartyOnly) {
    const auto mona = inside(f.store).customers.front();
    f.customer(QStringLiteral("هالة"));
    auto* screen = open(new PartyDetailScreen(f.ctx, mona));
    expectFollowsOnly(screen, f.store, {"Invoice", "CashMove"}, {mona.get()});
    // The count is taken just before the commit, so the check is for exactly one refresh per
    // change to the party.
    const int before = storeRefreshes(screen);
    inside(f.store).commit(Changes{}.add(mona));
    EXPECT_EQ(storeRefreshes(screen), before + 1);
}

TEST_F(PartiesFollowStore, ACreditSaleShowsOnTheListAndTheParty) {
    const auto mona = inside(f.store).customers.front();
    auto* list = open(new PartiesScreen(f.ctx, false, true));
    auto* detail = open(new PartyDetailScreen(f.ctx, mona));
    const auto cable = inside(f.store).products.back();
    std::vector<Line> lines{Line(cable->id, cable->name, 2, 100, cable->cost)};
    SaleOptions credit;
    credit.customer = mona;
    f.store.saveSale(lines, 0, credit);
    EXPECT_EQ(text(list, "total"), withoutBidiMarks(money(f.store.customersDebt())));
    EXPECT_EQ(text(detail, "balance"), withoutBidiMarks(rtlText(money(mona->balance))));
    // Guards the comparisons above: had the sale left no debt, the labels could match on zero
    // without any refresh.
    EXPECT_GT(mona->balance, 0);
}

}  // namespace
}  // namespace zv
