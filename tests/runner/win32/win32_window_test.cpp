/*
 * Drives EngineWindow and Win32WindowSystem with real windows and reads the results back from
 * Windows itself. A plain window takes the place of the engine's view, so its parent, style and
 * size can be queried. The tests run no message loop: sent messages act at once, and quitPosted
 * empties the queue where a posted quit has to be found. The last tests cover the translation of
 * native messages and the theme value in the registry.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "runner/core/engine_window.h"
#include "runner/win32/win32_window_system.h"
#include "runner_fakes.h"

namespace zv::runner::testing {
namespace {

// An engine whose view is a plain window, so the real window's handling can be watched.
class ChildView : public StubViewController {
  public:
    ChildView(int width, int height, bool* released) : StubViewController(released) {
        // Starts as a popup without a parent, so a later parent and child style can only come from
        // the window under test.
        view_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    }
    ~ChildView() override {
        // Destroying the main window destroys its children as well, so the view may no longer
        // exist here.
        if (IsWindow(view_)) DestroyWindow(view_);
    }
    NativeWindow viewWindow() const override { return view_; }

  private:
    HWND view_;
};
using ChildViewEngine = StubEngine<ChildView>;

// Screen coordinates of the outer window, borders included; the width is right minus left.
RECT windowRect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return r;
}

// Takes messages off the thread's queue and dispatches them until a quit turns up or the queue is
// empty. The code is written only when a quit is found, so a caller's starting value survives
// otherwise.
bool quitPosted(int* code) {
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            *code = int(message.wParam);
            return true;
        }
        DispatchMessageW(&message);
    }
    return false;
}

TEST(Win32EngineWindow, HiddenUntilTheFirstFrameThenFollowsItsMessagesUntilClosed) {
    Win32WindowSystem system;
    ChildViewEngine engine;
    EngineWindow window(system, engine, {}, {});
    // Wine's display without a screen is 1024 x 768; the full size's scaling has its own table.
    ASSERT_TRUE(window.create("Zarvela", {10, 10}, {800, 600}));
    const HWND top = static_cast<HWND>(window.handle());
    ASSERT_TRUE(IsWindow(top));

    // Placed by the monitor's DPI, outer size, and not visible before the engine has drawn.
    const Rect expected = startRect({10, 10}, {800, 600}, system.monitorDpiNearest({10, 10}));
    // At 96 DPI the expected rectangle is 10,10 800x600; at 120 DPI it would be 12,12 1000x750,
    // with 12.5 cut to 12.
    const RECT placed = windowRect(top);
    EXPECT_EQ((Rect{placed.left, placed.top, placed.right - placed.left, placed.bottom - placed.top}),
              expected);
    EXPECT_FALSE(IsWindowVisible(top));
    wchar_t title[32]{};
    GetWindowTextW(top, title, 32);
    EXPECT_STREQ(title, L"Zarvela");

    const HWND view = static_cast<HWND>(engine.last->viewWindow());
    EXPECT_EQ(GetParent(view), top);
    // The style is checked apart from the parent because SetParent alone doesn't turn a popup into
    // a child window.
    EXPECT_TRUE(GetWindowLongPtrW(view, GWL_STYLE) & WS_CHILD);
    engine.last->frame();
    EXPECT_TRUE(IsWindowVisible(top));
    // Shown at its normal size, neither minimised nor maximised.
    EXPECT_FALSE(IsIconic(top));
    EXPECT_FALSE(IsZoomed(top));

    // Resizing keeps the view on the whole client area.
    SetWindowPos(top, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    // Client rectangles start at 0,0, so right and bottom are the width and height.
    RECT client{}, viewRect{};
    GetClientRect(top, &client);
    GetClientRect(view, &viewRect);
    EXPECT_EQ(viewRect.right, client.right);
    EXPECT_EQ(viewRect.bottom, client.bottom);

    // Another monitor's DPI: the window goes where the system suggests.
    RECT suggested{40, 50, 40 + 750, 50 + 550};
    // Sent, so the handler has finished before the position is read. The message carries the new
    // DPI in both halves of wparam and a pointer to the suggested rectangle in lparam.
    SendMessageW(top, 0x02E0 /* WM_DPICHANGED */, MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
    const RECT moved = windowRect(top);
    EXPECT_EQ(moved.left, 40);
    EXPECT_EQ(moved.top, 50);
    EXPECT_EQ(moved.right - moved.left, 750);
    EXPECT_EQ(moved.bottom - moved.top, 550);

    // Closed by the user: the engine goes and the loop is told to end with 0.
    window.setQuitOnClose(true);
    int code = -1;
    // Empties the queue first, so a quit found below can only come from the destruction.
    quitPosted(&code);
    // Windows delivers WM_DESTROY before this call returns, which is why the release and the
    // cleared handle can be checked straight away.
    DestroyWindow(top);
    EXPECT_TRUE(engine.released);
    EXPECT_EQ(window.handle(), nullptr);
    EXPECT_TRUE(quitPosted(&code));
    EXPECT_EQ(code, 0);
}

TEST(Win32EngineWindow, TheFullSizeFitsTheWorkAreaOfASmallerScreen) {
    Win32WindowSystem system;
    ChildViewEngine engine;
    EngineWindow window(system, engine, {}, {});
    // The size before fitting: at 96 DPI it is 1280x720, wider than a 1024 pixel screen.
    const Rect wanted = startRect({10, 10}, {1280, 720}, system.monitorDpiNearest({10, 10}));
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    // Wine's display without a screen is smaller than the full size.
    ASSERT_LT(work.right - work.left, wanted.width);
    ASSERT_TRUE(window.create("Zarvela", {10, 10}, {1280, 720}));
    const RECT placed = windowRect(static_cast<HWND>(window.handle()));
    EXPECT_GE(placed.left, work.left);
    EXPECT_GE(placed.top, work.top);
    EXPECT_LE(placed.right, work.right);
    EXPECT_LE(placed.bottom, work.bottom);
    // The width is cut to the work area and no further: a work area 1024 wide gives a window 1024
    // wide.
    EXPECT_EQ(placed.right - placed.left, std::min<LONG>(wanted.width, work.right - work.left));
}

TEST(Win32EngineWindow, AnEngineWithoutAViewFailsTheCreationAndShowsNothing) {
    struct NoView : Engine {
        std::unique_ptr<ViewController> createViewController(const EngineProject&, int, int) override {
            return nullptr;
        }
    } engine;
    Win32WindowSystem system;
    // Declared outside the block so the handle can still be tested after the window object is
    // gone.
    HWND top = nullptr;
    {
        EngineWindow window(system, engine, {}, {});
        EXPECT_FALSE(window.create("Zarvela", {10, 10}, {1280, 720}));
        top = static_cast<HWND>(window.handle());
        EXPECT_FALSE(IsWindowVisible(top));
    }
    EXPECT_FALSE(IsWindow(top));
    // The last object took the window class with it.
    WNDCLASSW windowClass{};
    // The lookup succeeds as long as the class is registered, so this also needs every window
    // object of earlier tests to be gone.
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName, &windowClass));
}

// The code and wparam must come through unchanged for every message, including those translated to
// Other. Only the DPI row passes a pointer in lparam.
TEST(Win32Messages, NativeCodesByMeaning) {
    RECT suggested{1, 2, 11, 22};
    struct Case {
        UINT code;
        LPARAM lparam;
        WindowEvent event;
    } const cases[] = {
        {WM_DESTROY, 0, WindowEvent::Destroyed},
        {0x02E0, reinterpret_cast<LPARAM>(&suggested), WindowEvent::DpiChanged},
        {WM_SIZE, 0, WindowEvent::Resized},
        {WM_ACTIVATE, 0, WindowEvent::Activated},
        {0x0320, 0, WindowEvent::ColorizationChanged},
        {WM_FONTCHANGE, 0, WindowEvent::FontsChanged},
        {WM_PAINT, 0, WindowEvent::Other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        const WindowMessage message = Win32WindowSystem::translate(c.code, 7, c.lparam);
        EXPECT_EQ(message.event, c.event);
        EXPECT_EQ(message.code, c.code);
        EXPECT_EQ(message.wparam, 7u);
    }
    // The corners become a position and a size: right 11 minus left 1 is 10, and bottom 22 minus
    // top 2 is 20.
    EXPECT_EQ(Win32WindowSystem::translate(0x02E0, 0, reinterpret_cast<LPARAM>(&suggested)).suggested,
              (Rect{1, 2, 10, 20}));
}

// Works on the current user's real registry value, which is deleted after each test, even one that
// stopped at a failed assertion.
class ThemeValue : public ::testing::Test {
  protected:
    static constexpr const wchar_t* kKey =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
    void TearDown() override { RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme"); }
    // Returns nothing because ASSERT_EQ can only be used in a void function.
    void set(DWORD type, const void* data, DWORD size) {
        ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme", type, data, size),
                  ERROR_SUCCESS);
    }
};

TEST_F(ThemeValue, OnlyA32BitNumberCounts) {
    Win32WindowSystem system;
    // Removes a value that may exist already, so the first check really sees a missing one.
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kKey, L"AppsUseLightTheme");
    EXPECT_EQ(system.appsUseLightTheme(), std::nullopt);
    const DWORD dark = 0, light = 1;
    set(REG_DWORD, &dark, sizeof(dark));
    // A stored 0 is a value and must stay distinct from a missing one.
    EXPECT_EQ(system.appsUseLightTheme(), std::optional<std::uint32_t>(0));
    set(REG_DWORD, &light, sizeof(light));
    EXPECT_EQ(system.appsUseLightTheme(), std::optional<std::uint32_t>(1));
    // With its terminator this text takes four bytes on Windows, as many as a DWORD, so the size
    // alone can't tell them apart; the type has to be checked.
    const wchar_t text[] = L"0";
    set(REG_SZ, text, sizeof(text));
    EXPECT_EQ(system.appsUseLightTheme(), std::nullopt);
    // A number too, but eight bytes wide, so it must count as no value.
    const unsigned long long wide = 0;
    set(REG_QWORD, &wide, sizeof(wide));
    EXPECT_EQ(system.appsUseLightTheme(), std::nullopt);
}

}  // namespace
}  // namespace zv::runner::testing
