// The period figures read from the day digest agree with a plain pass over the invoices, while
// invoices come in front of the list, out of date order, across a clock change, after a product
// changes category, after the whole list is replaced and after invoices change in place, whatever
// the commits named.

#include <gtest/gtest.h>

#include <QHash>
#include <algorithm>
#include <functional>

#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

// Compares the store's period figures with a slow reference that reads the invoices afresh each
// time. Tests change the lists through inside(*store), then call expectAgrees, so each step also
// tests what the store kept from the reads before it.
class SalesDigestTest : public StoreFixture {
  protected:
    void SetUp() override {
        setUpShop();
        for (int c = 0; c < 3; ++c) {
            auto cat = std::make_shared<ProductCategory>();
            cat->id = QStringLiteral("c%1").arg(c);
            // c0 and c2 share a name, and the expected split is keyed by name, so sales of both
            // must land in one entry.
            cat->name =
                c == 2 ? QStringLiteral("فئة 0") : QStringLiteral("فئة %1").arg(c);  // two of one name
            inside(*store).categories.push_back(cat);
        }
        for (int p = 0; p < 6; ++p) {
            auto product = std::make_shared<Product>();
            product->id = QStringLiteral("p%1").arg(p);
            // p0 to p5 get c0, c1, c2, c3, c0 and c1. p3 therefore has a product but no category,
            // and its sales belong to the uncategorised entry.
            product->categoryId = QStringLiteral("c%1").arg(p % 4);  // c3 does not exist
            inside(*store).products.push_back(product);
        }
    }

    // A few invoices of mixed types and days, dated in no particular order.
    void addInvoices(int count, int seed) {
        for (int i = 0; i < count; ++i) {
            // Adding i * 7 leaves n % 7 as the seed sets it, so the invoices of one call share a
            // day and a first product, while hour, type, discount and number of lines vary. Seed 1
            // starts with n = 31: a sale on 29 October at 11:43 with two lines, for p3 and p4.
            // Another seed brings in another day and other products.
            const int n = seed * 31 + i * 7;
            auto inv = std::make_shared<Invoice>();
            inv->id = store->newId();
            inv->type = n % 5 == 0 ? QStringLiteral("purchase") : QStringLiteral("sale");
            inv->date = DateTime(2026, 10, 26 + n % 7, (n * 5) % 24, (n * 13) % 60);
            inv->discount = n % 3;
            // Gives one to three lines. Product numbers run to p6, which SetUp does not create,
            // and when n is a multiple of four the quantities are -1, as in a return.
            for (int l = 0; l <= n % 3; ++l)
                inv->lines.push_back(Line(QStringLiteral("p%1").arg((n + l) % 7),
                                          QStringLiteral("صنف %1").arg((n + 2 * l) % 5),
                                          n % 4 == 0 ? -1 : 1 + l, 10 + n % 11, 3 + l));
            // The list is kept newest first by position, so a new invoice goes to the front
            // whatever its date says.
            inside(*store).invoices.insert(inside(*store).invoices.begin(), inv);
        }
    }

    // The figures by a plain pass over the invoices, newest first.
    struct Expected {
        double sales = 0, cogs = 0, purchases = 0;
        qint64 count = 0;
        // Entries stand in the order their category is first met in the list, and expectAgrees
        // compares that order too.
        std::vector<std::pair<QString, double>> byCategory;
        std::vector<SoldItem> top;
    };
    Expected expected(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
        Expected e;
        // Both map a name to its index in the matching vector, which lets the vectors keep the
        // order of first appearance that a hash would lose.
        QHash<QString, std::size_t> cat, name;
        for (const auto& inv : inside(*store).invoices) {
            if (!StoreEngine::_between(inv->date, start, end)) continue;
            // Purchases add to their own sum only: they are left out of the count, the split by
            // category and the top items.
            if (inv->type == u"purchase") {
                e.purchases += inv->total();
                continue;
            }
            e.sales += inv->total();
            e.cogs += inv->cogs();
            ++e.count;
            for (const Line& l : inv->lines) {
                // Stays in place when the line's product is not found, or when the product's
                // category is not.
                QString c = QStringLiteral("بدون تصنيف");
                if (auto p = inside(*store).productById(l.productId))
                    if (auto k = inside(*store).categoryById(p->categoryId)) c = k->name;
                // The index is taken before the push, so it is the place the new entry is about to
                // fill.
                if (!cat.contains(c)) cat.insert(c, e.byCategory.size()), e.byCategory.push_back({c, 0});
                // Uses the plain line value, so an invoice discount lowers the sales sum but not
                // the category amounts or the item values.
                e.byCategory[cat[c]].second += l.qty * l.price;
                if (!name.contains(l.name))
                    name.insert(l.name, e.top.size()), e.top.push_back({l.name, 0, 0});
                // Items are grouped by the name on the line, not by product id, so one name sold
                // under two products is one entry.
                e.top[name[l.name]].qty += l.qty;
                e.top[name[l.name]].value += l.qty * l.price;
            }
        }
        // The stable sort keeps items of equal value in the order they were first met. The store
        // must break ties the same way, because the names are compared by position.
        std::stable_sort(e.top.begin(), e.top.end(),
                         [](const auto& a, const auto& b) { return a.value > b.value; });
        if (e.top.size() > 5) e.top.resize(5);
        return e;
    }

    void expectAgrees(const char* step) {
        SCOPED_TRACE(step);
        // Unset bounds leave a side open. The one at 13:30 cuts through 29 October, so sums kept
        // per whole day are not enough to answer it.
        const std::optional<DateTime> bounds[] = {std::nullopt, DateTime(2026, 10, 28),
                                                  DateTime(2026, 10, 29, 13, 30), DateTime(2026, 10, 30),
                                                  DateTime(2026, 11, 3)};
        // Pairs every bound with every other, 25 ranges in all, including those whose start equals
        // or comes after the end.
        for (const auto& start : bounds) {
            for (const auto& end : bounds) {
                const QString range = (start ? start->toIso() : QStringLiteral("-")) + u' ' +
                                      (end ? end->toIso() : QStringLiteral("-"));
                SCOPED_TRACE(range.toStdString());
                const Expected e = expected(start, end);
                const SalesSums s = store->salesSums(start, end);
                EXPECT_NEAR(s.sales, e.sales, 1e-6);
                EXPECT_NEAR(s.cogs, e.cogs, 1e-6);
                EXPECT_NEAR(s.purchases, e.purchases, 1e-6);
                EXPECT_EQ(s.saleCount, e.count);
                // The two lists are therefore compared once for each of the five starts.
                if (end) continue;  // the lists have a start only
                const auto byCategory = store->salesByCategory(start);
                // Ends this helper, not the whole test, when the sizes differ, so the loop below
                // cannot index past the shorter list.
                ASSERT_EQ(byCategory.size(), e.byCategory.size());
                for (std::size_t i = 0; i < byCategory.size(); ++i) {
                    EXPECT_EQ(byCategory[i].first, e.byCategory[i].first) << i;
                    EXPECT_NEAR(byCategory[i].second, e.byCategory[i].second, 1e-6) << i;
                }
                const auto top = store->topProducts(start);
                ASSERT_EQ(top.size(), e.top.size());
                for (std::size_t i = 0; i < top.size(); ++i) {
                    EXPECT_EQ(top[i].name, e.top[i].name) << i;
                    EXPECT_NEAR(top[i].qty, e.top[i].qty, 1e-6) << i;
                    EXPECT_NEAR(top[i].value, e.top[i].value, 1e-6) << i;
                }
            }
        }
    }
};

// Nothing here commits: the store has to notice by itself that invoices or products were added,
// removed or replaced since the last read.
TEST_F(SalesDigestTest, FiguresAgreeWithAPassOverTheInvoicesAsTheListChanges) {
    expectAgrees("no invoices");
    addInvoices(40, 1);
    expectAgrees("first read");
    addInvoices(3, 2);
    expectAgrees("new invoices in front");
    // Changes a field of a product that stays where it is, so neither the size nor the pointers of
    // the product list show it.
    inside(*store).products[1]->categoryId = QStringLiteral("c2");
    inside(*store).products.insert(inside(*store).products.begin() + 3,
                                   inside(*store).products[0]);  // a second product of one id
    expectAgrees("catalog changed");
    inside(*store).invoices.erase(inside(*store).invoices.begin() + 10);
    expectAgrees("one taken out");
    // Taking one out and putting one in leaves the list as long as it was, so its length alone
    // cannot reveal the change.
    inside(*store).invoices.erase(inside(*store).invoices.begin());
    addInvoices(1, 3);
    expectAgrees("one taken out of the front, one put in");
    // Copies the shared pointers, so the restored list holds the very same invoice objects after a
    // read of the empty one.
    const auto kept = inside(*store).invoices;
    inside(*store).invoices.clear();
    expectAgrees("emptied");
    inside(*store).invoices = kept;
    addInvoices(2, 4);
    expectAgrees("restored");
}

// An edit inside an invoice leaves the list itself untouched, so here each change is followed by a
// commit that names nothing before the figures are read.
TEST_F(SalesDigestTest, FiguresFollowInvoicesChangedInPlaceOnceTheStoreCommits) {
    addInvoices(40, 1);
    inside(*store).commit();
    expectAgrees("first read");
    // Steps run in order on one store and their effects add up, so the indexes refer to the list
    // as the earlier steps left it.
    const struct {
        const char* step;
        std::function<void(AppStore&)> change;
    } cases[] = {
        {"a line's quantity", [](AppStore& s) { inside(s).invoices[5]->lines[0].qty += 3; }},
        {"a line's price and cost",
         [](AppStore& s) {
             inside(s).invoices[7]->lines.back().price = 99;
             inside(s).invoices[7]->lines.back().cost = 1;
         }},
        {"a line taken off",
         [](AppStore& s) { inside(s).invoices[9]->lines.erase(inside(s).invoices[9]->lines.begin()); }},
        {"a line's item and product",
         [](AppStore& s) {
             // Moves the amount to a new item name and to another product's category without
             // touching the sums.
             inside(s).invoices[11]->lines[0].name = QStringLiteral("صنف جديد");
             inside(s).invoices[11]->lines[0].productId = QStringLiteral("p5");
         }},
        {"the discount", [](AppStore& s) { inside(s).invoices[13]->discount = 7; }},
        {"moved to another day",
         [](AppStore& s) { inside(s).invoices[15]->date = DateTime(2026, 11, 2, 8); }},
        {"moved within its day",
         [](AppStore& s) { inside(s).invoices[17]->date = inside(s).invoices[17]->date.addSecs(60); }},
        {"a sale turned into a purchase",
         [](AppStore& s) { inside(s).invoices[19]->type = QStringLiteral("purchase"); }},
        {"a purchase turned into a sale",
         [](AppStore& s) {
             // Turns only the first purchase from the front into a sale. With this data that is an
             // earlier invoice than the one the step before turned into a purchase, so that step
             // is not undone.
             for (auto& inv : inside(s).invoices)
                 if (inv->type == u"purchase") {
                     inv->type = QStringLiteral("sale");
                     break;
                 }
         }},
        {"paid in full", [](AppStore& s) { inside(s).invoices[21]->paid = inside(s).invoices[21]->total(); }},
        {"the newest and the oldest changed",
         [](AppStore& s) {
             // Touches both ends of the list in one commit, so a search for changes that stops at
             // the first difference would miss one.
             inside(s).invoices.front()->lines[0].qty = 9;
             inside(s).invoices.back()->lines[0].qty = 9;
         }},
        {"one taken out of the middle",
         [](AppStore& s) { inside(s).invoices.erase(inside(s).invoices.begin() + 20); }},
        {"one put in the middle",
         [](AppStore& s) {
             // Inserts a separate copy that carries the same id as the invoice it was made from;
             // both must be counted.
             inside(s).invoices.insert(inside(s).invoices.begin() + 8,
                                       std::make_shared<Invoice>(*inside(s).invoices[3]));
         }},
    };
    for (const auto& c : cases) {
        c.change(*store);
        inside(*store).commit();
        expectAgrees(c.step);
    }
    addInvoices(2, 5);
    // Edits an invoice that was added since the last read, so the next read meets additions and an
    // in-place change together.
    inside(*store).invoices[0]->lines[0].qty = -4;
    inside(*store).commit();
    expectAgrees("new invoices in front of a changed one");
}

// The split by category keeps which product stands first for each id between reads; every change
// to the catalogue shows in the next read, with or without a commit.
TEST_F(SalesDigestTest, TheSplitByCategoryFollowsTheCatalogue) {
    addInvoices(40, 1);
    expectAgrees("first read");
    // Builds a product with only an id and a category, all that the split by category needs.
    const auto product = [](const char* id, const char* category) {
        auto p = std::make_shared<Product>();
        p->id = QString::fromLatin1(id);
        p->categoryId = QString::fromLatin1(category);
        return p;
    };
    // As above, each step works on the catalogue left by the one before, and no step is followed
    // by a commit.
    const struct {
        const char* step;
        std::function<void(AppStore&)> change;
    } cases[] = {
        {"a product moved to another category",
         [](AppStore& s) { inside(s).products[1]->categoryId = QStringLiteral("c0"); }},
        {"a category renamed",
         [](AppStore& s) { inside(s).categories[1]->name = QStringLiteral("فئة جديدة"); }},
        {"a second product of a sold id put first",
         [&](AppStore& s) { inside(s).products.insert(inside(s).products.begin(), product("p2", "c1")); }},
        {"the first of two products of one id taken out",
         [](AppStore& s) { inside(s).products.erase(inside(s).products.begin()); }},
        {"a product taken out",
         [](AppStore& s) { inside(s).products.erase(inside(s).products.begin() + 4); }},
        {"a product's id changed to one sold without a product",
         [](AppStore& s) { inside(s).products.back()->id = QStringLiteral("p6"); }},
        {"every product in one category, its id's text shared",
         [](AppStore& s) {
             // Assigning a QString shares its buffer, so afterwards all products hold one text.
             // The next step gives one product a freshly built text, so the split must follow both
             // shared and separate strings.
             for (auto& p : inside(s).products) p->categoryId = inside(s).products[2]->categoryId;
         }},
        {"one of them back in a category of its own text",
         [](AppStore& s) { inside(s).products[3]->categoryId = QStringLiteral("c%1").arg(1); }},
        {"two products swapped",
         [](AppStore& s) { std::swap(inside(s).products[0], inside(s).products[2]); }},
        {"the catalogue emptied", [](AppStore& s) { inside(s).products.clear(); }},
        {"a product of an id not sold before, then sold",
         [&](AppStore& s) {
             // The step before emptied the catalogue, so p9 is now the only product. Its sale of 2
             // x 50 = 100 goes to c1 under its new name, while all other sales stay uncategorised.
             inside(s).products.push_back(product("p9", "c1"));
             auto inv = std::make_shared<Invoice>();
             inv->id = s.newId();
             inv->type = QStringLiteral("sale");
             inv->date = DateTime(2026, 10, 30, 9);
             inv->lines.push_back(Line(QStringLiteral("p9"), QStringLiteral("صنف جديد"), 2, 50, 10));
             inside(s).invoices.insert(inside(s).invoices.begin(), inv);
         }},
    };
    for (const auto& c : cases) {
        c.change(*store);
        expectAgrees(c.step);
    }
}

// A commit that names its changes has the digest look at those invoices alone; one that names
// nothing, or one too far back to tell, still has it look at every invoice.
TEST_F(SalesDigestTest, FiguresFollowInvoicesChangedInPlaceWhateverTheCommitsNamed) {
    // The commit and first read give the digest a known state, against which the named changes
    // below are judged.
    addInvoices(40, 1);
    inside(*store).commit();
    expectAgrees("first read");
    const struct {
        const char* step;
        std::function<void(AppStore&)> change;
    } cases[] = {
        {"named by its commit",
         [](AppStore& s) {
             // The edit comes before the commit that names it, and that commit names nothing else.
             inside(s).invoices[5]->lines[0].qty += 3;
             inside(s).commit(Changes().add(inside(s).invoices[5]));
         }},
        {"moved to another day, named with others",
         [](AppStore& s) {
             // Only this invoice changes; the commit also names an untouched invoice and a
             // product, which must not disturb the figures.
             inside(s).invoices[30]->date = DateTime(2026, 11, 2, 8);
             inside(s).commit(
                 Changes().add(inside(s).invoices[2]).add(inside(s).invoices[30]).add(inside(s).products[0]));
         }},
        {"unnamed, then a commit that names something else",
         [](AppStore& s) {
             // Two commits pass before the next read. The second names only a product, so going by
             // the latest commit alone would miss the discount.
             inside(s).invoices[9]->discount = 5;
             inside(s).commit();
             inside(s).commit(Changes().add(inside(s).products[1]));
         }},
        {"named, then many commits that name nothing of it",
         [](AppStore& s) {
             inside(s).invoices[12]->lines[0].price = 77;
             inside(s).commit(Changes().add(inside(s).invoices[12]));
             // Puts 40 more commits between the named change and the next read, so the invoice's
             // name lies far back by then.
             for (int i = 0; i < 40; ++i) inside(s).commit(Changes().add(inside(s).products[2]));
         }},
        {"a sale and a return through the store",
         [](AppStore& s) {
             SaleOptions opt;
             opt.date = DateTime(2026, 10, 29, 14);
             std::vector<Line> sale{Line(QStringLiteral("p1"), QStringLiteral("صنف 1"), 2, 40, 10)};
             // The sale is worth 2 x 40 = 80 on 29 October at 14:00 and the return below -40 the
             // next morning. Some ranges in expectAgrees hold one without the other, and those
             // holding both gain 40.
             inside(s).saveSale(sale, 80, opt);
             opt.date = DateTime(2026, 10, 30, 9);
             std::vector<Line> back{Line(QStringLiteral("p1"), QStringLiteral("صنف 1"), -1, 40, 10)};
             inside(s).saveSale(back, 0, opt);
         }},
    };
    for (const auto& c : cases) {
        c.change(*store);
        expectAgrees(c.step);
    }
}

}  // namespace
}  // namespace zv
