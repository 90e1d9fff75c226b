#pragma once

// The suppliers' hub: what the shop owes its suppliers and the seven ways into their accounts;
// the opening balances with the cash payments, and the open credit purchase invoices.

#include <QCoroTask>
#include <QWidget>
#include <memory>

#include "screens/app_context.h"
#include "screens/suppliers/suppliers_kit.h"

class QLabel;

namespace zv {

class EmptyState;
class LinkCard;
class Party;

class SuppliersHubScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SuppliersHubScreen(AppContext& ctx, QWidget* parent = nullptr);
    void refresh();

  private:
    AppContext& ctx_;
    QLabel* debt_;
    QLabel* advance_;
    QLabel* count_;
};

class SupplierOpeningRow;

class SupplierOpeningScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SupplierOpeningScreen(AppContext& ctx, QWidget* parent = nullptr);
    QCoro::Task<> editOpening(std::shared_ptr<const Party> supplier);
    void refresh();

  private:
    AppContext& ctx_;
    EmptyState* empty_;
    QWidget* list_;
    std::unique_ptr<RowPool<SupplierOpeningRow>> rows_;
};

class OpenInvoicesSection;

class SupplierOpenInvoicesScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SupplierOpenInvoicesScreen(AppContext& ctx, QWidget* parent = nullptr);
    void refresh();

  private:
    AppContext& ctx_;
    EmptyState* empty_;
    QWidget* list_;
    QLabel* total_;
    std::unique_ptr<RowPool<OpenInvoicesSection>> sections_;
};

}  // namespace zv
