#pragma once

// One installment plan: its figures, its schedule with the state of every installment and its
// guarantor; where installments and late fees are collected, the reminder is sent and the
// contract and the sale invoice are opened.

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zv {

class InstallmentPlan;
class RowKV;
class TopBar;

class PlanDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    PlanDetailScreen(AppContext& ctx, std::shared_ptr<const InstallmentPlan> plan, QWidget* parent = nullptr);
    const std::shared_ptr<const InstallmentPlan>& plan() const { return plan_; }

    QCoro::Task<> collect();
    QCoro::Task<> collectLateFee();
    void remind();
    void refresh();

  private:
    void rebuildSchedule();

    AppContext& ctx_;
    std::shared_ptr<const InstallmentPlan> plan_;
    QLabel* customer_;
    QLabel* phone_;
    RowKV* goods_;
    RowKV* down_;
    RowKV* markup_;
    RowKV* total_;
    RowKV* paid_;
    RowKV* remaining_;
    RowKV* lateFee_;
    RowKV* feesDue_;
    QPushButton* collect_;
    QPushButton* collectFee_;
    QPushButton* remind_;
    QPushButton* invoice_;
    QVBoxLayout* schedule_;
    QFrame* guarantor_;
    RowKV* gName_;
    RowKV* gPhone_;
    RowKV* gIdNo_;
};

}  // namespace zv
