// Catalog and stock: the three catalog levels, products, bulk price changes, and the read-only
// queries over the catalog and the stock.

#include <QSet>
#include <algorithm>
#include <array>

#include "data/money.h"
#include "data/store_engine.h"

namespace zv {

namespace {

// A new company takes the colour at (companies before it) mod 8.
constexpr std::array<qint64, 8> kCompanyPalette = {0xFFF7931E, 0xFFE53935, 0xFF2D8CF0, 0xFF16A34A,
                                                   0xFF8E44AD, 0xFF00897B, 0xFFD35400, 0xFF3949AB};
// Used when a new category's section, or that section's company, isn't found.
constexpr qint64 kFallbackCategoryColor = 0xFFF7931E;

// Scans in list order, so of several records with one id the earliest wins; null when none
// matches.
template <class T>
std::shared_ptr<T> firstWithId(const RecordList<T>& list, const QString& id) {
    for (const auto& r : list)
        if (r->id == id) return r;
    return nullptr;
}

}  // namespace

// ---- Changes

std::shared_ptr<Company> StoreEngine::addCompany(const QString& name) {
    auto c = std::make_shared<Company>();
    c->id = newId();
    c->name = name;
    // Must come before the push, while size() still counts only the earlier companies: the ninth
    // finds 8 and takes index 0 again.
    c->color = kCompanyPalette[companies.size() % kCompanyPalette.size()];
    companies.push_back(c);
    _commit(Changes{});  // last in its list
    return c;
}

std::shared_ptr<Section> StoreEngine::addSection(const QString& companyId, const QString& name) {
    auto s = std::make_shared<Section>();
    s->id = newId();
    s->companyId = companyId;
    s->name = name;
    sections.push_back(s);
    _commit(Changes{});  // last in its list
    return s;
}

std::shared_ptr<ProductCategory> StoreEngine::addCategory(const QString& sectionId, const QString& name) {
    auto c = std::make_shared<ProductCategory>();
    c->id = newId();
    c->sectionId = sectionId;
    c->name = name;
    // The colour is copied from the company two levels up, so the category holds its own value
    // from then on. An unknown section doesn't stop the category from being added.
    const auto section = sectionById(sectionId);
    const auto company = section ? companyById(section->companyId) : nullptr;
    c->color = company ? company->color : kFallbackCategoryColor;
    categories.push_back(c);
    _commit(Changes{});  // last in its list
    return c;
}

void StoreEngine::upsertProduct(const std::shared_ptr<Product>& product) {
    // Compares pointers, not ids: a separate object carrying a listed product's id counts as new
    // and goes in front.
    if (std::find(products.begin(), products.end(), product) == products.end()) {
        products.insert(products.begin(), product);
        // The id index has to learn of the insertion, as productById answers from it.
        productIds_.putFirst(products, product);
    }
    _commit(Changes{}.add(product));  // edited in place, or first in its list
}

std::shared_ptr<Product> StoreEngine::saveProduct(const std::shared_ptr<const Product>& given,
                                                  const Product& values) {
    const std::shared_ptr<Product> product = _own(given);
    StoreTransaction txn(*this);
    // What put returns, not the record looked up above, is passed on and given to the caller.
    std::shared_ptr<Product> target = txn.put(product, values);
    upsertProduct(target);
    txn.commit();
    return target;
}

void StoreEngine::deleteProduct(const std::shared_ptr<const Product>& given) {
    const std::shared_ptr<Product> product = _own(given);
    // Invoices, devices and orders keep the id and name they recorded.
    StoreTransaction txn(*this);
    // Has to be asked before the removal, after which the product could no longer be found; the id
    // index is told only of products that were listed.
    const bool listed = std::find(products.begin(), products.end(), product) != products.end();
    txn.remove(products, product);
    if (listed) productIds_.removed(products, *product);
    txn.commit();  // the list's length tells the save
}

void StoreEngine::adjustPrices(const std::optional<QString>& companyId, double percentage) {
    // The chosen list shares its records with the store, so the loop edits the store's own
    // products. Without a company every product is chosen, including those whose category is
    // unknown.
    const RecordList<Product> chosen = companyId ? productsOfCompany(*companyId) : products;
    // A percentage of 10 gives 1.1 and -5 gives 0.95. Changes compound, so +10 followed by -10
    // takes 100 to 110 and then to 99, before rounding. The cost is left alone.
    const double factor = percentage / 100 + 1;
    Changes changes;
    for (const auto& p : chosen) {
        p->price = roundQuarter(p->price * factor);
        p->wholesalePrice = roundQuarter(p->wholesalePrice * factor);
        p->price3 = roundQuarter(p->price3 * factor);
        changes.add(p);
    }
    // One commit names all the changed products, rather than one commit for each.
    _commit(changes);
}

// ---- Lookups

std::shared_ptr<Product> StoreEngine::productById(const QString& id) const {
    return productIds_.find(products, id);
}
std::shared_ptr<Company> StoreEngine::companyById(const QString& id) const {
    return firstWithId(companies, id);
}
std::shared_ptr<Section> StoreEngine::sectionById(const QString& id) const {
    return firstWithId(sections, id);
}
std::shared_ptr<ProductCategory> StoreEngine::categoryById(const QString& id) const {
    return firstWithId(categories, id);
}

RecordList<Section> StoreEngine::sectionsOf(const QString& companyId) const {
    RecordList<Section> out;
    for (const auto& s : sections)
        if (s->companyId == companyId) out.push_back(s);
    return out;
}

RecordList<ProductCategory> StoreEngine::categoriesOfSection(const QString& sectionId) const {
    RecordList<ProductCategory> out;
    for (const auto& c : categories)
        if (c->sectionId == sectionId) out.push_back(c);
    return out;
}

RecordList<ProductCategory> StoreEngine::categoriesOfCompany(const QString& companyId) const {
    // Sections are gathered into a set first, so one pass over the categories is enough and the
    // result keeps the category list's order, not grouped by section.
    QSet<QString> sectionIds;
    for (const auto& s : sections)
        if (s->companyId == companyId) sectionIds.insert(s->id);
    RecordList<ProductCategory> out;
    for (const auto& c : categories)
        if (sectionIds.contains(c->sectionId)) out.push_back(c);
    return out;
}

RecordList<Product> StoreEngine::productsOfCompany(const QString& companyId) const {
    // A product knows only its category, so the company is reached through categories and
    // sections. A product whose category or section is missing belongs to no company and is left
    // out.
    QSet<QString> categoryIds;
    for (const auto& c : categoriesOfCompany(companyId)) categoryIds.insert(c->id);
    RecordList<Product> out;
    for (const auto& p : products)
        if (categoryIds.contains(p->categoryId)) out.push_back(p);
    return out;
}

std::shared_ptr<Section> StoreEngine::sectionOfCategory(const QString& categoryId) const {
    const auto c = categoryById(categoryId);
    // With no such category the lookup goes on with an empty id instead of dereferencing null;
    // companyOfCategory does the same one level higher.
    return sectionById(c ? c->sectionId : QString());
}

std::shared_ptr<Company> StoreEngine::companyOfCategory(const QString& categoryId) const {
    const auto s = sectionOfCategory(categoryId);
    return companyById(s ? s->companyId : QString());
}

std::shared_ptr<Company> StoreEngine::companyOf(const Product& product) const {
    return companyOfCategory(product.categoryId);
}

QString StoreEngine::categoryName(const QString& categoryId) const {
    const auto c = categoryById(categoryId);
    return c ? c->name : QStringLiteral("بدون تصنيف");
}

QString StoreEngine::companyName(const Product& product) const {
    const auto c = companyOf(product);
    return c ? c->name : QStringLiteral("بدون شركة");
}

// ---- Stock figures

RecordList<Product> StoreEngine::lowStock() const {
    RecordList<Product> out;
    // Reaching the minimum is enough: a stock of 3 with a minimum of 3 is listed, as is 0 with 0.
    for (const auto& p : products)
        if (p->stock <= p->minStock) out.push_back(p);
    // Lowest stock first; the stable sort keeps the product list's order among equal stocks.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a->stock < b->stock; });
    return out;
}

double StoreEngine::storeValue(const QString& storeId) const {
    double sum = 0;
    // A negative quantity counts as zero, so it can't reduce the worth of the other products.
    for (const auto& p : products) sum += std::max(0.0, p->qtyIn(storeId)) * p->cost;
    return sum;
}

double StoreEngine::stockValue() const {
    const QStringList stores = storeIds();
    // The running sum has one column for each store, in the order of this list. Once the stores
    // differ in number, id or order, the old columns no longer fit and the sum starts afresh.
    if (stores != stockSumStores_) {
        stockSum_.reset();
        stockSumStores_ = stores;
    }
    return stockSum_.value(
        products, commits_, [this](quint64 since) { return _namedSince<Product>(since); },
        std::size_t(stores.size()),
        [&stores](const Product& p, double* out) {
            // Clamped store by store, before adding: 5 in one store and -2 in another at a cost of
            // 10 give 50, not 30.
            for (qsizetype i = 0; i < stores.size(); ++i) out[i] = std::max(0.0, p.qtyIn(stores[i])) * p.cost;
        });
}

std::vector<Movement> StoreEngine::movementsOf(const QString& productId) const {
    std::vector<Movement> out;
    // Follows the invoice list's order, and a product on two lines of one invoice gives two
    // movements. Each holds a pointer into the invoice's own lines, usable only while that line
    // stays in place.
    for (const auto& inv : invoices)
        for (const auto& line : inv->lines)
            if (line.productId == productId) out.push_back({inv, &line});
    return out;
}

}  // namespace zv
