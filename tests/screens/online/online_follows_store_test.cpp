/*
 * Opens the two online screens on one shared fixture and checks that they follow the store without
 * being reopened. One test pairs each screen with the record kinds that must refresh it and hands
 * the pairs to a shared checker; the other changes the store under both open screens and looks at
 * their widgets.
 */
#include <gtest/gtest.h>

#include <QStackedWidget>

#include "data/app_store.h"
#include "screens/online/customer_shop_screen.h"
#include "screens/online/tovrix_fixture.h"
#include "screens/online/tovrix_products_screen.h"
#include "support/store_touch.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

class OnlineFollowsStore : public ::testing::Test, public test::TovrixFixture {
  protected:
    // Base classes are built first, so the fixture's store and sync already exist when this body
    // fills the store.
    OnlineFollowsStore() { test::fillEveryKind(f); }
};

TEST_F(OnlineFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    const std::vector<test::FollowCase> cases{
        {"customer shop",
         [this] { return new CustomerShopScreen(f.ctx); },
         {"settings", "Company", "Section", "ProductCategory", "Product"}},
        {"linked products",
         [this] { return new TovrixProductsScreen(f.ctx, *sync); },
         {"Company", "ProductCategory", "Product"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

TEST_F(OnlineFollowsStore, TheShopClosesAndItsProductsFollowAtOnce) {
    auto* shop = open(new CustomerShopScreen(f.ctx));
    auto* products = open(new TovrixProductsScreen(f.ctx, *sync));
    auto* pages = shop->findChild<QStackedWidget*>();
    f.store.setStoreOpen(false);
    EXPECT_EQ(pages->currentWidget()->objectName(), "closedPage");
    f.store.setStoreOpen(true);
    EXPECT_EQ(pages->currentWidget()->objectName(), "openPage");

    const auto headset = f.product(QStringLiteral("سماعة"), 300, 4);
    bool listed = false;
    // Looks for the very product object just added, not one with an equal name.
    for (const auto& p : products->model()->shown()) listed = listed || p == headset;
    EXPECT_TRUE(listed);
}

}  // namespace
}  // namespace zv
