#pragma once

// A small turning arc in place of a button's icon while the work it started runs.

#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractButton;

namespace zv {

class ButtonSpinner final : public QObject {
    Q_OBJECT
  public:
    // The arc is drawn in `color` (white on a filled button).
    ButtonSpinner(QAbstractButton* button, const QColor& color = Qt::white);
    // Running shows the arc and keeps it turning; stopping gives the button back `icon`.
    void setRunning(bool running, const QIcon& icon);
    bool running() const { return timer_.isActive(); }
    void setColor(const QColor& color) { color_ = color; }

  private:
    void frame();

    QPointer<QAbstractButton> button_;
    QColor color_;
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace zv
