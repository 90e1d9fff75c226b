// What the other layers see of the store: views of the engine's own lists, const records that the
// operations take back, and the signed-in cashier as it stands. That they cannot change any of it
// is the compiler's to say (tests/compile).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "data/store_inside.h"
#include "support/store_fixture.h"

using namespace zv;

namespace {

class StoreViews : public StoreFixture {
  protected:
    std::shared_ptr<const Product> addProduct(const QString& name) {
        Product values;
        values.name = name;
        values.stock = 5;
        return store->saveProduct(nullptr, values);
    }
};

}  // namespace

TEST_F(StoreViews, ListsAreTheEnginesOwnInPlace) {
    setUpShop();
    const auto& view = store->products;  // taken before the operations: it follows them
    addProduct("أول");
    addProduct("تاني");
    const auto& list = inside(*store).products;
    ASSERT_EQ(view.size(), list.size());
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(view[i].get(), list[i].get()) << i;
    EXPECT_EQ(view.front().get(), list.front().get());
    EXPECT_EQ(view.back().get(), list.back().get());
    // The iterators walk it both ways and serve the standard algorithms.
    std::vector<const Product*> walked;
    for (const auto& p : view) walked.push_back(p.get());
    std::vector<const Product*> back;
    for (auto it = view.end(); it != view.begin();) back.push_back((*--it).get());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walked, back);
    EXPECT_EQ(std::distance(view.begin(), view.end()), std::ptrdiff_t(list.size()));
    const auto found = std::find_if(view.begin(), view.end(), [](const auto& p) { return p->name == "أول"; });
    ASSERT_NE(found, view.end());
    EXPECT_EQ(found - view.begin(), 1);  // new products go first
    EXPECT_EQ((*found).get(), list[1].get());
}

TEST_F(StoreViews, ARecordKeptFromAViewOutlivesItsRemoval) {
    setUpShop();
    addProduct("قديم");
    const auto kept = store->products.front();
    store->deleteProduct(kept);
    EXPECT_TRUE(store->products.empty());
    EXPECT_EQ(kept->name, "قديم");
}

TEST_F(StoreViews, OperationsChangeTheStoredRecordTheyAreGivenConst) {
    setUpShop();
    const std::shared_ptr<const Product> product = addProduct("شاحن");
    Product values = *product;  // an edit form's copy
    values.name = "شاحن سريع";
    const auto edited = store->saveProduct(product, values);
    EXPECT_EQ(edited.get(), product.get());  // the same record, changed in place
    EXPECT_EQ(store->products.front()->name, "شاحن سريع");

    Party customer;
    customer.name = "منى";
    const std::shared_ptr<const Party> party = store->saveParty(nullptr, customer, 0);
    store->setOpening(*party, 250);
    EXPECT_EQ(store->customers.front()->balance, 250);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["customers"][0]["balance"], 250);
}

TEST_F(StoreViews, TheSignedInCashierIsAlwaysTheCurrentOne) {
    setUpShop();
    const auto& who = store->currentCashier;  // taken once, read after each change
    ASSERT_TRUE(who);
    EXPECT_TRUE(who == store->cashiers.front());
    store->logout();
    EXPECT_FALSE(who);
    EXPECT_TRUE(who == nullptr);
    ASSERT_TRUE(store->login(store->cashiers.front(), "1234"));
    EXPECT_EQ(who->name, "المدير");
    EXPECT_TRUE(store->isAdmin());
}
