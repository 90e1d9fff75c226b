#pragma once

// What a Windows build of the application library exports for the runner: plain C, so that the
// two sides share nothing but these declarations.

extern "C" {

struct ZarvelaViewStart {
    int version;  // kZarvelaViewVersion
    int width;    // the client area the view is made for
    int height;
    const char* const* arguments;  // the entry point's arguments, UTF-8
    int argumentCount;
    const wchar_t* assets;  // the project's paths
    const wchar_t* icuData;
    // Called once, on the UI thread, when the first frame has been drawn.
    void (*firstFrame)(void* context);
    void* context;
};

// Starts the application and gives its view's window (an HWND), or null when it cannot start.
void* zarvela_create_view(const ZarvelaViewStart* start);
// Takes the application down; its view's window is gone afterwards.
void zarvela_release_view();
// The engine's registrar for a native plugin's registrar name, or null.
void* zarvela_plugin_registrar(const char* name);
// Each native plugin exports "<registrar name>RegisterWithRegistrar" (void (*)(void* registrar));
// on Windows the plugins live in the application library.
// Offers a top-level window message; nonzero when handled, with the result in *result.
int zarvela_offer_message(void* window, unsigned code, unsigned long long wparam, long long lparam,
                          long long* result);
}

inline constexpr int kZarvelaViewVersion = 1;
using ZarvelaCreateViewFn = void* (*)(const ZarvelaViewStart*);
using ZarvelaReleaseViewFn = void (*)();
using ZarvelaPluginRegistrarFn = void* (*)(const char*);
using ZarvelaRegisterPluginFn = void (*)(void*);
using ZarvelaOfferMessageFn = int (*)(void*, unsigned, unsigned long long, long long, long long*);
