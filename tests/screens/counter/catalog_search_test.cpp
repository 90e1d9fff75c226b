/*
 * Exercises a catalog search over a small product list that the fixture owns. The tests edit the
 * list, hand it to the search through `update`, and then ask for products by text or by category;
 * the answers come back as pointers, which the helpers turn into names for comparison. Results are
 * expected in the order of the list, whatever the query. The helpers update the search before each
 * question, so an edit to `products` counts from the next call on.
 */
#include <gtest/gtest.h>

#include <QStringList>
#include <algorithm>
#include <memory>
#include <vector>

#include "data/product.h"
#include "data/store_inside.h"
#include "screens/counter/catalog_search.h"

namespace zv {
namespace {

class CatalogSearchTest : public ::testing::Test {
  protected:
    // The names and barcodes are chosen so that joining them would give false hits. "جراب 1"
    // followed by its barcode 2345 would contain 12345, and barcode 4499 followed by the next
    // name, "88 شاشة", would contain 449988. One product has no barcode at all. Adding or
    // reordering entries here changes the expected lists and the indexes used below.
    CatalogSearchTest() {
        add(QStringLiteral("شاحن سريع"), QStringLiteral("622100"), QStringLiteral("cat-a"));
        add(QStringLiteral("جالاكسي A15"), QStringLiteral("8806095"), QStringLiteral("cat-b"));
        add(QStringLiteral("جراب 1"), QStringLiteral("2345"), QStringLiteral("cat-a"));
        add(QStringLiteral("سماعة"), QString(), QStringLiteral("cat-c"));
        add(QStringLiteral("كابل شحن 99"), QStringLiteral("4499"), QStringLiteral("cat-b"));
        add(QStringLiteral("88 شاشة"), QStringLiteral("100"), QStringLiteral("cat-a"));
        search.update(products);
    }
    void add(const QString& name, const QString& barcode, const QString& category) {
        auto p = std::make_shared<Product>();
        p->name = name;
        p->barcode = barcode;
        p->categoryId = category;
        products.push_back(p);
    }
    static QStringList names(const std::vector<const Product*>& list) {
        QStringList out;
        for (const Product* p : list) out << p->name;
        return out;
    }
    // Updating first lets a test edit a product in place and ask again at once. The pointers in
    // `out` refer to objects held by `products`, so they are turned into names before the list can
    // change again.
    QStringList find(const QString& query) {
        std::vector<const Product*> out;
        search.update(products);
        search.matching(query, out);
        return names(out);
    }
    QStringList ofCategories(const std::vector<QString>& ids) {
        std::vector<const Product*> out;
        search.update(products);
        search.inCategories(ids, out);
        return names(out);
    }

    std::vector<std::shared_ptr<Product>> products;
    CatalogSearch search;
};

TEST_F(CatalogSearchTest, QueriesFindNamesAndBarcodesInTheListsOrder) {
    const struct {
        const char16_t* query;
        QStringList expected;
    } cases[] = {
        {u"ش", {QStringLiteral("شاحن سريع"), QStringLiteral("كابل شحن 99"), QStringLiteral("88 شاشة")}},
        {u"شاحن", {QStringLiteral("شاحن سريع")}},
        {u"اب", {QStringLiteral("جراب 1"), QStringLiteral("كابل شحن 99")}},
        {u"A15", {QStringLiteral("جالاكسي A15")}},
        {u"a15", {}},                              // letter case counts
        {u"2210", {QStringLiteral("شاحن سريع")}},  // part of a barcode
        {u"100", {QStringLiteral("شاحن سريع"), QStringLiteral("88 شاشة")}},
        {u"99", {QStringLiteral("كابل شحن 99")}},  // in the name and the barcode, listed once
        {u"1",
         {QStringLiteral("شاحن سريع"), QStringLiteral("جالاكسي A15"), QStringLiteral("جراب 1"),
          QStringLiteral("88 شاشة")}},
        // Never across a name and its barcode, nor across two products.
        {u"12345", {}},
        {u"99 4499", {}},
        {u"449988", {}},
        {u"سماعة8", {}},
        {u"سماعة", {QStringLiteral("سماعة")}},
        {u"جالاكسي A15 ", {}},
        {u"تابلت", {}},
    };
    for (const auto& c : cases) {
        const QString query = QString::fromUtf16(c.query);
        EXPECT_EQ(find(query), c.expected) << query.toStdString();
    }
}

TEST_F(CatalogSearchTest, AQueryWithTheSeparatorIsReadProductByProduct) {
    // Joined with a zero character between name and barcode, "جراب 1" and 2345 would hold this
    // very query, yet neither text holds it alone, so nothing may be found.
    EXPECT_EQ(find(QStringLiteral("1") + QChar(0) + QStringLiteral("2")), QStringList());
    // Now the zero character belongs to the name itself, and the same kind of query has to find
    // the product.
    products[2]->name = QStringLiteral("جراب ") + QChar(0);
    EXPECT_EQ(find(QStringLiteral(" ") + QChar(0)), QStringList{products[2]->name});
}

TEST_F(CatalogSearchTest, FollowsTheListWhenItChanges) {
    // The miss before the rename shows that the later hit comes from the edit.
    EXPECT_EQ(find(QStringLiteral("تابلت")), QStringList());
    // A name changed in place, with the same length.
    products[3]->name.replace(QStringLiteral("سماعة"), QStringLiteral("تابلت"));
    EXPECT_EQ(find(QStringLiteral("تابلت")), QStringList{QStringLiteral("تابلت")});
    // A barcode given, a product added, one taken out, and the order changed.
    products[3]->barcode = QStringLiteral("777");
    EXPECT_EQ(find(QStringLiteral("777")), QStringList{QStringLiteral("تابلت")});
    add(QStringLiteral("ساعة 777"), QString(), QStringLiteral("cat-c"));
    EXPECT_EQ(find(QStringLiteral("777")),
              (QStringList{QStringLiteral("تابلت"), QStringLiteral("ساعة 777")}));
    // Index 3 is the renamed product, whose barcode also holds 777. Its pointer must not come back
    // once it has left the list.
    products.erase(products.begin() + 3);
    EXPECT_EQ(find(QStringLiteral("777")), QStringList{QStringLiteral("ساعة 777")});
    std::reverse(products.begin(), products.end());
    EXPECT_EQ(find(QStringLiteral("شاحن")), QStringList{QStringLiteral("شاحن سريع")});
    EXPECT_EQ(
        find(QStringLiteral("ش")),
        (QStringList{QStringLiteral("88 شاشة"), QStringLiteral("كابل شحن 99"), QStringLiteral("شاحن سريع")}));
    // A product moved to another category.
    products[1]->categoryId = QStringLiteral("cat-c");
    // After the reversal index 1 is "88 شاشة", which began in cat-a.
    EXPECT_EQ(ofCategories({QStringLiteral("cat-c")}),
              (QStringList{QStringLiteral("ساعة 777"), QStringLiteral("88 شاشة")}));
    products.clear();
    EXPECT_EQ(find(QStringLiteral("ش")), QStringList());
}

TEST_F(CatalogSearchTest, CategoriesKeepTheListsOrder) {
    EXPECT_EQ(
        ofCategories({QStringLiteral("cat-a")}),
        (QStringList{QStringLiteral("شاحن سريع"), QStringLiteral("جراب 1"), QStringLiteral("88 شاشة")}));
    // The ids are given as c, then b, but the products still come in list order.
    EXPECT_EQ(
        ofCategories({QStringLiteral("cat-c"), QStringLiteral("cat-b")}),
        (QStringList{QStringLiteral("جالاكسي A15"), QStringLiteral("سماعة"), QStringLiteral("كابل شحن 99")}));
    EXPECT_EQ(ofCategories({QStringLiteral("cat-none")}), QStringList());
    // No ids means no products, not the whole catalog.
    EXPECT_EQ(ofCategories({}), QStringList());
}

}  // namespace
}  // namespace zv
