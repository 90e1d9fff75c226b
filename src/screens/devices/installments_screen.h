#pragma once

// The shop's installment plans: what is late, what falls due in the next days, what customers
// still owe, and every running and finished plan; with the payment reminder sent from here and
// from the plan's screen.

#include <QAbstractListModel>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/app_store.h"
#include "screens/app_context.h"
#include "ui/row_model.h"

class QListView;
class QStackedWidget;

namespace zv {

class EmptyState;
class SegmentedButtons;
class StatCard;

// The reminder of one installment for the plan's customer, line by line.
QString installmentReminder(const AppStore& store, const InstallmentPlan& plan, const Installment& inst,
                            const Party& customer);

// What the screen shows, computed from the store at once.
struct InstallmentsView {
    std::vector<DueInstallment> due;  // late, due today or in the next three days; earliest first
    double lateTotal = 0;             // open amounts of the late ones
    double soonTotal = 0;             // open amounts of the others
    std::vector<std::shared_ptr<const InstallmentPlan>> running, finished;
    double owed = 0;  // what the running plans still hold
};
InstallmentsView installmentsView(const AppStore& store);

// The due installments (tab 0).
class DueListModel final : public RowListModel<DueInstallment> {
    Q_OBJECT
  public:
    explicit DueListModel(AppStore& store, QObject* parent = nullptr);
    const DueInstallment& at(int row) const { return rowAt(row); }
    // The customer to remind, when the plan's customer exists and has a phone.
    std::shared_ptr<const Party> remindable(int row) const;

  protected:
    QVariant rowData(const DueInstallment& due, int role) const override;

  private:
    std::shared_ptr<const Party> remindable(const DueInstallment& due) const;
    AppStore& store_;
};

// Running or finished plans (tabs 1 and 2).
class PlanListModel final : public RowListModel<std::shared_ptr<const InstallmentPlan>> {
    Q_OBJECT
  public:
    explicit PlanListModel(AppStore& store, QObject* parent = nullptr);
    std::shared_ptr<const InstallmentPlan> planAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<const InstallmentPlan>& plan, int role) const override;

  private:
    AppStore& store_;
};

class InstallmentsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit InstallmentsScreen(AppContext& ctx, QWidget* parent = nullptr);
    void setTab(int tab);
    int tab() const { return tab_; }
    DueListModel* dueModel() const { return due_; }
    PlanListModel* planModel(int tab) const { return tab == 1 ? running_ : finished_; }
    // The due row's chat button: the reminder to its customer (when the button is enabled).
    void remind(int row);
    void openPlan(const std::shared_ptr<const InstallmentPlan>& plan);
    void refresh();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    AppContext& ctx_;
    int tab_ = 0;
    StatCard* late_;
    StatCard* soon_;
    StatCard* owed_;
    SegmentedButtons* tabs_;
    QStackedWidget* pages_;
    DueListModel* due_;
    PlanListModel* running_;
    PlanListModel* finished_;
    QListView* dueList_;
    EmptyState* noDue_;
};

}  // namespace zv
