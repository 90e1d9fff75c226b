#pragma once

#include <QAbstractListModel>
#include <QCoroTask>
#include <QWidget>

#include "screens/app_context.h"

class QLabel;
class QListView;

namespace zv {

class AppStore;

// The latest moves of the cash box, newest first; the box may hold many more than are listed.
class CashMoveModel final : public QAbstractListModel {
    Q_OBJECT
  public:
    static constexpr int kShown = 100;
    enum Role { NoteRole = Qt::UserRole + 1, SubtitleRole, AmountRole, OutRole };

    explicit CashMoveModel(const AppStore& store, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    void refresh();

  private:
    const AppStore& store_;
    int rows_ = 0;
};

// The cash box: its balance, today's money in and out, the latest moves, and the two moves that
// belong to no other operation (an expense paid out of the box and a cash deposit into it).
class SafeScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit SafeScreen(AppContext& ctx, QWidget* parent = nullptr);
    CashMoveModel* model() const { return model_; }

    // Asks for the amount and note, then records the move (the two buttons).
    QCoro::Task<> recordMove(bool expense);

  private:
    void refresh();

    AppContext& ctx_;
    QLabel* balance_;
    QLabel* today_;
    CashMoveModel* model_;
    QListView* list_;
};

}  // namespace zv
