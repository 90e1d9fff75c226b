// A stand-in for the Windows application library: it makes a plain view, reports what it was
// given and what it saw into report.txt beside itself, draws a "first frame" and then closes the
// main window, as a user would.
#include <windows.h>

#include <cstdio>
#include <string>

#include "runner/win32/embedding.h"

namespace {
// Kept here because the timer callbacks, the creation and the release all work on the same window.
HWND view = nullptr;
// A copy, since firstFrame is called from a timer after zarvela_create_view has returned. The copy
// is shallow: the arguments and the ICU path are read only during that call.
ZarvelaViewStart start{};
FILE* report = nullptr;

void openReport() {
    wchar_t path[MAX_PATH]{};
    HMODULE self = nullptr;
    // Looking the module up by the address of a function in it finds this library and not the
    // program. The reference count stays unchanged, so the lookup doesn't keep the library loaded.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&openReport), &self);
    GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring file(path);
    // Keeps everything up to and including the last backslash, then adds the report's name.
    file = file.substr(0, file.find_last_of(L'\\') + 1) + L"report.txt";
    report = _wfopen(file.c_str(), L"wb");
}

void CALLBACK closeLater(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer repeats until it is killed, so this makes the callback run once.
    KillTimer(view, id);
    const HWND top = GetAncestor(view, GA_ROOT);
    std::fprintf(report, "visible after frame %d\n", IsWindowVisible(top) ? 1 : 0);
    std::fprintf(report, "view is child %d\n", GetParent(view) == top ? 1 : 0);
    // Posted and not sent, so the closing begins only after this callback has returned to the
    // message loop.
    PostMessageW(top, WM_CLOSE, 0, 0);
}

void CALLBACK drawFirstFrame(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(view, id);
    // Read before the callback below, since that is what may show the window.
    std::fprintf(report, "visible before frame %d\n", IsWindowVisible(GetAncestor(view, GA_ROOT)) ? 1 : 0);
    start.firstFrame(start.context);
    SetTimer(view, 2, 20, &closeLater);
}
}  // namespace

extern "C" __declspec(dllexport) void* zarvela_create_view(const ZarvelaViewStart* given) {
    start = *given;
    openReport();
    std::fprintf(report, "size %dx%d\n", given->width, given->height);
    for (int i = 0; i < given->argumentCount; ++i)
        std::fprintf(report, "argument [%s]\n", given->arguments[i]);
    std::fprintf(report, "icu %ls\n", given->icuData);
    // Created as a popup without a parent; closeLater reports whether the runner has made it a
    // child by then.
    view = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, given->width, given->height, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
    // The frame is drawn from the message loop, after the runner has received the view.
    SetTimer(view, 1, 20, &drawFirstFrame);
    return view;
}

extern "C" __declspec(dllexport) void zarvela_release_view() {
    std::fprintf(report, "released\n");
    std::fclose(report);
    // The view may already be gone, because destroying a parent window destroys its children too.
    if (IsWindow(view)) DestroyWindow(view);
}

extern "C" __declspec(dllexport) void* zarvela_plugin_registrar(const char* name) {
    // A ring of eight names: a returned pointer keeps its name until eight further calls have been
    // made.
    static std::string names[8];
    static int count = 0;
    names[count % 8] = name;
    return &names[count++ % 8];
}

// Each plugin compares the name stored behind its registrar with its own. The report must be open,
// so registration has to follow zarvela_create_view.
#define FAKE_PLUGIN(name)                                                                                   \
    extern "C" __declspec(dllexport) void name##RegisterWithRegistrar(void* registrar) {                    \
        std::fprintf(report, "plugin %s %s\n", #name,                                                       \
                     *static_cast<std::string*>(registrar) == #name ? "own registrar" : "wrong registrar"); \
    }
FAKE_PLUGIN(SecureStoragePlugin)
FAKE_PLUGIN(BluetoothThermalPrinterPlugin)
FAKE_PLUGIN(PrintingPlugin)
FAKE_PLUGIN(UrlLauncherPlugin)

extern "C" __declspec(dllexport) int zarvela_offer_message(void*, unsigned, unsigned long long, long long,
                                                           long long*) {
    return 0;
}
