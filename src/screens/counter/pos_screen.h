#pragma once

// The counter: the catalog with each product's stock in the current store, the cart at one of
// three price levels, device picking for serialised products, and the checkout.

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/cart.h"
#include "screens/app_context.h"
#include "screens/counter/catalog_search.h"
#include "ui/chips.h"

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace zv {

class AppStore;
class EmptyState;
class Invoice;
class Product;
class TopBar;

// "سعر أول", "سعر ثاني", "سعر ثالث".
QString levelLabel(int level);

// The catalog as a grid of three columns: cell (row, column) is product row * 3 + column of the
// filtered list. The filter runs over the store's product list in its order.
class PosCatalogModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 3;
    enum Role {
        ProductRole = Qt::UserRole + 1,  // const Product* (null for the empty cells of the last row)
        NameRole,
        PriceTextRole,  // the price at the cart's level through money
        StockTextRole,  // "متوفر " + the store quantity
        LowStockRole,   // the store quantity is at or below the minimum
        ColorRole,      // the company's colour
        CartQtyRole,    // the quantity in the cart, 0 when none
    };

    PosCatalogModel(AppStore& store, const Cart& cart, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Sets the filter and runs it again.
    void setFilter(const QString& query, const QString& companyId, const QString& categoryId);
    // Runs the filter again over the store as it stands (after a store change).
    void refresh();
    // The store changed: the next run reads its product list again.
    void storeChanged() { stale_ = true; }
    // Prices, stock and cart marks changed; the filtered list did not.
    void repaintAll();

    int productCount() const { return int(shown_.size()); }
    const Product* productAt(int i) const { return shown_[i]; }
    std::shared_ptr<const Product> productAt(const QModelIndex& index) const;

  private:
    void run();

    AppStore& store_;
    const Cart& cart_;
    QString query_, companyId_, categoryId_;
    std::vector<const Product*> shown_;
    CatalogSearch search_;
    bool stale_ = true;
};

class PosScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit PosScreen(AppContext& ctx, QWidget* parent = nullptr);

    // ---- State and its operations
    Cart& cart() { return cart_; }
    int level() const { return cart_.level(); }
    void setLevel(int level);
    void add(const std::shared_ptr<const Product>& product);
    QCoro::Task<> addDevices(std::shared_ptr<const Product> product);
    void onSubmit(const QString& text);
    QCoro::Task<> checkout();
    double total() const;
    void selectCompany(const QString& id);
    void selectCategory(const QString& id);
    QString selectedCompany() const { return company_; }
    QString query() const { return query_; }
    PosCatalogModel* catalog() const { return model_; }

    // Rebuilds every text and the catalog from the store, in place.
    void refresh();

  private:
    void onStoreChanged();
    void showSaved(const std::shared_ptr<const Invoice>& invoice);  // after a sale, its detail
    void ensureCompany();
    void syncChips();
    void syncCart();
    QCoro::Task<> clearCart();
    void openInvoices();

    AppContext& ctx_;
    AppStore& store_;
    Cart cart_;
    QString company_, category_, query_;

    TopBar* bar_;
    QMenu* levelMenu_;
    QToolButton* clearButton_;
    QLineEdit* search_;
    QWidget* storeRow_;
    QLabel* storeLine_;
    CompanyCategoryChips chips_;
    PosCatalogModel* model_;
    QTableView* grid_;
    EmptyState* empty_;
    QPushButton* cartButton_;
    QLabel* cartText_;
    QLabel* cartTotal_;
};

}  // namespace zv
