/*
 * Runs a native window's life: creation, its messages and its teardown. Creation scales the outer
 * rectangle, stores the handle and then calls onCreate, while destroy() undoes this from create,
 * from the destructor or after a Destroyed message. Size and focus changes are passed on to the
 * child. Two process-wide variables decide when the window class is registered and removed.
 */
#include "runner/core/window.h"

namespace zv::runner {

namespace {
// Shared by every window object of the process, touched only on the UI thread.
int liveWindows = 0;
bool classRegistered = false;
}  // namespace

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

RunnerWindow::RunnerWindow(WindowSystem& system) : system_(system) {
    ++liveWindows;
}

RunnerWindow::~RunnerWindow() {
    // Counted down before destroy(), so that the last object sees zero there and unregisters the
    // class.
    --liveWindows;
    // The derived part is gone already: only the base onDestroy runs here.
    destroy();
}

int RunnerWindow::liveCount() {
    return liveWindows;
}

bool RunnerWindow::create(const std::string& title, Point origin, Size size) {
    // A second create first lets go of the window from the one before.
    destroy();
    if (!classRegistered) {
        system_.registerWindowClass();
        classRegistered = true;
    }
    const Rect outer = startRect(origin, size, system_.monitorDpiNearest(origin));
    const NativeWindow window = system_.createWindow(title, outer, this);
    if (!window) return false;
    window_ = window;
    updateTheme(window);
    // The handle is already stored, so onCreate can use clientArea() and setChildContent(). If it
    // fails the window stays until destroy() or the destructor.
    return onCreate();
}

void RunnerWindow::destroy() {
    // Runs even when there is no window, and again on later calls, so an override must bear being
    // repeated.
    onDestroy();
    if (window_) {
        const NativeWindow window = window_;
        // Cleared before the native call, so a Destroyed message sent during it finds no handle to
        // destroy a second time.
        window_ = nullptr;
        system_.destroyWindow(window);
    }
    if (liveWindows == 0 && classRegistered) {
        system_.unregisterWindowClass();
        classRegistered = false;
    }
}

bool RunnerWindow::show() {
    return window_ && system_.showNormal(window_);
}

void RunnerWindow::setChildContent(NativeWindow content) {
    child_ = content;
    system_.setParent(content, window_);
    system_.moveChild(content, clientArea());
    system_.setFocus(content);
}

Rect RunnerWindow::clientArea() {
    return window_ ? system_.clientArea(window_) : Rect{};
}

void RunnerWindow::updateTheme(NativeWindow window) {
    if (const auto dark = darkTitleBarFor(system_.appsUseLightTheme()))
        system_.setDarkTitleBar(window, *dark);
}

std::intptr_t RunnerWindow::messageHandler(NativeWindow window, const WindowMessage& message) {
    switch (message.event) {
        case WindowEvent::Destroyed:
            // This window is already going, so destroy() must only release the rest.
            window_ = nullptr;
            destroy();
            if (quitOnClose_) system_.postQuit(0);
            return 0;
        case WindowEvent::DpiChanged:
            system_.moveWindow(window, message.suggested);
            return 0;
        case WindowEvent::Resized:
            if (child_) system_.moveChild(child_, clientArea());
            return 0;
        case WindowEvent::Activated:
            if (child_) system_.setFocus(child_);
            return 0;
        case WindowEvent::ColorizationChanged:
            updateTheme(window);
            return 0;
        case WindowEvent::FontsChanged:
        case WindowEvent::Other:
            break;
    }
    return system_.defaultHandling(window, message);
}

}  // namespace zv::runner
