#pragma once

// Used phones bought from a person or taken in trade: the list, and one buy with its inspection,
// its seller and a way to the phone's history. Both only read the store.

#include <QAbstractListModel>
#include <QWidget>
#include <memory>
#include <vector>

#include "screens/app_context.h"

class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace zv {

class AppStore;
class EmptyState;
class Pill;
class RowKV;
class TopBar;
class UsedBuy;

class UsedBuyListModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit UsedBuyListModel(AppStore& store, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void refresh();
    std::shared_ptr<const UsedBuy> buyAt(int row) const;

  private:
    AppStore& store_;
};

class UsedBuysScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit UsedBuysScreen(AppContext& ctx, QWidget* parent = nullptr);
    UsedBuyListModel* model() const { return model_; }
    void refresh();

  private:
    AppContext& ctx_;
    UsedBuyListModel* model_;
    QListView* list_;
    EmptyState* empty_;
};

class UsedBuyDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    UsedBuyDetailScreen(AppContext& ctx, std::shared_ptr<const UsedBuy> buy, QWidget* parent = nullptr);
    const std::shared_ptr<const UsedBuy>& buy() const { return buy_; }
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<const UsedBuy> buy_;
    QLabel* product_;
    QLabel* imei_;
    Pill* tradePill_;
    RowKV* price_;
    RowKV* date_;
    RowKV* cashier_;
    RowKV* battery_;
    RowKV* seller_;
    RowKV* phone_;
    RowKV* idNo_;
    QLabel* notes_;
    QPushButton* history_;
};

}  // namespace zv
