#pragma once

// What the benchmarks of screens share: the application's look, and timed typing.

#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>

#include "bench_util.h"
#include "ui/theme.h"

namespace zv::bench {

// Right to left, the bundled fonts and the first palette, as the application starts.
inline void setUpScreens() {
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerFonts();
    applyTheme(buildTheme(appPalettes()[0]));
}

// What every screen benchmark's main starts with: offscreen, each line of its figures out as it is
// printed, the application, and (with `screens`) the look the application starts with. The start-up
// benchmark leaves the look to the application it starts.
class BenchApp {
  public:
    BenchApp(int& argc, char** argv, bool screens = true) : offscreen_(goOffscreen()), app_(argc, argv) {
        if (screens) setUpScreens();
    }

  private:
    static bool goOffscreen() {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        return true;
    }
    bool offscreen_;
    QApplication app_;
};

// Types the text into the emptied field `rounds` times, one character at a time, timing each
// keystroke until the view is painted again.
inline void typeTimed(QLineEdit* field, QAbstractItemView* view, const QString& text, int rounds,
                      Figures& figures) {
    for (int r = 0; r < rounds; ++r) {
        field->clear();
        QApplication::processEvents();
        for (const QChar ch : text) {
            QElapsedTimer t;
            t.start();
            // Qt's key helpers take Latin-1 only; a scanner or keyboard delivers this event.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(field, &press);
            view->viewport()->repaint();
            QApplication::processEvents();
            figures.add(ms(t));
        }
    }
}

}  // namespace zv::bench
