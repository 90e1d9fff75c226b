#include "runner/qt/qt_window_system.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cmath>

namespace zv::runner {

namespace {
QWidget* widget(NativeWindow window) {
    return static_cast<QWidget*>(window);
}
}  // namespace

int QtWindowSystem::monitorDpiNearest(Point point) {
    QScreen* screen = QGuiApplication::screenAt(QPoint(point.x, point.y));
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? int(std::lround(screen->devicePixelRatio() * 96)) : 96;
}

NativeWindow QtWindowSystem::createWindow(const std::string& title, Rect outer, RunnerWindow* owner) {
    auto* window = new QtTopWindow(owner, outer);
    window->setWindowTitle(QString::fromStdString(title));
    owner->attach(window);
    return window;
}

void QtWindowSystem::destroyWindow(NativeWindow window) {
    auto* top = static_cast<QtTopWindow*>(window);
    // Never called from the window's own events (a close is handled in closeEvent).
    top->forget();
    delete top;
}

bool QtWindowSystem::showNormal(NativeWindow window) {
    auto* top = static_cast<QtTopWindow*>(window);
    const bool wasVisible = top->isVisible();
    top->showNormal();
    top->activateWindow();
    QTimer::singleShot(0, top, [top] { top->place(); });
    return wasVisible;
}

Rect QtWindowSystem::clientArea(NativeWindow window) {
    const QRect r = widget(window)->rect();
    return {r.x(), r.y(), r.width(), r.height()};
}

void QtWindowSystem::setParent(NativeWindow child, NativeWindow parent) {
    widget(child)->setParent(widget(parent));
    widget(child)->show();
}

void QtWindowSystem::moveChild(NativeWindow child, Rect area) {
    widget(child)->setGeometry(area.left, area.top, area.width, area.height);
    widget(child)->update();
}

void QtWindowSystem::setFocus(NativeWindow window) {
    widget(window)->setFocus();
}

void QtWindowSystem::moveWindow(NativeWindow window, Rect outer) {
    static_cast<QtTopWindow*>(window)->placeAt(outer);
}

void QtWindowSystem::postQuit(int exitCode) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [exitCode] { QCoreApplication::exit(exitCode); }, Qt::QueuedConnection);
}

QtTopWindow::QtTopWindow(RunnerWindow* owner, Rect outer) : owner_(owner), outer_(outer) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    place();
}

void QtTopWindow::placeAt(Rect outer) {
    outer_ = outer;
    place();
}

void QtTopWindow::place() {
    // Qt measures in device-independent pixels, which already carry the monitor's DPI / 96.
    const double scale = devicePixelRatioF();
    const QMargins frame = isVisible() ? QMargins(geometry().left() - frameGeometry().left(),
                                                  geometry().top() - frameGeometry().top(),
                                                  frameGeometry().right() - geometry().right(),
                                                  frameGeometry().bottom() - geometry().bottom())
                                       : QMargins();
    move(QPoint(int(outer_.left / scale), int(outer_.top / scale)));
    resize(int(outer_.width / scale) - frame.left() - frame.right(),
           int(outer_.height / scale) - frame.top() - frame.bottom());
}

void QtTopWindow::deliver(WindowEvent event) {
    if (owner_) owner_->messageHandler(this, WindowMessage::of(event));
}

bool QtTopWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Resize:
            deliver(WindowEvent::Resized);
            break;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            deliver(WindowEvent::Activated);
            break;
        case QEvent::ThemeChange:
            deliver(WindowEvent::ColorizationChanged);
            break;
        case QEvent::ApplicationFontChange:
            deliver(WindowEvent::FontsChanged);
            break;
        default:
            break;
    }
    return QWidget::event(event);
}

void QtTopWindow::closeEvent(QCloseEvent* event) {
    // Closing destroys the window, as on the desktop: its owner forgets it and lets the engine go.
    event->accept();
    hide();
    RunnerWindow* owner = owner_;
    owner_ = nullptr;
    if (owner) owner->messageHandler(this, WindowMessage::of(WindowEvent::Destroyed));
    deleteLater();
}

}  // namespace zv::runner
