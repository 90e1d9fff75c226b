#pragma once

#include <QCoroTask>
#include <QFrame>
#include <QWidget>
#include <memory>

#include "data/wallet.h"
#include "screens/app_context.h"

class QLabel;
class QListView;
class QVBoxLayout;

namespace zv {

class AppStore;
class StatCard;
class RowKV;
class TopBar;
class SectionTitle;
class EmptyState;
class WalletTxModel;

// The share of the daily limit used today, as a thin bar (red above 85 %).
class LimitBar final : public QWidget {
    Q_OBJECT
  public:
    LimitBar(double share, const QColor& color, QWidget* parent = nullptr);
    double share() const { return share_; }
    QColor color() const { return color_; }
    QSize sizeHint() const override { return {100, 6}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    double share_;
    QColor color_;
};

// Every wallet: the balance of all, today's and this month's commission, a card per wallet
// with its quick services, and today's transactions as painted rows (a busy day has thousands).
class WalletsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit WalletsScreen(AppContext& ctx, QWidget* parent = nullptr);
    // Today's transactions, newest first, with the wallet's name in each row.
    WalletTxModel* todayModel() const { return todayModel_; }

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    void refresh();
    bool stale_ = true;

    AppContext& ctx_;
    StatCard* total_;
    StatCard* today_;
    StatCard* month_;
    QVBoxLayout* cards_;
    QWidget* todayBox_;
    WalletTxModel* todayModel_;
    QListView* todayList_;
    QWidget* fab_;
};

// One wallet: its figures and rates, a new transaction, the reconciliation with the balance the
// provider shows, and its transactions by day.
class WalletDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShown = 200;
    WalletDetailScreen(AppContext& ctx, std::shared_ptr<const Wallet> wallet, QWidget* parent = nullptr);
    QCoro::Task<> reconcile();
    WalletTxModel* model() const { return model_; }

  private:
    void refresh();

    AppContext& ctx_;
    std::shared_ptr<const Wallet> wallet_;
    TopBar* bar_;
    QLabel* provider_;
    QLabel* number_;
    QVBoxLayout* rows_;
    SectionTitle* heading_;
    EmptyState* empty_;
    WalletTxModel* model_;
    QListView* list_;
};

}  // namespace zv
