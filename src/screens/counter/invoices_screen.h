#pragma once

// The invoice list with its three tabs, and the one screen that shows an invoice.

#include <QAbstractListModel>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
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
class InvoiceCard;
class TopBar;
class UsedBuy;

// What the list row's pill says, and its colour.
struct InvoicePill {
    QString text;
    QColor color;
};
InvoicePill invoicePill(const Invoice& invoice);

// A text of the invoice card as the card shows it.
struct InvoiceCardText {
    QString text;  // with the direction marks it is shown with
    QRect rect;    // where the card lays it out, in the card's coordinates
    bool shown = false;
};

// The message text of an invoice for the messaging link.
QString invoiceShareText(const AppSettings& settings, const Invoice& invoice, const UsedBuy* tradeIn,
                         const QString& tradeInProductName);

// The invoices of one tab, in the store's order (newest first).
class InvoiceListModel final : public RowListModel<std::shared_ptr<const Invoice>> {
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
    std::shared_ptr<const Invoice> invoiceAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<const Invoice>& invoice, int role) const override;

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
    InvoiceDetailScreen(AppContext& ctx, std::shared_ptr<const Invoice> invoice, QWidget* parent = nullptr);
    const std::shared_ptr<const Invoice>& invoice() const { return invoice_; }
    // "نقدي", "آجل", or "تقسيط T-" and the plan's number.
    QString paymentMethod() const;
    QString shareText() const;
    void refresh();
    // The card, which paints most of its texts itself.
    QWidget* card() const;
    // Part "key" or "value" of a row ("r_paid"), or a cell of a line: "line0" with "name", "qty",
    // "price" or "total". None for a name the card does not have.
    std::optional<InvoiceCardText> cardText(const char* row, const char* part) const;

  private:
    std::shared_ptr<const UsedBuy> tradeIn() const;
    std::shared_ptr<const InstallmentPlan> plan() const;

    AppContext& ctx_;
    AppStore& store_;
    std::shared_ptr<const Invoice> invoice_;
    TopBar* bar_;
    InvoiceCard* card_;
    QLabel* words_;
    QPushButton* planButton_;
};

}  // namespace zv
