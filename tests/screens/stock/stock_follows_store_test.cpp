/*
 * Checks which store changes make the stock screens refresh, and that other changes leave them
 * alone. Most cases pair a way to build a screen with the kinds of record it should follow and
 * leave the comparison to the shared helpers. The movement screen is also tied to one single
 * product, so its refreshes are counted around specific commits. The last test looks at the
 * visible result instead of the count.
 */
#include <gtest/gtest.h>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/stock/catalog_screen.h"
#include "screens/stock/product_form_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/products_screen.h"
#include "screens/stock/purchase_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/store_follow.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

// Adds nothing to the shared fixture; a type of its own gives these tests their own suite name.
class StockFollowsStore : public test::FollowsStore {
  protected:
};

TEST_F(StockFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    const auto cable = inside(f.store).products.back();
    // The screens are given as functions, so building one is left to the helper. One of them holds
    // cable by reference, which is fine because the helper is called while cable is still in
    // scope.
    const std::vector<test::FollowCase> cases{
        {"products",
         [this] { return new ProductsScreen(f.ctx); },
         {"Company", "Section", "ProductCategory", "Product", "Cashier"}},
        {"catalogue",
         [this] { return new CatalogScreen(f.ctx); },
         {"Company", "Section", "ProductCategory", "Product"}},
        {"purchase", [this] { return new PurchaseScreen(f.ctx); }, {"Party", "Product"}},
        {"product form",
         [&] { return new ProductFormScreen(f.ctx, cable); },
         {"settings", "Company", "Section", "ProductCategory", "Device", "Cashier"}},
        {"new product form",
         [this] { return new ProductFormScreen(f.ctx, nullptr); },
         {"settings", "Company", "Section", "ProductCategory", "Device", "Cashier"}},
    };
    test::expectEachFollowsOnly(f, cases);

    // The picker's model is checked outside the table, so the trace puts its name into any failure
    // message.
    SCOPED_TRACE("picker");
    PickerModel picker(f.store);
    expectFollowsOnly(&picker, f.store, {"Product", "Cashier"});
}

// The movement of one product follows that product, its category and the invoices.
TEST_F(StockFollowsStore, AProductsMovementFollowsItsProductOnly) {
    const auto cable = inside(f.store).products.back();
    auto* screen = open(new ProductMovementScreen(f.ctx, cable));
    // Product isn't in the list of kinds. The cable itself is passed instead, so the screen is
    // tied to that one object.
    expectFollowsOnly(screen, f.store, {"ProductCategory", "Invoice"}, {cable.get()});
    // The checks above may already have caused refreshes, so only the difference from here on
    // counts: one commit, one refresh.
    const int before = storeRefreshes(screen);
    inside(f.store).commit(Changes{}.add(cable));
    EXPECT_EQ(storeRefreshes(screen), before + 1);

    // A product taken out of the list is looked at again, whichever it was.
    const int beforeDelete = storeRefreshes(screen);
    f.store.deleteProduct(inside(f.store).products.front());
    EXPECT_EQ(storeRefreshes(screen), beforeDelete + 1);
}

TEST_F(StockFollowsStore, ANewCompanyShowsOnTheCatalogueLeftOpen) {
    auto* catalogue = open(new CatalogScreen(f.ctx));
    const auto company = inside(f.store).addCompany(QStringLiteral("شاومي"));
    // Nothing here asks the catalogue to refresh or waits for it: the card named after the new
    // company's id must exist as soon as the company has been added.
    EXPECT_TRUE(catalogue->findChild<QWidget*>(QStringLiteral("company_") + company->id));
}

}  // namespace
}  // namespace zv
