/*
 * Animates a button's icon by drawing a new arc picture on each timer tick and setting it as the
 * icon. The timer's active state is also the running state, and the button is held weakly, so a
 * tick after its destruction does nothing.
 */
#include "ui/spinner.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPixmap>

namespace zv {

ButtonSpinner::ButtonSpinner(QAbstractButton* button, const QColor& color)
    : QObject(button), button_(button), color_(color) {
    timer_.setInterval(80);
    connect(&timer_, &QTimer::timeout, this, &ButtonSpinner::frame);
}

void ButtonSpinner::setRunning(bool running, const QIcon& icon) {
    // A repeated start keeps the current angle, while a repeated stop still applies the icon
    // passed in.
    if (running == timer_.isActive()) {
        if (!running && button_) button_->setIcon(icon);
        return;
    }
    if (running) {
        angle_ = 0;
        timer_.start();
        frame();
    } else {
        timer_.stop();
        if (button_) button_->setIcon(icon);
    }
}

void ButtonSpinner::frame() {
    if (!button_) return;
    const qreal dpr = button_->devicePixelRatioF();
    const int size = 18;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color_, 2.2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arcs in sixteenths of a degree, counterclockwise, so the negated start turns the
    // arc clockwise.
    p.drawArc(QRectF(2, 2, size - 4, size - 4), -angle_ * 16, 270 * 16);
    p.end();
    // A disabled button would grey a plain icon out; the arc keeps its colour.
    QIcon icon;
    icon.addPixmap(pm, QIcon::Normal);
    icon.addPixmap(pm, QIcon::Disabled);
    button_->setIcon(icon);
    angle_ = (angle_ + 30) % 360;
}

}  // namespace zv
