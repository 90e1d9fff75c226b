#pragma once

// The shop's desk for orders: the local orders customers place on the ordering screen and the
// orders imported from the online store, in four tabs by status, with the actions that move each
// one on and the switch that opens or closes the customers' ordering screen.

#include <QCoroTask>
#include <QFrame>
#include <QIcon>
#include <QWidget>
#include <memory>
#include <vector>

#include "screens/app_context.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace zv {

class EmptyState;
class OnlineOrder;
class SegmentedButtons;
class StoreChange;
class Spinner;
class ToggleSwitch;
class TovrixSync;

// The tab an order's status belongs to (0 to 3), or -1 for a status no tab shows.
int orderTab(const QString& status);
// The colour of a status's pill: new orange, preparing blue, delivering purple, delivered green,
// anything else red.
QColor orderStatusColor(const QString& status);

// One order: its header, customer, lines, totals, notes and action buttons. It is rebuilt when its
// order or the engine changes, so it only reads them when it is made.
class OrderCard final : public QFrame {
    Q_OBJECT
  public:
    OrderCard(AppContext& ctx, TovrixSync& sync, std::shared_ptr<const OnlineOrder> order,
              QWidget* parent = nullptr);
    const std::shared_ptr<const OnlineOrder>& order() const { return order_; }

  private:
    QPushButton* addButton(QWidget* row, const char* name, const QString& text, const char* variant,
                           const QColor& fill = {});
    void setLocal(const QString& status);
    QCoro::Task<> cancelLocal();
    QCoro::Task<> platform(QString action, QString done);
    QCoro::Task<> whatsApp();

    AppContext& ctx_;
    TovrixSync& sync_;
    std::shared_ptr<const OnlineOrder> order_;
};

class OnlineOrdersScreen final : public QWidget {
    Q_OBJECT
  public:
    OnlineOrdersScreen(AppContext& ctx, TovrixSync& sync, QWidget* parent = nullptr);
    void setTab(int tab);
    int tab() const { return tab_; }
    void refresh();

  private:
    QCoro::Task<> syncNow();
    // A commit of the store: only the cards of the orders it changed are made again.
    void storeChanged(const StoreChange& change);
    void refreshOpen();
    // The tabs' counts and the cards of the tab; with a change, the cards of orders it did not
    // name are kept.
    void refreshCards(const StoreChange* change);

    AppContext& ctx_;
    TovrixSync& sync_;
    int tab_ = 0;
    QToolButton* refresh_;
    QIcon refreshIcon_;
    Spinner* spinner_;
    SegmentedButtons* tabs_;
    ToggleSwitch* open_;
    QLabel* openIcon_;
    QLabel* openTitle_;
    QStackedWidget* pages_;
    QWidget* list_;
    QVBoxLayout* cards_;
    std::vector<OrderCard*> shownCards_;  // in the order of the layout
    EmptyState* empty_;
};

}  // namespace zv
