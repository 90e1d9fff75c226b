#pragma once

// Customers and suppliers: the list of one kind, the form that adds or edits a party, and the
// account screen of one party with its settlement, reminder and statement.

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QWidget>
#include <memory>
#include <vector>

#include "data/ledger_entry.h"
#include "screens/app_context.h"
#include "ui/row_model.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace zv {

class AppSettings;
class AppStore;
class EmptyState;
class Party;
class TextField;
class TopBar;

// The balance label of a party: "خالص" in green, "عليه" in red when the party owes the shop
// (a customer above zero, a supplier below), else "له" in blue, each with the absolute amount.
struct BalancePill {
    QString text;
    QColor color;
};
BalancePill balancePill(const Party& party);

// The three lines of the messaging reminder.
QString partyReminderText(const AppSettings& settings, const Party& party);

// The parties of one kind that match the query, in the store's order (newest first).
class PartyListModel final : public RowListModel<std::shared_ptr<const Party>> {
    Q_OBJECT
  public:
    PartyListModel(AppStore& store, bool suppliers, QObject* parent = nullptr);
    // The query is trimmed; names and phones are searched as typed.
    void setQuery(const QString& query);
    void refresh();
    const std::shared_ptr<const Party>& partyAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<const Party>& party, int role) const override;

  private:
    AppStore& store_;
    bool suppliers_;
    QString query_;
};

class PartiesScreen final : public QWidget {
    Q_OBJECT
  public:
    // `pushed`: opened over another screen, so its bar has a back button.
    PartiesScreen(AppContext& ctx, bool suppliers, bool pushed = false, QWidget* parent = nullptr);
    bool suppliers() const { return suppliers_; }
    PartyListModel* model() const { return model_; }
    void refresh();

  private:
    void syncList();

    AppContext& ctx_;
    bool suppliers_;
    PartyListModel* model_;
    QLabel* total_;
    QLabel* count_;
    QLineEdit* search_;
    QListView* list_;
    EmptyState* empty_;
};

class PartyFormScreen final : public QWidget {
    Q_OBJECT
  public:
    // `party` null: a new party of the kind `supplier`.
    PartyFormScreen(AppContext& ctx, bool supplier, std::shared_ptr<const Party> party = nullptr,
                    QWidget* parent = nullptr);
    // Runs the save steps; false when refused (the form stays open).
    bool save();

  private:
    AppContext& ctx_;
    bool supplier_;
    std::shared_ptr<const Party> party_;
    TextField* name_;
    TextField* phone_;
    TextField* address_;
    TextField* limit_ = nullptr;
    TextField* opening_ = nullptr;
};

// The statement of a party, newest first, the opening last.
class LedgerModel final : public RowListModel<LedgerEntry> {
    Q_OBJECT
  public:
    using RowListModel::RowListModel;

  protected:
    QVariant rowData(const LedgerEntry& e, int role) const override;
};

class PartyDetailScreen final : public QWidget {
    Q_OBJECT
  public:
    PartyDetailScreen(AppContext& ctx, std::shared_ptr<const Party> party, QWidget* parent = nullptr);
    const std::shared_ptr<const Party>& party() const { return party_; }
    LedgerModel* ledger() const { return ledger_; }
    QCoro::Task<> settle();
    QCoro::Task<> remind();
    void refresh();

  private:
    AppContext& ctx_;
    std::shared_ptr<const Party> party_;
    TopBar* bar_;
    QLabel* balance_;
    QLabel* phone_;
    QLabel* address_;
    QLabel* limit_;
    QPushButton* remind_;
    LedgerModel* ledger_;
    QListView* list_;
    QWidget* noEntries_;
};

}  // namespace zv
