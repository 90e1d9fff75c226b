#pragma once

#include <QScrollArea>
#include <QWidget>

#include "support/app_fixture.h"

namespace zv::test {

// Scrolls every scroll area around `w` to all of it (not only to a field's cursor, as
// ensureWidgetVisible would) and tells whether all of it is then in view, not clipped by a
// squeezed parent or the window's edge.
inline bool scrolledIntoView(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(p); scroll && scroll->widget()) {
            const QPoint centre = w->mapTo(scroll->widget(), w->rect().center());
            scroll->ensureVisible(centre.x(), centre.y(), w->width() / 2 + 1, w->height() / 2 + 1);
        }
    settle();
    return w->isVisible() && w->visibleRegion().boundingRect() == w->rect();
}

}  // namespace zv::test
