#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "screens/app_context.h"
#include "ui/icons.h"

class QLabel;
class QGridLayout;
class QVBoxLayout;

namespace zv {

class HeaderButton;
class ModuleTile;
class Pill;
class QuickTile;
class RepTracker;
class SalesLineChart;
class StatCard;
class TapFrame;
class ToggleSwitch;

// The screens the dashboard's tiles and cards push.
enum class DashTarget {
    FinancialPosition,
    Safe,
    Invoices,
    ProductMovement,
    Purchase,
    Suppliers,
    OnlineOrders,
    Reps,
    RepsMap,
    Reports,
    CustomerShop,
    Settings,
};
using ScreenFactory = std::function<QWidget*(AppContext&)>;
// Where the screens join (with the shell's other screens); an empty function while that screen
// is not part of the application yet, and its tile is then left out.
ScreenFactory dashboardScreenFactory(DashTarget target);

// Tab 0: the day at a glance. It keeps no state of its own: every notification of the store
// (and every tick of the reps' tracker) updates its views in place.
class DashboardScreen final : public QWidget {
    Q_OBJECT
  public:
    DashboardScreen(AppContext& ctx, std::function<void(int)> onTab, QWidget* parent = nullptr);

    // The titles of the tiles shown now, in order.
    QStringList quickTitles() const;
    QStringList moduleTitles() const;
    void refresh();      // everything the store shows
    void refreshReps();  // the live card alone

  private:
    struct Item {
        QString title;
        Icon icon;
        bool managerOnly;
        std::function<void()> tap;
        QWidget* tile = nullptr;
    };
    void push(const ScreenFactory& make);
    void buildHeader(QWidget* page, QVBoxLayout* col);
    QWidget* buildRepsCard(QWidget* parent);
    QWidget* buildOnlineCard(QWidget* parent);
    QWidget* buildLowStock(QWidget* parent);

    AppContext& ctx_;
    std::function<void(int)> onTab_;
    QPointer<RepTracker> reps_;
    std::vector<Item> quick_;
    std::vector<Item> modules_;
    ModuleTile* onlineTile_ = nullptr;
    QGridLayout* moduleGrid_ = nullptr;

    QLabel* greeting_;
    QLabel* date_;
    HeaderButton* bell_ = nullptr;
    QLabel* todaySales_;
    QLabel* invoicesChip_;
    QWidget* profitChip_;
    QLabel* profitText_;
    QLabel* cashChip_;
    SalesLineChart* chart_;

    QLabel* repsLine_ = nullptr;
    QLabel* repsCollected_ = nullptr;

    QLabel* onlineLine_;
    Pill* onlinePill_;
    ToggleSwitch* storeOpen_;

    std::vector<StatCard*> stats_;
    QWidget* stockOk_;
    std::vector<QWidget*> lowRows_;
};

}  // namespace zv
