#pragma once

// The counter's catalog filters over every product of the shop on each keystroke, so their
// reading of the product list is kept ready: names and barcodes in one text that a single pass
// searches, and each product's category as a small number.

#include <QString>
#include <memory>
#include <vector>

#include "screens/common/joined_texts.h"
#include "ui/store_told.h"

namespace zv {

class Product;
template <class T>
class ListView;

class CatalogSearch {
  public:
    // Takes in the list as it stands when it differs from the one last read (another product,
    // order, name, barcode or category). It looks at every product: call it when the store
    // changed, not on every keystroke.
    void update(const ListView<Product>& products);
    void update(const std::vector<std::shared_ptr<Product>>& products);
    // The same for the store's products, looked at again only after the store told of a change
    // (every change a screen can see is told) or when the list's length moved: a keystroke then
    // costs no walk over the products.
    void update(const AppStore& store);

    // The products whose name or barcode contains `query` (letter case counts), in the list's
    // order. The query is not empty.
    void matching(const QString& query, std::vector<const Product*>& out) const;
    // The products of any of the categories, in the list's order.
    void inCategories(const std::vector<QString>& categoryIds, std::vector<const Product*>& out) const;

  private:
    template <class List>
    void fill(const List& products);
    struct Entry {
        const Product* product;
        // Copies sharing the product's own texts: a text changed in place leaves its copy behind,
        // which tells that the product changed.
        QString name, barcode, categoryId;
        int category;
    };
    std::vector<Entry> entries_;
    JoinedTexts texts_;                // every product's name and barcode, an entry each
    std::vector<QString> categories_;  // the distinct category ids, by number
    StoreTold told_;                   // whether the store read through update(store) told of a change since
};

}  // namespace zv
