#pragma once

#include <QMargins>
#include <QString>

#include "ui/top_bar.h"

class QVBoxLayout;
class QWidget;

namespace zv {

// What lies under a screen's top bar.
enum class PageBody {
    none,    // nothing yet: the screen lays its own views in the screen's column
    fixed,   // a column that takes the rest of the screen
    scroll,  // a column that scrolls and follows the screen's width
};

struct PageLook {
    PageBody body = PageBody::scroll;
    // The body's column; a spacing of -1 is the style's.
    QMargins margins{14, 12, 14, 12};
    int spacing = 10;
    TopBar::Back back = TopBar::Back::pops;
};

// A screen's frame: the named page with the top bar in its column, over the body.
struct PageFrame {
    TopBar* bar = nullptr;
    QVBoxLayout* screen = nullptr;  // the screen's own column: the bar, then the body
    QWidget* body = nullptr;        // the content the views go in (null with PageBody::none)
    QVBoxLayout* column = nullptr;  // the body's column (null with PageBody::none)
};

// Names the screen, gives it the page's background and lays out its frame.
PageFrame makePageFrame(QWidget* screen, const char* objectName, const QString& title,
                        const PageLook& look = {});

}  // namespace zv
