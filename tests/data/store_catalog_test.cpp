/*
 * Exercises the store's catalogue: the company, section and category tree, prices, products, stock
 * figures and the index behind lookups by product id. The tests act mostly through inside(*store),
 * which reaches lists and functions directly, and then check the live records, or stored() when
 * the point is that a change was committed. Records are shared pointers, so an expected list or
 * lookup result means those very records and not equal copies. New products and invoices go to the
 * front of their lists while companies, sections and categories are appended, and many expected
 * orders rest on that.
 */
#include <gtest/gtest.h>

#include <functional>

#include "data/store_inside.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

class Catalog : public ShopFixture {};

// A company -> section -> category chain under a new company.
struct Chain {
    // These are the records the store itself returned, so tests can compare them by identity with
    // what its lookups find.
    std::shared_ptr<Company> company;
    std::shared_ptr<Section> section;
    std::shared_ptr<ProductCategory> category;
};

// Each level is created with the id its parent was just given, so the order company, section,
// category is fixed. The company name is put before the other two names to tell several chains
// apart.
Chain chain(AppStore& s, const QString& company) {
    auto co = inside(s).addCompany(company);
    auto se = inside(s).addSection(co->id, company + " أجهزة");
    auto ca = inside(s).addCategory(se->id, company + " موبايلات");
    return {co, se, ca};
}

// An invoice put straight at the front of the list, as a sale or a purchase would.
std::shared_ptr<Invoice> invoice(AppStore& s, const char* type, std::vector<Line> lines) {
    // Nothing here commits: the invoice is in the live list at once, but reaches the stored
    // document only with a later commit.
    auto inv = std::make_shared<Invoice>();
    inv->id = s.newId();
    inv->number = inside(s)._nextNumber(type);
    inv->type = type;
    inv->lines = std::move(lines);
    // Every invoice gets the same date, so when a test speaks of the newest one it is the place in
    // the list that decides, not the time.
    inv->date = DateTime(2026, 3, 1, 10);
    inside(s).invoices.insert(inside(s).invoices.begin(), inv);
    return inv;
}

}  // namespace

// The colour follows from how many companies are already in the list when one is added. The
// palette has eight entries and then starts over, so the ninth company of an emptied list gets
// 0xFFF7931E again, like the first.
TEST_F(Catalog, CompaniesTakeThePaletteInTurn) {
    // A fresh shop already holds the general company, so the first one added takes position 1.
    EXPECT_EQ(inside(*store).addCompany("أ")->color, 0xFFE53935);

    inside(*store).companies.clear();
    const qint64 expected[] = {0xFFF7931E, 0xFFE53935, 0xFF2D8CF0, 0xFF16A34A, 0xFF8E44AD,
                               0xFF00897B, 0xFFD35400, 0xFF3949AB, 0xFFF7931E};
    for (qint64 colour : expected) EXPECT_EQ(inside(*store).addCompany("شركة")->color, colour);
    ASSERT_EQ(inside(*store).companies.size(), 9u);
    EXPECT_EQ(stored()["companies"].size(), 9u);  // each addition commits
}

TEST_F(Catalog, CategoryTakesTheColourOfItsCompany) {
    // Without the general company the four fillers take positions 0 to 3, which puts the next
    // company at position 4.
    inside(*store).companies.clear();
    for (int i = 0; i < 4; ++i) inside(*store).addCompany("شركة");
    auto purple = inside(*store).addCompany("بنفسجي");  // position 4
    ASSERT_EQ(purple->color, 0xFF8E44AD);
    auto section = inside(*store).addSection(purple->id, "قسم");
    // A section is accepted even though its company id matches nothing, which gives a chain broken
    // one level higher than an unknown section id does.
    auto orphan = inside(*store).addSection("co-gone", "قسم يتيم");

    // The colour is looked up from section to company. A break at either step, no such section or
    // a section without its company, falls back to the first palette colour instead of failing.
    struct Case {
        QString sectionId;
        qint64 colour;
    } cases[] = {{section->id, 0xFF8E44AD}, {"sec-gone", 0xFFF7931E}, {orphan->id, 0xFFF7931E}};
    for (const auto& c : cases) {
        auto cat = inside(*store).addCategory(c.sectionId, "تصنيف");
        EXPECT_EQ(cat->color, c.colour) << c.sectionId.toStdString();
        // The given section id is kept as it is, even when no such section exists.
        EXPECT_EQ(cat->sectionId, c.sectionId);
    }
    EXPECT_EQ(inside(*store).categories.back()->name, "تصنيف");  // appended, in order of creation
}

// Walks the tree downwards (sections, categories and products of a company) and upwards (company
// of a product, section of a category). Chain b is there to show that nothing leaks between
// companies, and the missing ids show what a broken link gives: a fixed text for names, nullptr
// for records.
TEST_F(Catalog, LevelsAndNamesWithTheirFallbacks) {
    auto a = chain(*store, "أ");
    auto b = chain(*store, "ب");
    auto a2 = inside(*store).addCategory(a.section->id, "أ إكسسوار");
    auto pa = addProduct("أ 1", 100, 80, 3);
    pa->categoryId = a.category->id;
    auto pb = addProduct("ب 1", 100, 80, 3);
    pb->categoryId = b.category->id;
    auto pa2 = addProduct("أ 2", 100, 80, 3);
    pa2->categoryId = a2->id;
    // This product's category id matches nothing, so the walk up to a company stops at its first
    // step.
    auto lost = addProduct("يتيم", 1, 1, 1);
    lost->categoryId = "cat-gone";

    EXPECT_EQ(inside(*store).sectionsOf(a.company->id), RecordList<Section>{a.section});
    EXPECT_EQ(inside(*store).categoriesOfSection(a.section->id),
              (RecordList<ProductCategory>{a.category, a2}));
    EXPECT_EQ(inside(*store).categoriesOfCompany(a.company->id),
              (RecordList<ProductCategory>{a.category, a2}));
    EXPECT_EQ(inside(*store).productsOfCompany(a.company->id),
              (RecordList<Product>{pa2, pa}));  // newest first
    EXPECT_EQ(inside(*store).companyOf(*pb), b.company);
    EXPECT_EQ(inside(*store).sectionOfCategory(a2->id), a.section);

    EXPECT_EQ(store->categoryName(a2->id), "أ إكسسوار");
    EXPECT_EQ(store->categoryName("cat-gone"), "بدون تصنيف");
    EXPECT_EQ(store->companyName(*pa), "أ");
    EXPECT_EQ(store->companyName(*lost), "بدون شركة");
    // A category whose section is gone has no company either.
    auto stray = inside(*store).addCategory("sec-gone", "بلا قسم");
    pb->categoryId = stray->id;
    EXPECT_EQ(store->companyName(*pb), "بدون شركة");
    EXPECT_EQ(inside(*store).sectionOfCategory(stray->id), nullptr);
}

// A price is raised by the percentage and then rounded to the nearest 0.25 by rounding four times
// the price to a whole number. 250 by 12.5 gives 281.25, already a quarter, and stays; a very
// small price can end at 0. A percentage of 0 still rounds, so 10.1 becomes 10.
TEST_F(Catalog, AdjustPricesRoundsToQuarters) {
    struct Case {
        double price, percentage, expected;
    } cases[] = {
        {99.99, 10, 110},                   // 109.989 * 4 = 439.956 -> 440
        {100, -5, 95},       {0.1, 10, 0},  // 0.44 rounds to 0
        {10.1, 0, 10},                      // 40.4 -> 40
        {10.125, 0, 10.25},                 // 40.5: halves away from zero
        {250, 12.5, 281.25},
    };
    for (const auto& c : cases) {
        // All three selling prices start from the same value and so must end at the same one,
        // while cost and stock have to stay untouched.
        auto p = addProduct("صنف", c.price, 70, 4);
        p->wholesalePrice = c.price;
        p->price3 = c.price;
        store->adjustPrices(std::nullopt, c.percentage);
        EXPECT_DOUBLE_EQ(p->price, c.expected) << c.price << " by " << c.percentage;
        EXPECT_DOUBLE_EQ(p->wholesalePrice, c.expected);
        EXPECT_DOUBLE_EQ(p->price3, c.expected);
        EXPECT_EQ(p->cost, 70);
        EXPECT_EQ(p->stock, 4);
        // std::nullopt reprices the whole list, so it is emptied to leave the next case with just
        // its own product.
        inside(*store).products.clear();
    }
}

TEST_F(Catalog, AdjustPricesOfOneCompanyLeavesTheRest) {
    auto a = chain(*store, "أ");
    auto b = chain(*store, "ب");
    auto pa = addProduct("أ", 100, 50, 1);
    pa->categoryId = a.category->id;
    auto pb = addProduct("ب", 100, 50, 1);
    pb->categoryId = b.category->id;
    auto homeless = addProduct("بلا شركة", 100, 50, 1);
    homeless->categoryId = "cat-gone";

    // Only products whose category leads up to this company are repriced. The homeless one has no
    // such path and is skipped without an error.
    store->adjustPrices(a.company->id, 10);
    EXPECT_EQ(pa->price, 110);
    EXPECT_EQ(pb->price, 100);
    EXPECT_EQ(homeless->price, 100);
    // The list is newest first: homeless is at 0, pb at 1 and pa at 2.
    EXPECT_EQ(stored()["products"][2]["price"], 110.0);  // committed

    // The second raise works on the current price, so pa goes from 100 to 110 and then to 121,
    // while the others are raised for the first time.
    store->adjustPrices(std::nullopt, 10);  // a product under no company moves only with all
    EXPECT_EQ(homeless->price, 110);
    EXPECT_EQ(pb->price, 110);
    EXPECT_EQ(pa->price, 121);
}

// Whether a product is replaced in place or added is decided by the record itself, not by its id.
// Two records may therefore share an id, and a lookup then gives the one nearer the front.
TEST_F(Catalog, UpsertAndDeleteProductsByIdentity) {
    auto older = addProduct("قديم", 1, 1, 1);
    auto fresh = std::make_shared<Product>();
    fresh->id = "p-new";
    fresh->name = "جديد";
    inside(*store).upsertProduct(fresh);
    EXPECT_EQ(inside(*store).products.front(), fresh);

    // An edited product keeps its place; a twin with the same id is a different record.
    older->name = "قديم معدل";
    inside(*store).upsertProduct(older);
    EXPECT_EQ(inside(*store).products, (RecordList<Product>{fresh, older}));
    EXPECT_EQ(stored()["products"][1]["name"], "قديم معدل");
    // A copy has the same id but is another object, so it is put at the front and the list grows
    // from two to three.
    auto twin = std::make_shared<Product>(*fresh);
    inside(*store).upsertProduct(twin);
    EXPECT_EQ(inside(*store).products.size(), 3u);
    EXPECT_EQ(inside(*store).productById("p-new"), twin);  // the first in the list

    // The invoice line carries its own product id and name, so past sales stay readable after the
    // product is deleted.
    auto inv = invoice(*store, "sale", {line(*older, 1, 5)});
    store->deleteProduct(older);
    EXPECT_EQ(inside(*store).productById(older->id), nullptr);
    EXPECT_EQ(inv->lines[0].productId, older->id);
    EXPECT_EQ(inv->lines[0].name, "قديم معدل");
    // What remains is fresh and its twin, which share one id.
    EXPECT_EQ(stored()["products"].size(), 2u);
}

// A product is low when its main stock is at or below its minimum, so 0 with a minimum of 0 counts
// and 3 with a minimum of 2 does not. The result is sorted by stock, lowest first: -2, 0, 1, 5.
TEST_F(Catalog, LowStockCountsTheMainStoreOnly) {
    auto zero = addProduct("صفر", 1, 1, 0);
    zero->minStock = 0;
    auto negative = addProduct("سالب", 1, 1, -2);
    auto enough = addProduct("كافي", 1, 1, 3);
    enough->minStock = 2;
    auto elsewhere = addProduct("عند الكاشير", 1, 1, 1);
    elsewhere->minStock = 2;
    // These 50 pieces would lift the product far above its minimum if cashier stock were counted.
    elsewhere->cashierStock["c-1"] = 50;
    auto atMin = addProduct("على الحد", 1, 1, 5);  // default minimum 5

    EXPECT_EQ(inside(*store).lowStock(), (RecordList<Product>{negative, zero, elsewhere, atMin}));
}

TEST_F(Catalog, StockValueAtCostPerStore) {
    auto cashier = signInCashier("سعيد");
    store->logout();
    auto a = addProduct("أ", 1, 100, -4);  // below zero counts as nothing
    a->cashierStock[cashier->id] = 2;
    auto b = addProduct("ب", 1, 12.5, 10);
    b->cashierStock[cashier->id] = -1;
    b->cashierStock["c-removed"] = 7;  // no longer a store

    // Negative stock is taken as 0 for each product and store. Main is 10 * 12.5 = 125 with
    // nothing for the -4, and the cashier is 2 * 100 = 200 with nothing for the -1.
    EXPECT_DOUBLE_EQ(store->storeValue("main"), 125);
    EXPECT_DOUBLE_EQ(store->storeValue(cashier->id), 200);
    // Asked for by its id, a store that no longer exists still has a value, 7 * 12.5 = 87.5, but
    // the total below leaves it out: 125 + 200 = 325.
    EXPECT_DOUBLE_EQ(store->storeValue("c-removed"), 87.5);
    EXPECT_DOUBLE_EQ(store->stockValue(), 325);
}

// One movement is given for each matching line, not for each invoice, so the sale with two phone
// lines yields two. Within an invoice they keep the order of its lines, and the cover's line
// between them is skipped.
TEST_F(Catalog, MovementsListEveryLineNewestInvoiceFirst) {
    auto phone = addProduct("هاتف", 100, 60, 10);
    auto cover = addProduct("جراب", 10, 5, 10);
    auto purchase = invoice(*store, "purchase", {line(*phone, 3, 60)});
    auto sale = invoice(*store, "sale", {line(*phone, 1, 100), line(*cover, 1, 10), line(*phone, 2, 95)});

    auto moves = inside(*store).movementsOf(phone->id);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0].invoice, sale);
    EXPECT_EQ(moves[0].line->qty, 1);
    EXPECT_EQ(moves[1].invoice, sale);
    EXPECT_EQ(moves[1].line->price, 95);
    EXPECT_EQ(moves[2].invoice, purchase);
    EXPECT_TRUE(inside(*store).movementsOf("p-none").empty());
}

TEST_F(Catalog, TheProductIndexFollowsEveryKindOfChange) {
    // Each kind of change against a lookup that scans the list: the first product of the id.
    auto scan = [&](const QString& id) -> std::shared_ptr<Product> {
        for (const auto& p : inside(*store).products)
            if (p->id == id) return p;
        return nullptr;
    };
    auto a = addProduct("أ", 10, 5, 1);
    auto b = addProduct("ب", 10, 5, 1);
    auto c = addProduct("ج", 10, 5, 1);
    const QString aId = a->id, bId = b->id, cId = c->id;
    // Both copies are taken while the list holds just a, b and c, so the restore and read cases
    // later return to this state whatever the cases before them did.
    const QString backup = store->exportBackup().text;
    const Json document = inside(*store)._toJson();
    auto product = [](const QString& id) {
        auto p = std::make_shared<Product>();
        p->id = id;
        p->name = id;
        return p;
    };
    struct Case {
        const char* change;
        std::function<void()> make;
    };
    // The cases run in this order on one store, each starting from the list the previous one left.
    // Moving one can change what scan finds for the next.
    const std::vector<Case> cases{
        {"a new product put first", [&] { inside(*store).upsertProduct(product("new-1")); }},
        {"a product of an id already there put first", [&] { inside(*store).upsertProduct(product(bId)); }},
        {"an id changed in place and saved",
         [&] {
             // The record stays the same object at the same place and only its id differs, so an
             // index keyed by the old id would go on answering for it.
             auto p = scan(aId);
             p->id = "renamed";
             inside(*store).upsertProduct(p);
         }},
        {"an id changed in place, a plain commit",
         [&] {
             scan(cId)->id = "renamed-2";
             inside(*store).commit();
         }},
        {"the first of two of one id deleted", [&] { store->deleteProduct(scan(bId)); }},
        {"a product deleted", [&] { store->deleteProduct(scan(cId)); }},
        {"a backup restored", [&] { EXPECT_EQ(QCoro::waitFor(store->importBackup(backup)), std::nullopt); }},
        {"a document read", [&] { inside(*store)._fromJson(document); }},
        {"a failed transaction rolled back",
         [&] {
             // The transaction is never committed, so leaving this scope undoes both the added
             // product and the removal. The index must forget "never" and find the removed one
             // again.
             StoreTransaction txn(inside(*store));
             inside(*store).upsertProduct(product("never"));
             txn.remove(inside(*store).products, scan(aId));
         }},
        {"the list changed directly, a plain commit",
         [&] {
             // The list is edited without any store function, so the commit is the first chance
             // for the index to learn of it.
             inside(*store).products.erase(inside(*store).products.begin());
             inside(*store).products.push_back(product("pushed"));
             inside(*store).commit();
         }},
    };
    // Ids that are not in the list yet, or no longer, are looked up too, so a wrongly remembered
    // miss shows as well as a wrongly remembered product.
    QStringList ids{aId, bId, cId, "new-1", "renamed", "renamed-2", "never", "pushed"};
    for (const Case& k : cases) {
        // Looking up every id before the change makes sure the index is in use when the change
        // comes. An index first built afterwards would be right by itself and prove nothing.
        for (const QString& id : ids)
            EXPECT_EQ(inside(*store).productById(id), scan(id)) << k.change;  // built
        k.make();
        for (const QString& id : ids)
            EXPECT_EQ(inside(*store).productById(id), scan(id)) << k.change << ", " << id.toStdString();
    }
    // The restore and the read brought back the three as they were.
    EXPECT_TRUE(inside(*store).productById("pushed"));
}

TEST_F(Catalog, TheProductIndexKeepsNoProductTheListLetGo) {
    // Products taken out of the list behind the index's back, then a commit of everything: the
    // index may no longer hold them alive until its next look.
    auto a = addProduct("أ", 10, 5, 1);
    auto b = addProduct("ب", 10, 5, 1);
    // This lookup builds the index, which may from now on hold its own reference to the product.
    ASSERT_EQ(inside(*store).productById(a->id), a);
    const std::weak_ptr<Product> gone = a;
    // The id is copied while the record can still be reached. Dropping the local pointer next
    // leaves the list and the index as the possible owners, so the weak pointer expires only if
    // both let go.
    const QString aId = a->id;
    a.reset();
    erase_if(inside(*store).products, [&](const auto& p) { return p->id == aId; });
    inside(*store).commit();
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(inside(*store).productById(aId), nullptr);
    EXPECT_EQ(inside(*store).productById(b->id), b);
}
