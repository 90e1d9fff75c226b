#pragma once

#include <windows.h>

#include "runner/core/window.h"

namespace zv::runner {

// The runner's windows on Win32: one window class of its own, per-monitor DPI and the desktop
// window manager's dark title bar.
class Win32WindowSystem final : public WindowSystem {
  public:
    void registerWindowClass() override;
    void unregisterWindowClass() override;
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
    std::optional<std::uint32_t> appsUseLightTheme() override;
    void setDarkTitleBar(NativeWindow window, bool dark) override;
    std::intptr_t defaultHandling(NativeWindow window, const WindowMessage& message) override;

    static LRESULT CALLBACK windowProc(HWND window, UINT code, WPARAM wparam, LPARAM lparam);
    // The meaning of a native message, as the runner's window handles it.
    static WindowMessage translate(UINT code, WPARAM wparam, LPARAM lparam);
};

inline constexpr const wchar_t* kWindowClassName = L"ZARVELA_RUNNER_WINDOW";
inline constexpr int kProgramIcon = 101;

std::wstring wideFromUtf8(const std::string& text);

}  // namespace zv::runner
