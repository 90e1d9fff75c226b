#pragma once

#include <QFrame>
#include <QList>
#include <QWidget>

#include "screens/app_context.h"
#include "screens/reps/reps_kit.h"

class QLabel;
class QPushButton;

namespace zv {

class Pill;
class Rep;
class RepTracker;

// One rep in the list: status, visits against the plan, today's collection, and a way to the map.
// Tapping it opens the rep's sheet.
class RepTile final : public QFrame {
    Q_OBJECT
  public:
    RepTile(AppContext& ctx, RepTracker& tracker, QString repId, QWidget* parent = nullptr);
    void refresh(const Rep& rep);
    QString repId() const { return repId_; }

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

  private:
    AppContext& ctx_;
    RepTracker& tracker_;
    QString repId_;
    reps::RepHeader head_;
    class VisitsBar* bar_;
    reps::RepFigures figures_;
    QPushButton* track_;
};

// The field reps: live counts, today's collections, and one tile per rep.
class RepsScreen final : public QWidget {
    Q_OBJECT
  public:
    RepsScreen(AppContext& ctx, RepTracker& tracker, QWidget* parent = nullptr);

  private:
    void refresh();
    void openMap(const QString& repId = {});

    AppContext& ctx_;
    RepTracker& tracker_;
    QLabel* moving_;
    QLabel* stopped_;
    QLabel* offline_;
    QLabel* collections_;
    QList<RepTile*> tiles_;
};

}  // namespace zv
