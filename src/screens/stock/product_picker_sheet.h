#pragma once

// The bottom sheet in which one product is picked by name or barcode (purchases, the product
// movement screen, repair parts).

#include <QAbstractListModel>
#include <QCoroTask>
#include <functional>
#include <memory>
#include <vector>

#include "screens/counter/catalog_search.h"
#include "ui/bottom_sheet.h"
#include "ui/row_model.h"

class QLineEdit;
class QListView;

namespace zv {

class AppStore;
class Product;

// Every product of the store in its order (newest first); while the query is not empty only
// those whose name or barcode holds it.
class PickerModel final : public RowListModel<const Product*> {
    Q_OBJECT
  public:
    PickerModel(AppStore& store, QObject* parent = nullptr);
    void setQuery(const QString& query);  // trimmed here
    // The store's own pointer to the product of the row.
    std::shared_ptr<const Product> productAt(int row) const;

  protected:
    // Plain pointers: the filter runs on every keystroke.
    QVariant rowData(const Product* const& product, int role) const override;

  private:
    AppStore& store_;
    QString query_;
    CatalogSearch search_;  // the names and barcodes, read again only when they changed
};

class ProductPickerSheet final : public BottomSheet {
    Q_OBJECT
  public:
    ProductPickerSheet(QWidget* context, AppStore& store);
    PickerModel* model() const { return model_; }
    QLineEdit* search() const { return search_; }
    // Closes the sheet with the product.
    void pick(const std::shared_ptr<const Product>& product);

    // Opens the sheet and gives the picked product, or null when it was dismissed.
    static QCoro::Task<std::shared_ptr<const Product>> choose(QWidget* context, AppStore& store);

  private:
    PickerModel* model_;
    QLineEdit* search_;
    QListView* list_;
    std::function<void(std::shared_ptr<const Product>)> onPick_;
};

}  // namespace zv
