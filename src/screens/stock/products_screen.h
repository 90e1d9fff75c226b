#pragma once

// The stock tab: the products with their first price and stock, narrowed by company, by a filter
// key and by typed text, two figures at the top, and the bulk price change.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "screens/app_context.h"
#include "screens/counter/catalog_search.h"
#include "ui/row_model.h"

class QLineEdit;
class QListView;
class QPushButton;
class QToolButton;

namespace zv {

class AppStore;
class ChoiceChips;
class EmptyState;
class Product;
class StatCard;
class TovrixSync;

// The filtered products, in the store's order (newest first).
class ProductListModel final : public RowListModel<const Product*> {
    Q_OBJECT
  public:
    // `online` marks the products the online store shows; absent, none is marked.
    ProductListModel(AppStore& store, const TovrixSync* online, QObject* parent = nullptr);

    // `filter` is "all", "low" or "online"; an empty company means every company.
    void setFilter(const QString& filter, const QString& companyId, const QString& query);
    void refresh();
    // The store's own pointer to the product of the row.
    std::shared_ptr<const Product> productAt(int row) const;

  protected:
    // Plain pointers: the filter runs on every keystroke.
    QVariant rowData(const Product* const& product, int role) const override;

  private:
    AppStore& store_;
    const TovrixSync* online_;
    QString filter_ = QStringLiteral("all");
    QString companyId_;
    QString query_;
    CatalogSearch search_;  // the names and barcodes, read again only when they changed
    std::vector<const Product*> found_;
};

// The percent typed in the price dialog: nothing for text that is not a plain decimal number or
// reads 0 (the dialog then does nothing); a number beyond a double's range reads as infinite.
std::optional<double> readPercent(const QString& text);
// A number as the default decimal text writes it: 10 as "10.0", 2.5 as "2.5".
QString decimalText(double value);

class ProductsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit ProductsScreen(AppContext& ctx, QWidget* parent = nullptr);
    ProductListModel* model() const { return model_; }
    QString companyFilter() const { return company_; }
    void selectCompany(const QString& id);
    void selectFilter(const QString& key);
    QCoro::Task<> bulkPrices();
    void refresh();

  private:
    void syncCompanyChips();
    void syncList();

    AppContext& ctx_;
    QString filter_ = QStringLiteral("all");
    QString company_;
    QString query_;
    ProductListModel* model_;
    QToolButton* pricesButton_;
    StatCard* count_;
    StatCard* value_;
    StatCard* low_;
    QLineEdit* search_;
    QWidget* companyRow_;
    std::vector<QPushButton*> companyChips_;
    ChoiceChips* filters_;
    QListView* list_;
    EmptyState* empty_;
};

}  // namespace zv
