/*
 * Keeps an index of the product list and answers text and category filters from it. The position
 * in entries_ is also the entry number in texts_, so a hit leads straight to its product. An
 * update must come before the queries, and the pointers they give are borrowed from the list.
 */
#include "screens/counter/catalog_search.h"

#include <QHash>

#include "data/app_store.h"
#include "data/product.h"

namespace zv {

namespace {

// Compares the shared buffer, not the characters. The copy keeps the old buffer alive, so its
// address cannot be reused; an equal text in another buffer merely causes a rebuild.
bool sameText(const QString& copy, const QString& own) {
    return copy.constData() == own.constData() && copy.size() == own.size();
}

}  // namespace

void CatalogSearch::update(const AppStore& store) {
    if (told_.since(store) || entries_.size() != store.products.size()) update(store.products);
}

template <class List>
void CatalogSearch::fill(const List& products) {
    bool same = entries_.size() == products.size();
    for (std::size_t i = 0; same && i < products.size(); ++i) {
        const Entry& e = entries_[i];
        const Product& p = *products[i];
        same = e.product == &p && sameText(e.name, p.name) && sameText(e.barcode, p.barcode) &&
               sameText(e.categoryId, p.categoryId);
    }
    if (same) return;

    entries_.clear();
    entries_.reserve(products.size());
    categories_.clear();
    QHash<QString, int> numbers;
    qsizetype length = 0;
    // Two separators a product: a name of 10 and a barcode of 13 characters need 25.
    for (const auto& p : products) length += p->name.size() + p->barcode.size() + 2;
    texts_.clear();
    texts_.reserve(length, products.size());
    for (const auto& p : products) {
        // Numbers follow first appearance: products of categories A, B, A get 0, 1, 0.
        auto it = numbers.constFind(p->categoryId);
        if (it == numbers.cend()) {
            it = numbers.insert(p->categoryId, int(categories_.size()));
            categories_.push_back(p->categoryId);
        }
        entries_.push_back({p.get(), p->name, p->barcode, p->categoryId, *it});
        texts_.beginEntry();
        texts_.add(p->name);
        texts_.add(p->barcode);
    }
}

void CatalogSearch::update(const ListView<Product>& products) {
    fill(products);
}

void CatalogSearch::update(const std::vector<std::shared_ptr<Product>>& products) {
    fill(products);
}

void CatalogSearch::matching(const QString& query, std::vector<const Product*>& out) const {
    out.clear();
    if (texts_.forEachHolding(query, [&](std::size_t i) { out.push_back(entries_[i].product); })) return;
    // A query that is never typed, read the long way rather than across two products.
    for (const Entry& e : entries_)
        if (e.name.contains(query) || e.barcode.contains(query)) out.push_back(e.product);
}

void CatalogSearch::inCategories(const std::vector<QString>& categoryIds,
                                 std::vector<const Product*>& out) const {
    out.clear();
    // Ids are compared once per distinct category; after that each product costs one lookup by
    // number.
    std::vector<char> wanted(categories_.size(), 0);
    bool any = false;
    for (const QString& id : categoryIds)
        for (std::size_t n = 0; n < categories_.size(); ++n)
            if (categories_[n] == id) {
                wanted[n] = 1;
                any = true;
            }
    if (!any) return;
    for (const Entry& e : entries_)
        if (wanted[std::size_t(e.category)]) out.push_back(e.product);
}

}  // namespace zv
