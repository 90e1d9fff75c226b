/*
 * Builds a main window with an empty central widget as host and computes its place in device
 * pixels, converting back to Qt's units.
 */
#include "runner/main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace zv::runner {

MainWindow::MainWindow() : host_(new QWidget(this)) {
    setWindowTitle(QStringLiteral("Zarvela"));
    setCentralWidget(host_);
}

QSize MainWindow::outerSize(double scale) {
    return {int(std::trunc(1280 * scale)), int(std::trunc(720 * scale))};
}

void MainWindow::place() {
    // Qt measures in device-independent pixels, which already carry the monitor's DPI / 96;
    // the truncation happens on the device pixels, as on the screen.
    QScreen* screen = QGuiApplication::screenAt(QPoint(10, 10));
    if (!screen) screen = QGuiApplication::primaryScreen();
    const double scale = screen ? screen->devicePixelRatio() : 1.0;
    const QSize outer = outerSize(scale);
    const int origin = int(std::trunc(10 * scale));
    // Zero margins until the window is visible, because the frame is unknown before that; hence
    // the second call once it is shown.
    const QMargins frame =
        frameGeometry().isValid() && isVisible()
            ? QMargins(geometry().left() - frameGeometry().left(), geometry().top() - frameGeometry().top(),
                       frameGeometry().right() - geometry().right(),
                       frameGeometry().bottom() - geometry().bottom())
            : QMargins();
    // resize() sets the area without the frame, so the frame is taken off the outer size.
    const QSize client(outer.width() / scale - frame.left() - frame.right(),
                       outer.height() / scale - frame.top() - frame.bottom());
    // At scale 1.25 the origin is cut to 12 device pixels, and 12 / 1.25 = 9.6 is cut to 9.
    move(QPoint(int(origin / scale), int(origin / scale)));
    resize(client);
}

}  // namespace zv::runner
