#pragma once

// The invoice list with its three tabs, and the one screen that shows an invoice.

#include <QAbstractListModel>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "screens/app_context.h"
#include "ui/row_model.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace zv {

class AppSettings;
class AppStore;
class EmptyState;
class InstallmentPlan;
class Invoice;
class TopBar;
class UsedBuy;

// What the list row's pill says, and its colour.
struct InvoicePill {
    QString text;
    QColor color;
};
InvoicePill invoicePill(const Invoice& invoice);

// The message text of an invoice for the messaging link.
QString invoiceShareText(const AppSettings& settings, const Invoice& invoice, const UsedBuy* tradeIn,
                         const QString& tradeInProductName);

// The invoices of one tab, in the store's order (newest first).
class InvoiceListModel final : public RowListModel<std::shared_ptr<Invoice>> {
    Q_OBJECT
  public:
    enum class Tab { Sales, Online, Purchases };
    enum Role {
        InvoiceRole = Qt::UserRole + 1,
        NumberRole,
        TitleRole,
        DateRole,
        TotalRole,
        PillRole,
        PillColorRole,
        SaleRole
    };

    InvoiceListModel(AppStore& store, Tab tab, QObject* parent = nullptr);
    void refresh();
    std::shared_ptr<Invoice> invoiceAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<Invoice>& invoice, int role) const override;

  private:
    AppStore& store_;
    Tab tab_;
};

class InvoicesScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit InvoicesScreen(AppContext& ctx, QWidget* parent = nullptr);
    void setTab(int tab);
    InvoiceListModel* model(int tab) const { return models_[tab]; }

  private:
    void refresh();
    AppContext& ctx_;
    QStackedWidget* pages_;
    std::vector<InvoiceListModel*> models_{3, nullptr};
    std::vector<QListView*> lists_{3, nullptr};
    std::vector<EmptyState*> empties_{3, nullptr};
    std::vector<QPushButton*> tabs_;
};

class InvoiceDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    InvoiceDetailScreen(AppContext& ctx, std::shared_ptr<Invoice> invoice, QWidget* parent = nullptr);
    const std::shared_ptr<Invoice>& invoice() const { return invoice_; }
    // "نقدي", "آجل", or "تقسيط T-" and the plan's number.
    QString paymentMethod() const;
    QString shareText() const;
    void refresh();

  private:
    std::shared_ptr<UsedBuy> tradeIn() const;
    std::shared_ptr<InstallmentPlan> plan() const;
    // `tone` names the colour of the card's sheet, none for the text colour.
    QLabel* row(const char* name, const QString& key, bool bold = false, const char* tone = nullptr);

    AppContext& ctx_;
    AppStore& store_;
    std::shared_ptr<Invoice> invoice_;
    TopBar* bar_;
    QWidget* card_;
    QPushButton* planButton_;
};

}  // namespace zv
