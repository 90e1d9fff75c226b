#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runner/core/geometry.h"

namespace zv::runner {

using NativeWindow = void*;

// What a top-level window is told, by its meaning; the native code and parameters ride along so
// that the engine and the system's default handling see the message as it came.
enum class WindowEvent {
    Destroyed,
    DpiChanged,
    Resized,
    Activated,
    ColorizationChanged,
    FontsChanged,
    Other
};

struct WindowMessage {
    WindowEvent event = WindowEvent::Other;
    std::uint32_t code = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    Rect suggested;  // for DpiChanged: where the system suggests the window goes

    static WindowMessage of(WindowEvent event, std::uint32_t code = 0) { return {event, code, 0, 0, {}}; }
};

class RunnerWindow;

// The native windowing the runner's window stands on (Win32, or Qt on Linux).
class WindowSystem {
  public:
    virtual ~WindowSystem() = default;
    virtual void registerWindowClass() = 0;
    virtual void unregisterWindowClass() = 0;
    virtual int monitorDpiNearest(Point point) = 0;
    // A hidden top-level window of the runner's class with the title and outer rectangle; the
    // system hands `owner` to the window procedure while it creates it. Null on failure.
    virtual NativeWindow createWindow(const std::string& title, Rect outer, RunnerWindow* owner) = 0;
    virtual void destroyWindow(NativeWindow window) = 0;
    // Activates the window in its normal state (neither minimised nor maximised); whether it
    // was visible before.
    virtual bool showNormal(NativeWindow window) = 0;
    virtual Rect clientArea(NativeWindow window) = 0;
    virtual void setParent(NativeWindow child, NativeWindow parent) = 0;
    virtual void moveChild(NativeWindow child, Rect area) = 0;  // and repaints it
    virtual void setFocus(NativeWindow window) = 0;
    virtual void moveWindow(NativeWindow window, Rect outer) = 0;  // keeps z-order, does not activate
    virtual void postQuit(int exitCode) = 0;
    // "AppsUseLightTheme" of the current user, only when it is a 32-bit number.
    virtual std::optional<std::uint32_t> appsUseLightTheme() = 0;
    virtual void setDarkTitleBar(NativeWindow window, bool dark) = 0;
    virtual std::intptr_t defaultHandling(NativeWindow window, const WindowMessage& message) = 0;
};

// Whether the title bar is to be dark for the theme value; none leaves it as it is.
std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

// A top-level window with per-monitor DPI scaling, a title bar that follows the system theme and
// one child that fills its client area. The window class stays registered while any object lives.
class RunnerWindow {
  public:
    explicit RunnerWindow(WindowSystem& system);
    virtual ~RunnerWindow();
    RunnerWindow(const RunnerWindow&) = delete;
    RunnerWindow& operator=(const RunnerWindow&) = delete;

    // Origin and size at 96 DPI; true when the window exists and onCreate succeeded.
    bool create(const std::string& title, Point origin, Size size);
    void destroy();
    bool show();
    void setChildContent(NativeWindow content);
    Rect clientArea();
    void setQuitOnClose(bool quit) { quitOnClose_ = quit; }
    void updateTheme(NativeWindow window);

    // Called by the window procedure while the system creates the window.
    void attach(NativeWindow window) { window_ = window; }
    virtual std::intptr_t messageHandler(NativeWindow window, const WindowMessage& message);

    NativeWindow handle() const { return window_; }
    static int liveCount();

  protected:
    virtual bool onCreate() { return true; }
    virtual void onDestroy() {}
    WindowSystem& system() { return system_; }

  private:
    WindowSystem& system_;
    bool quitOnClose_ = false;
    NativeWindow window_ = nullptr;
    NativeWindow child_ = nullptr;
};

}  // namespace zv::runner
