/*
 * Builds the common frame of a screen: a top bar, then a body that is absent, fixed or scrolling,
 * and hands back pointers to the parts so the caller can fill them. The widgets are parented under
 * the screen, which owns them.
 */
#include "ui/page_frame.h"
#include "ui/top_bar.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace zv {

PageFrame makePageFrame(QWidget* screen, const char* objectName, const QString& title, const PageLook& look) {
    screen->setObjectName(QLatin1String(objectName));
    screen->setProperty("page", true);
    // A plain QWidget subclass does not paint a style sheet background without this attribute.
    screen->setAttribute(Qt::WA_StyledBackground);
    PageFrame frame;
    frame.screen = new QVBoxLayout(screen);
    frame.screen->setContentsMargins(0, 0, 0, 0);
    frame.screen->setSpacing(0);
    frame.bar = new TopBar(title, look.back, screen);
    frame.screen->addWidget(frame.bar);
    switch (look.body) {
        case PageBody::none:
            // Leaves before the column is made, so body and column stay null for this kind.
            return frame;
        case PageBody::fixed:
            frame.body = new QWidget(screen);
            frame.screen->addWidget(frame.body, 1);
            break;
        case PageBody::scroll: {
            auto* area = new QScrollArea(screen);
            area->setWidgetResizable(true);
            area->setFrameShape(QFrame::NoFrame);
            frame.body = new QWidget(area);
            area->setWidget(frame.body);
            frame.screen->addWidget(area, 1);
            break;
        }
    }
    frame.column = new QVBoxLayout(frame.body);
    frame.column->setContentsMargins(look.margins);
    frame.column->setSpacing(look.spacing);
    return frame;
}

}  // namespace zv
