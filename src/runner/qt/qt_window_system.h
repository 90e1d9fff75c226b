#pragma once

#include <QWidget>

#include "runner/core/window.h"

namespace zv::runner {

// The runner's windows on Qt. Qt already keeps a window's size in step with its screen's scale,
// so no DPI message is made up here; client areas and child rectangles are in Qt's logical pixels.
class QtWindowSystem final : public WindowSystem {
  public:
    void registerWindowClass() override {}
    void unregisterWindowClass() override {}
    int monitorDpiNearest(Point point) override;
    NativeWindow createWindow(const std::string& title, Rect outer, RunnerWindow* owner) override;
    void destroyWindow(NativeWindow window) override;
    bool showNormal(NativeWindow window) override;
    Rect clientArea(NativeWindow window) override;
    void setParent(NativeWindow child, NativeWindow parent) override;
    void moveChild(NativeWindow child, Rect area) override;
    void setFocus(NativeWindow window) override;
    void moveWindow(NativeWindow window, Rect outer) override;
    void postQuit(int exitCode) override;
    // The window manager draws the title bar on Linux and Qt 6.4 reads no theme value: none.
    std::optional<std::uint32_t> appsUseLightTheme() override { return std::nullopt; }
    void setDarkTitleBar(NativeWindow, bool) override {}
    // Qt's own handling of every event runs anyway (see QtTopWindow::event).
    std::intptr_t defaultHandling(NativeWindow, const WindowMessage&) override { return 0; }
};

// A top-level window that hands its events, by meaning, to its RunnerWindow.
class QtTopWindow final : public QWidget {
  public:
    QtTopWindow(RunnerWindow* owner, Rect outer);
    // Puts the outer rectangle (device pixels, frame included) on the screen, cut to the free part
    // of the screen it opens on. The frame is counted before the window shows (as the platform
    // knows it, or estimated); once the shown window's real frame is known, it is placed again.
    void place();
    void placeAt(Rect outer);
    void forget() { owner_ = nullptr; }

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void deliver(WindowEvent event);
    QMargins shownFrame() const;
    QMargins frameNow();
    RunnerWindow* owner_;
    Rect outer_;
    QMargins frame_;  // the frame the window was last sized for
    bool frameSettled_ = false;
};

}  // namespace zv::runner
