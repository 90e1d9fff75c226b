/*
 * Creates and steers the runner's native windows and turns their messages into the runner's own
 * events. createWindow passes the owner along with the creation call; windowProc stores it in the
 * window's user data on WM_NCCREATE, and later messages go from there through translate to the
 * owner's messageHandler. That user data is windowProc's only way to the owner: once destroyWindow
 * or WM_NCDESTROY has cleared it, messages get the system's default handling. The class must be
 * registered before a window is created and unregistered after the last one is gone.
 */
#include "runner/win32/win32_window_system.h"

#include <dwmapi.h>

namespace zv::runner {

namespace {
HWND hwnd(NativeWindow window) {
    return static_cast<HWND>(window);
}

// Null before WM_NCCREATE has stored the owner and after the link has been cleared.
RunnerWindow* ownerOf(HWND window) {
    return reinterpret_cast<RunnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// Present from Windows 10 1607 on; without it the title bar keeps the system's own scaling.
void enableNonClientDpiScaling(HWND window) {
    HMODULE user32 = LoadLibraryW(L"User32.dll");
    if (!user32) return;
    using Fn = BOOL(WINAPI*)(HWND);
    if (auto fn = reinterpret_cast<Fn>(
            reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling"))))
        fn(window);
    FreeLibrary(user32);
}

constexpr UINT kDpiChanged = 0x02E0;               // WM_DPICHANGED
constexpr UINT kDwmColorizationChanged = 0x0320;   // WM_DWMCOLORIZATIONCOLORCHANGED
constexpr DWORD kImmersiveDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE
}  // namespace

std::wstring wideFromUtf8(const std::string& text) {
    // A zero byte count is an error to the system call.
    if (text.empty()) return {};
    // The first call only measures. The count is explicit, so it leaves out the terminating null,
    // and with flags of 0 malformed bytes become replacement characters instead of failing the
    // call.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(std::size_t(length > 0 ? length : 0), L'\0');
    if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), length);
    return wide;
}

void Win32WindowSystem::registerWindowClass() {
    WNDCLASSW windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = &Win32WindowSystem::windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kProgramIcon));
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = kWindowClassName;
    RegisterClassW(&windowClass);
}

void Win32WindowSystem::unregisterWindowClass() {
    UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
}

int Win32WindowSystem::monitorDpiNearest(Point point) {
    HMONITOR monitor = MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST);
    // shcore's GetDpiForMonitor, looked up so that a system without it still starts at 96 DPI.
    HMODULE shcore = LoadLibraryW(L"Shcore.dll");
    // These values stand when the library or its function is missing.
    UINT dpiX = 96, dpiY = 96;
    if (shcore) {
        using Fn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        if (auto fn =
                reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")))) {
            if (FAILED(fn(monitor, 0 /* MDT_EFFECTIVE_DPI */, &dpiX, &dpiY))) dpiX = 96;
        }
        FreeLibrary(shcore);
    }
    // The effective DPI is the same on both axes; a screen scaled to 150 percent gives 144.
    return int(dpiX);
}

NativeWindow Win32WindowSystem::createWindow(const std::string& title, Rect outer, RunnerWindow* owner) {
    const std::wstring wideTitle = wideFromUtf8(title);
    // Never larger than the work area (the screen less the task bar) of the monitor it opens on.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromPoint(POINT{outer.left, outer.top}, MONITOR_DEFAULTTONEAREST), &monitor)) {
        // The system gives edges and Rect takes sizes: a work area from 1920 to 3840 is 1920 wide.
        const RECT& work = monitor.rcWork;
        outer = fitInside(outer, {work.left, work.top, work.right - work.left, work.bottom - work.top});
    }
    // The owner travels as the creation parameter. WM_NCCREATE is handled before this call
    // returns, so attach has already run by then.
    return CreateWindowExW(0, kWindowClassName, wideTitle.c_str(), WS_OVERLAPPEDWINDOW, outer.left, outer.top,
                           outer.width, outer.height, nullptr, nullptr, GetModuleHandleW(nullptr), owner);
}

void Win32WindowSystem::destroyWindow(NativeWindow window) {
    // The object is already taking itself down: its destruction message must not reach it again.
    SetWindowLongPtrW(hwnd(window), GWLP_USERDATA, 0);
    DestroyWindow(hwnd(window));
}

bool Win32WindowSystem::showNormal(NativeWindow window) {
    // ShowWindow tells whether the window was visible before, not whether the call worked, so
    // showing a hidden window gives false.
    return ShowWindow(hwnd(window), SW_SHOWNORMAL) != 0;
}

Rect Win32WindowSystem::clientArea(NativeWindow window) {
    // Zeroed first, so a failed call gives an empty rectangle. The left and top of a client area
    // are 0.
    RECT r{};
    GetClientRect(hwnd(window), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void Win32WindowSystem::setParent(NativeWindow child, NativeWindow parent) {
    // A window that was top-level becomes a real child only with the child style.
    const LONG_PTR style = GetWindowLongPtrW(hwnd(child), GWL_STYLE);
    // Done before SetParent, which does not change these styles itself.
    SetWindowLongPtrW(hwnd(child), GWL_STYLE, (style & ~LONG_PTR(WS_POPUP)) | WS_CHILD);
    SetParent(hwnd(child), hwnd(parent));
}

void Win32WindowSystem::moveChild(NativeWindow child, Rect area) {
    // The area is in the parent's client coordinates.
    MoveWindow(hwnd(child), area.left, area.top, area.width, area.height, TRUE);
}

void Win32WindowSystem::setFocus(NativeWindow window) {
    SetFocus(hwnd(window));
}

void Win32WindowSystem::moveWindow(NativeWindow window, Rect outer) {
    // SWP_NOZORDER makes the system ignore the null window, and the move changes neither the
    // stacking nor the activation.
    SetWindowPos(hwnd(window), nullptr, outer.left, outer.top, outer.width, outer.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowSystem::postQuit(int exitCode) {
    PostQuitMessage(exitCode);
}

std::optional<std::uint32_t> Win32WindowSystem::appsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // Only a DWORD is accepted; a missing value or one of another type gives nothing rather than a
    // guess.
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::uint32_t(value);
}

void Win32WindowSystem::setDarkTitleBar(NativeWindow window, bool dark) {
    const BOOL value = dark ? TRUE : FALSE;
    DwmSetWindowAttribute(hwnd(window), kImmersiveDarkModeAttribute, &value, sizeof(value));
}

std::intptr_t Win32WindowSystem::defaultHandling(NativeWindow window, const WindowMessage& message) {
    return DefWindowProcW(hwnd(window), message.code, message.wparam, message.lparam);
}

WindowMessage Win32WindowSystem::translate(UINT code, WPARAM wparam, LPARAM lparam) {
    // The code and parameters are kept as they came, so defaultHandling can pass the message on
    // unchanged.
    WindowMessage message{WindowEvent::Other, code, wparam, lparam, {}};
    switch (code) {
        case WM_DESTROY:
            message.event = WindowEvent::Destroyed;
            break;
        case kDpiChanged: {
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            message.event = WindowEvent::DpiChanged;
            // Edges become sizes: a left of 100 and a right of 1060 give a width of 960.
            if (suggested)
                message.suggested = {suggested->left, suggested->top, suggested->right - suggested->left,
                                     suggested->bottom - suggested->top};
            break;
        }
        case WM_SIZE:
            message.event = WindowEvent::Resized;
            break;
        case WM_ACTIVATE:
            message.event = WindowEvent::Activated;
            break;
        case kDwmColorizationChanged:
            message.event = WindowEvent::ColorizationChanged;
            break;
        case WM_FONTCHANGE:
            message.event = WindowEvent::FontsChanged;
            break;
        default:
            break;
    }
    return message;
}

LRESULT CALLBACK Win32WindowSystem::windowProc(HWND window, UINT code, WPARAM wparam, LPARAM lparam) {
    if (code == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* owner = static_cast<RunnerWindow*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
        // This has to be called while WM_NCCREATE is being handled.
        enableNonClientDpiScaling(window);
        if (owner) owner->attach(window);
        // The default handling gives the answer here, since a zero result would cancel the
        // window's creation.
        return DefWindowProcW(window, code, wparam, lparam);
    }
    RunnerWindow* owner = ownerOf(window);
    // Some messages arrive before WM_NCCREATE, and others after destroyWindow has cut the link.
    if (!owner) return DefWindowProcW(window, code, wparam, lparam);
    const LRESULT result = owner->messageHandler(window, translate(code, wparam, lparam));
    // Nothing reaches the object once the window is gone for good.
    if (code == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return result;
}

}  // namespace zv::runner
