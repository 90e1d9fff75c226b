#pragma once

// Every invoice line of one product (sales, returns, purchases), newest first, with its stock,
// the quantities sold and bought and the number of movements.

#include <QAbstractListModel>
#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/app_store.h"
#include "screens/app_context.h"
#include "ui/row_model.h"

class QListView;

namespace zv {

class EmptyState;
class LinkCard;
class StatCard;

struct MovementFigures {
    double sold = 0;    // sale lines, returns lowering it
    double bought = 0;  // purchase lines
    int count = 0;
};
MovementFigures movementFigures(const std::vector<Movement>& movements);
// "+" and the quantity for stock that came in (0 included), "−" (U+2212) for stock that left.
QString movementEffectText(const Invoice& invoice, const Line& line);
bool movementAddsStock(const Invoice& invoice, const Line& line);
// "طلب أونلاين" / "متجر Tovrix" for an online sale, else the invoice's type label; then " #" and its number.
QString movementTitle(const Invoice& invoice);

class MovementModel final : public RowListModel<Movement> {
    Q_OBJECT
  public:
    using RowListModel::RowListModel;

  protected:
    QVariant rowData(const Movement& m, int role) const override;
};

class ProductMovementScreen final : public QWidget {
    Q_OBJECT
  public:
    ProductMovementScreen(AppContext& ctx, std::shared_ptr<const Product> product = nullptr,
                          QWidget* parent = nullptr);
    const std::shared_ptr<const Product>& product() const { return product_; }
    void setProduct(std::shared_ptr<const Product> product);
    MovementModel* model() const { return model_; }
    QCoro::Task<> pick();
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<const Product> product_;
    LinkCard* pickCard_;
    EmptyState* none_;
    QWidget* details_;
    StatCard *stock_, *sold_, *bought_, *count_;
    QWidget* noMovements_;
    MovementModel* model_;
    QListView* list_;
};

}  // namespace zv
