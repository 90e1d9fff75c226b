/*
 * Checks which kinds of store change make the counter's screens refresh. Each screen is opened
 * over the fixture shop and given to a shared helper with the kinds it should follow. The other
 * tests watch one invoice's screen and an open invoice list while the store changes under them.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class CounterFollowsStore : public test::FollowsStore {
  protected:
    // The body runs before the members are destroyed, so the sheet goes while its cart still
    // exists. Deleting is harmless if the sheet is already gone, as the QPointer is then null.
    ~CounterFollowsStore() override { delete sheet; }
    Cart cart;
    QPointer<CheckoutSheet> sheet;
};

TEST_F(CounterFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    expectFollowsOnly(open(new InvoicesScreen(f.ctx)), f.store, {"Invoice"});
    expectFollowsOnly(open(new PosScreen(f.ctx)), f.store,
                      {"Company", "Section", "ProductCategory", "Product", "Cashier"});

    const auto cable = f.store.products.back();
    cart = Cart({Line(cable->id, cable->name, 1, cable->price, cable->cost)});
    sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
    sheet->open();
    test::settle();
    // Products are missing from this list: the sheet works from the cart's lines.
    expectFollowsOnly(sheet, f.store, {"settings", "Party", "Wallet"});
}

// An invoice's screen follows the invoice and what it shows of others, not the other invoices.
TEST_F(CounterFollowsStore, AnInvoicesScreenFollowsItsInvoiceOnly) {
    const auto invoice = inside(f.store).invoices.front();
    auto* screen = open(new InvoiceDetailScreen(f.ctx, invoice));
    expectFollowsOnly(screen, f.store,
                      {"settings", "Product", "Party", "Cashier", "UsedBuy", "InstallmentPlan"},
                      {invoice.get()});
    // Committing the shown invoice must cause exactly one refresh, neither none nor two.
    const int before = storeRefreshes(screen);
    inside(f.store).commit(Changes{}.add(invoice));
    EXPECT_EQ(storeRefreshes(screen), before + 1);
}

TEST_F(CounterFollowsStore, ASaleShowsOnTheInvoicesLeftOpen) {
    auto* invoices = open(new InvoicesScreen(f.ctx));
    auto* model = invoices->model(0);
    ASSERT_TRUE(model);
    // Counted before the sale, since the shop already has invoices.
    const int before = model->rowCount();
    const auto cable = inside(f.store).products.back();
    std::vector<Line> lines{Line(cable->id, cable->name, 1, 100, cable->cost)};
    f.store.saveSale(lines, 100);
    EXPECT_EQ(model->rowCount(), before + 1);
}

}  // namespace
}  // namespace zv
