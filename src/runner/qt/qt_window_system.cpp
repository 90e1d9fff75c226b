#include "runner/qt/qt_window_system.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QWindow>
#include <algorithm>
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
    const QPoint origin(int(outer_.left / scale), int(outer_.top / scale));
    QScreen* on = QGuiApplication::screenAt(origin);
    if (!on) on = screen();
    const QRect free = on ? on->availableGeometry() : QRect();
    // Never larger than the screen it opens on, frame and title bar included.
    const Rect fitted =
        fitInside({origin.x(), origin.y(), int(outer_.width / scale), int(outer_.height / scale)},
                  {free.x(), free.y(), free.width(), free.height()});
    const QMargins frame = frame_ = frameNow();
    move(QPoint(fitted.left, fitted.top));
    resize(fitted.width - frame.left() - frame.right(), fitted.height - frame.top() - frame.bottom());
}

QMargins QtTopWindow::shownFrame() const {
    if (!isVisible()) return {};
    const QRect inner = geometry(), outer = frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QMargins QtTopWindow::frameNow() {
    if (const QMargins shown = shownFrame(); !shown.isNull()) return shown;
    // Not shown yet (or the window manager has not framed it yet): what the platform already knows
    // of the frame, else an estimate from the style, corrected once the real frame is known.
    if (windowFlags() & Qt::FramelessWindowHint) return {};
    winId();
    if (const QWindow* native = windowHandle()) {
        if (const QMargins known = native->frameMargins(); !known.isNull()) return known;
    }
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int title =
        std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this), 2 * fontMetrics().height());
    return {border, title + border, border, border};
}

void QtTopWindow::deliver(WindowEvent event) {
    if (owner_) owner_->messageHandler(this, WindowMessage::of(event));
}

bool QtTopWindow::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // The first time the shown window's real frame is known: placed again when it differs
            // from the one the window was sized for, unless the user has maximised it meanwhile.
            if (!frameSettled_ && isVisible()) {
                if (const QMargins shown = shownFrame(); !shown.isNull()) {
                    frameSettled_ = true;
                    if (shown != frame_ && windowState() == Qt::WindowNoState) place();
                }
            }
            if (event->type() == QEvent::Resize) deliver(WindowEvent::Resized);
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
