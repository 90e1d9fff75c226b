#pragma once

// What the shop owes its suppliers and has paid them in advance, and the check of every
// supplier's stored balance against its movements.

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"
#include "screens/suppliers/suppliers_kit.h"

class QLabel;
class QToolButton;

namespace zv {

class EmptyState;
class Party;
class RowKV;

class RemainingRow;

// The suppliers owed more than 0.01, largest first, with their open invoices and a share action.
class SupplierRemainingReport final : public QWidget {
    Q_OBJECT
  public:
    explicit SupplierRemainingReport(AppContext& ctx, QWidget* parent = nullptr);
    // The message the share action sends: the shop, the day, one line per supplier, the total.
    QString shareText() const;
    void refresh();

  private:
    struct Row {
        std::shared_ptr<const Party> supplier;
        qsizetype openInvoices;
    };
    std::vector<Row> rows() const;

    AppContext& ctx_;
    QToolButton* share_;
    EmptyState* empty_;
    QWidget* card_;
    RowKV* total_;
    std::unique_ptr<RowPool<RemainingRow>> rows_;
};

class BalancesSection;

// Two sections: the suppliers the shop owes and those it has paid in advance.
class SupplierBalancesReport final : public QWidget {
    Q_OBJECT
  public:
    explicit SupplierBalancesReport(AppContext& ctx, QWidget* parent = nullptr);
    void refresh();

  private:
    AppContext& ctx_;
    BalancesSection* owed_;
    BalancesSection* advances_;
};

class AuditRow;

// Every supplier's stored balance beside the one its movements give, with the correction.
class SupplierAuditScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SupplierAuditScreen(AppContext& ctx, QWidget* parent = nullptr);
    // Asks the manager, naming both balances, and then sets the stored balance to the computed.
    QCoro::Task<> fix(std::shared_ptr<const Party> supplier);
    void refresh();

  private:
    AppContext& ctx_;
    QWidget* header_;
    QLabel* headerIcon_;
    QLabel* headerText_;
    QLabel* checked_;
    std::unique_ptr<RowPool<AuditRow>> rows_;
};

}  // namespace zv
