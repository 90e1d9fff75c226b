#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include "ui/icons.h"

class QBoxLayout;
class QLabel;
class QToolButton;

namespace zv {

// The coloured band at the top of a screen: the title in the middle, a back button at the start
// edge when the screen can go back, and room for actions at the end.
class TopBar final : public QWidget {
    Q_OBJECT
  public:
    // What the start edge holds: nothing (a home tab), or a back button that closes the screen the
    // bar is made in (its parent, pushed on the navigator) and whatever lies over it, asking first
    // when the screen is a form with something typed (askBeforeLeaving).
    enum class Back { none, pops };
    explicit TopBar(const QString& title, Back back = Back::pops, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QToolButton* addAction(Icon icon, const QString& tooltip);
    // Any other view at the end of the bar (after the actions).
    void addTrailing(QWidget* view);
    QSize sizeHint() const override { return {320, 56}; }

  signals:
    void backClicked();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* title_;
    QBoxLayout* actions_;
};

}  // namespace zv
