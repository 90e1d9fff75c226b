/*
 * Paints a small red circle whose opacity a looping animation drives: each value it yields is
 * stored and asks for a repaint, and the widget's show and hide events start and stop the loop.
 */
#include "ui/live_dot.h"

#include <QPainter>

namespace zv {

LiveDot::LiveDot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("liveDot"));
    setFixedSize(10, 10);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Up and back down in one run, repeated.
    anim_.setStartValue(0.35);
    // Halfway through the 1800 ms; a quarter of the way, at 450 ms, the opacity is 0.675.
    anim_.setKeyValueAt(0.5, 1.0);
    anim_.setEndValue(0.35);
    anim_.setDuration(1800);
    anim_.setLoopCount(-1);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
}

void LiveDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0x3B, 0x30));
    p.drawEllipse(QRectF(rect()));
}

void LiveDot::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    anim_.start();
}

void LiveDot::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    anim_.stop();
}

}  // namespace zv
