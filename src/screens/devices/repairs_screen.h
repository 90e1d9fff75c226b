#pragma once

// The repair desk's list of tickets: status chips with counts, a search, and the intake button.

#include <QAbstractListModel>
#include <QColor>
#include <QWidget>
#include <memory>
#include <vector>

#include "platform/date_time.h"
#include "screens/app_context.h"
#include "ui/row_model.h"

class QListView;

namespace zv {

class AppStore;
class ChoiceChips;
class EmptyState;
class RepairTicket;
class TextField;

// The colour of a repair status, shared by the list and the ticket.
QColor repairColor(const QString& status);

// "من 5 دقيقة", "من 3 ساعة", "من 2 يوم": the time since the ticket was opened.
QString repairAge(const DateTime& createdAt, const DateTime& now);

// The tickets of the filter ("open", "all" or a status) that match the typed text, newest first.
std::vector<std::shared_ptr<const RepairTicket>> filterRepairs(const AppStore& store, const QString& filter,
                                                               const QString& text);

class RepairListModel final : public RowListModel<std::shared_ptr<const RepairTicket>> {
    Q_OBJECT
  public:
    explicit RepairListModel(AppStore& store, QObject* parent = nullptr);
    std::shared_ptr<const RepairTicket> ticketAt(int row) const { return rowAt(row); }

  protected:
    QVariant rowData(const std::shared_ptr<const RepairTicket>& ticket, int role) const override;

  private:
    AppStore& store_;
};

class RepairsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit RepairsScreen(AppContext& ctx, QWidget* parent = nullptr);
    void setFilter(const QString& filter);
    void setSearch(const QString& text);
    RepairListModel* model() const { return model_; }
    void refresh();

  private:
    // The list alone: a keystroke or a chip changes what is shown, not the counts.
    void refreshList();
    AppContext& ctx_;
    QString filter_ = QStringLiteral("open");
    TextField* search_;
    ChoiceChips* chips_;
    RepairListModel* model_;
    QListView* list_;
    EmptyState* empty_;
};

}  // namespace zv
