#pragma once

// The screen the shop's own customers order wholesale goods on: the online products at the
// wholesale price, a cart capped at the main store's stock, the delivery details and the orders
// placed in this visit. Payment is on delivery; nothing moves until the shop delivers.

#include <QAbstractTableModel>
#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "screens/app_context.h"
#include "ui/chips.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace zv {

class AppStore;
class Product;

// What a tap on a product card asks for.
enum class ShopCardAction { None, Add, Minus, Plus };

// The catalogue as a grid of two columns: cell (row, column) is product row * 2 + column of the
// products that pass the filter, in the store's order.
class CustomerShopModel final : public QAbstractTableModel {
    Q_OBJECT
  public:
    static constexpr int kColumns = 2;
    enum Role {
        ProductRole = Qt::UserRole + 1,  // Product* (null for the empty cell of the last row)
        NameRole,
        PriceTextRole,  // the wholesale price through money, " / " and the unit
        ColorRole,      // the company's colour
        CartQtyRole,    // the quantity in the cart, 0 when none
    };
    using Cart = std::vector<std::pair<QString, double>>;

    CustomerShopModel(AppStore& store, const Cart& cart, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Runs the filter again with these choices over the store as it stands.
    void setFilter(const QString& search, const QString& companyId, const QString& categoryId);
    // Cart quantities changed; the filtered list did not.
    void repaintAll();

    int productCount() const { return int(shown_.size()); }
    const std::shared_ptr<const Product>& productAt(int i) const { return shown_[std::size_t(i)]; }
    std::shared_ptr<const Product> productAt(const QModelIndex& index) const;
    QModelIndex indexOf(const QString& productId) const;

  private:
    AppStore& store_;
    const Cart& cart_;
    std::vector<std::shared_ptr<const Product>> shown_;
};

class CustomerShopScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit CustomerShopScreen(AppContext& ctx, QWidget* parent = nullptr);

    void refresh();
    // The cart step of a product: +1 or -1. Only a rise is held to the main store's stock.
    void step(const std::shared_ptr<const Product>& product, int step);
    double cartQty(const QString& productId) const;
    const CustomerShopModel::Cart& cart() const { return cart_; }
    double total() const;
    CustomerShopModel* catalog() const { return model_; }
    QTableView* grid() const { return grid_; }
    // Where on the grid the card's button for that action is (in the grid's viewport).
    QRect actionRect(const QString& productId, ShopCardAction action) const;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void selectCompany(const QString& id);
    void selectCategory(const QString& id);
    void syncChips();
    void syncCart();
    QCoro::Task<> checkout();
    QCoro::Task<> placed(qint64 number);
    void myOrders();

    AppContext& ctx_;
    AppStore& store_;
    CustomerShopModel::Cart cart_;
    QString company_, category_, search_;
    std::optional<QString> lastPhone_;
    // The orders of this visit: the screen opens without a PIN, so only these are shown back.
    std::vector<QString> placed_;

    QWidget* back_;
    QStackedWidget* pages_;
    QWidget* openPage_;
    QWidget* closedPage_;
    QLineEdit* searchField_;
    CompanyCategoryChips chips_;
    CustomerShopModel* model_;
    QTableView* grid_;
    QWidget* cartBox_;
    QLabel* cartText_;
    QLabel* cartTotal_;
};

}  // namespace zv
