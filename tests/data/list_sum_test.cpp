// The exact sum gives the once-rounded sum whatever the order and takes terms out without a trace;
// the cash box's balance and the stock's value kept with it follow every change of their lists,
// whatever the commits named.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "data/list_sum.h"
#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

// Results are compared with exact equality, so a sum one bit away fails. Doubles near 1e16 are 2
// apart, so a running sum of {1e16, 1, -1e16} loses the 1 and ends at 0, where the exact sum is 1.
// Just above 1 the spacing is 2^-52: 1 + 2^-53 is a tie and goes to the even neighbour, 1, while a
// further 2^-106 is enough to tip it up to 1 + 2^-52.
TEST(ExactSum, RoundsTheExactSumOnce) {
    const struct {
        const char* what;
        std::vector<double> terms;
        double sum;
    } cases[] = {
        {"nothing", {}, 0},
        {"a small term between large ones", {1e16, 1, -1e16}, 1},
        {"tenths, which a running sum leaves at 0.6000000000000001", {0.1, 0.2, 0.3}, 0.6},
        {"half way: to the even one", {1, std::ldexp(1, -53)}, 1},
        {"just above half way", {1, std::ldexp(1, -53), std::ldexp(1, -106)}, 1 + std::ldexp(1, -52)},
        {"just below half way", {1, std::ldexp(1, -53), -std::ldexp(1, -106)}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExactSum s;
        for (double t : c.terms) s.add(t);
        EXPECT_EQ(s.value(), c.sum);
    }
}

// Hundredths such as 0.01 have no exact binary form, so a running sum of these amounts could
// differ in its last bits with the order. The fixed seed gives the same terms and the same shuffle
// on each run.
TEST(ExactSum, SameSumInAnyOrderAndAfterTakingTermsOut) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cents(-5000000, 5000000);
    std::vector<double> terms;
    for (int i = 0; i < 2000; ++i) terms.push_back(cents(random) / 100.0);
    ExactSum all;
    for (double t : terms) all.add(t);

    std::vector<double> shuffled = terms;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    ExactSum other;
    for (double t : shuffled) other.add(t);
    EXPECT_EQ(other.value(), all.value());

    // Half the terms out again, and a sum of the other half alone.
    ExactSum half;
    // Odd positions leave the full sum and even ones enter a new sum, so both end up holding the
    // same 1000 terms. Each term is removed as the very double that was added, so nothing of it
    // should remain.
    for (std::size_t i = 0; i < terms.size(); ++i) {
        if (i % 2)
            all.remove(terms[i]);
        else
            half.add(terms[i]);
    }
    EXPECT_EQ(all.value(), half.value());
}

class ListSums : public StoreFixture {
  protected:
    void SetUp() override {
        setUpShop();
        // Each product goes in at the front, so products[0] is p29 and products[3] is p26. Stock
        // is -2 for multiples of five and i % 9 for the rest: p26 starts with 8, p21 with 3, p25
        // with -2. Costs are quarters and the cash amounts halves, which binary holds exactly, so
        // the plain sums below carry no rounding.
        for (int i = 0; i < 30; ++i) {
            auto p = std::make_shared<Product>();
            p->id = QStringLiteral("p%1").arg(i);
            p->name = QStringLiteral("صنف %1").arg(i);
            p->price = 40 + i;
            p->cost = 10 + i % 7 * 0.25;
            p->stock = i % 5 == 0 ? -2 : i % 9;
            inside(*store).products.insert(inside(*store).products.begin(), p);
        }
        for (int i = 0; i < 30; ++i) store->addCash(QStringLiteral("expense"), QString(), -12.5 * (i % 4));
        inside(*store).commit();
    }

    // The figures by a plain pass over the lists; the amounts are exact in binary, so is the sum.
    double plainCash() const {
        double sum = 0;
        for (const auto& m : inside(*store).cash) sum += m->amount;
        return sum;
    }
    double plainStock() const {
        double sum = 0;
        // Stock below zero counts as nothing, store by store, before anything is added up. At a
        // cost of 11, -2 in one store and 6 in another are worth 66, not 44.
        for (const QString& id : store->storeIds())
            for (const auto& p : inside(*store).products) sum += std::max(0.0, p->qtyIn(id)) * p->cost;
        return sum;
    }
};

TEST_F(ListSums, CashBalanceAndStockValueFollowEveryChange) {
    EXPECT_EQ(store->cashBalance(), plainCash());
    EXPECT_EQ(store->stockValue(), plainStock());
    auto sell = [](AppStore& s, int product, double qty) {
        // The product is picked by its place in the list at that moment. The amount passed with
        // the line is its full price, so a quantity of -1 passes a negative amount.
        const auto& p = inside(s).products[std::size_t(product)];
        std::vector<Line> lines{Line(p->id, p->name, qty, p->price, p->cost)};
        inside(s).saveSale(lines, qty * p->price);
    };
    // The steps run in order on one store, each starting from the lists the one before left.
    // Emptying the lists has to stay last, because the other steps reach into them by position.
    const struct {
        const char* step;
        std::function<void(AppStore&)> change;
    } cases[] = {
        {"a sale", [&](AppStore& s) { sell(s, 3, 2); }},
        {"a return", [&](AppStore& s) { sell(s, 3, -1); }},
        {"a sale that takes the stock below zero", [&](AppStore& s) { sell(s, 8, 40); }},
        {"a product deleted", [](AppStore& s) { s.deleteProduct(inside(s).products[11]); }},
        {"the last product deleted", [](AppStore& s) { s.deleteProduct(inside(s).products.back()); }},
        {"a product added",
         [](AppStore& s) {
             auto p = std::make_shared<Product>();
             p->id = QStringLiteral("new");
             p->stock = 3;
             p->cost = 7;
             inside(s).upsertProduct(p);
         }},
        {"a cost changed in place, committed unnamed",
         [](AppStore& s) {
             inside(s).products[6]->cost = 99;
             inside(s).commit();
         }},
        {"stock changed in place, committed named",
         [](AppStore& s) {
             inside(s).products[9]->stock += 5;
             inside(s).commit(Changes().add(inside(s).products[9]));
         }},
        {"unnamed, then a commit that names something else",
         [](AppStore& s) {
             // Neither figure is read between the two commits. The second one names just
             // products[1], so its names alone would miss the changed stock and the changed cash
             // amount.
             inside(s).products[2]->stock = 50;
             inside(s).cash[4]->amount = 1000;
             inside(s).commit();
             inside(s).commit(Changes().add(inside(s).products[1]));
         }},
        {"named, then many commits that name nothing of it",
         [](AppStore& s) {
             // By the time the balance is read, the commit that named this move lies 40 commits
             // back, and the later ones name a product instead.
             inside(s).cash[7]->amount = -250;
             inside(s).commit(Changes().add(inside(s).cash[7]));
             for (int i = 0; i < 40; ++i) inside(s).commit(Changes().add(inside(s).products[0]));
         }},
        {"a cashier's store, with stock of its own",
         [](AppStore& s) {
             s.addCashier(QStringLiteral("سعيد"), QStringLiteral("4321"), false);
             inside(s).products[4]->addQty(inside(s).cashiers.back()->id, 6);
             inside(s).commit(Changes().add(inside(s).products[4]));
         }},
        {"a move taken out of the middle",
         [](AppStore& s) {
             inside(s).cash.erase(inside(s).cash.begin() + 5);
             inside(s).commit();
         }},
        {"the lists emptied",
         [](AppStore& s) {
             inside(s).cash.clear();
             inside(s).products.clear();
             inside(s).commit();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.change(*store);
        EXPECT_EQ(store->cashBalance(), plainCash());
        EXPECT_EQ(store->stockValue(), plainStock());
    }
}

}  // namespace
}  // namespace zv
