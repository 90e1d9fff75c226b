#include "ui/tap_frame.h"

#include <QMouseEvent>

namespace zv {

TapFrame::TapFrame(QWidget* parent) : QFrame(parent) {
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // Released outside the frame: the user changed their mind.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap) onTap();
}

}  // namespace zv
