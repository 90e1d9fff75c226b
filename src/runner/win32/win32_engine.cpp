/*
 * Loads the application library, looks up its C exports and runs the application's view through
 * them. The constructor does all the starting: load, look up, then create the view; a failure at
 * any of these steps leaves view_ null, which hasView reports. The library calls back through
 * onFirstFrame, which meets setNextFrameCallback in drawn_ and nextFrame_, so either may come
 * first. The plugins of win32Plugins find the same library by its path, so they register only
 * while a controller keeps it loaded.
 */
#include "runner/win32/win32_engine.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace zv::runner {

namespace {
// Gives null when the library has no such export. Nothing checks the type, so Fn must match the
// declaration in embedding.h.
template <typename Fn>
Fn lookUp(HMODULE library, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}
}  // namespace

Win32ViewController::Win32ViewController(const EngineProject& project, int width, int height) {
    library_ = LoadLibraryW(project.appLibrary.c_str());
    if (!library_) {
        std::fprintf(stderr, "cannot load %ls (error %lu)\n", project.appLibrary.c_str(), GetLastError());
        return;
    }
    create_ = lookUp<ZarvelaCreateViewFn>(library_, "zarvela_create_view");
    release_ = lookUp<ZarvelaReleaseViewFn>(library_, "zarvela_release_view");
    offer_ = lookUp<ZarvelaOfferMessageFn>(library_, "zarvela_offer_message");
    registrar_ = lookUp<ZarvelaPluginRegistrarFn>(library_, "zarvela_plugin_registrar");
    if (!hasEngine()) return;
    // This array of pointers and the two wide strings below live only until the constructor
    // returns.
    std::vector<const char*> arguments;
    for (const std::string& argument : project.arguments) arguments.push_back(argument.c_str());
    const std::wstring assets = project.assets.wstring(), icu = project.icuData.wstring();
    const ZarvelaViewStart start{kZarvelaViewVersion,
                                 width,
                                 height,
                                 arguments.data(),
                                 int(arguments.size()),
                                 assets.c_str(),
                                 icu.c_str(),
                                 &Win32ViewController::onFirstFrame,
                                 this};
    view_ = static_cast<HWND>(create_(&start));
}

Win32ViewController::~Win32ViewController() {
    // The view goes first, since its code lives in the library that is freed next.
    if (view_ && release_) release_();
    if (library_) FreeLibrary(library_);
}

std::optional<std::intptr_t> Win32ViewController::offerMessage(NativeWindow window,
                                                               const WindowMessage& message) {
    long long result = 0;
    // A handled message may have the result 0, so nullopt, not 0, says that it was not handled.
    if (offer_ && view_ && offer_(window, message.code, message.wparam, message.lparam, &result))
        return result;
    return std::nullopt;
}

PluginRegistrar Win32ViewController::registrar(std::string_view name) {
    // The copy supplies the terminating null that a string_view need not have.
    return registrar_ ? registrar_(std::string(name).c_str()) : nullptr;
}

std::vector<Plugin> win32Plugins(const std::filesystem::path& appLibrary) {
    std::vector<Plugin> plugins;
    for (const std::string_view name : kPluginOrder) {
        // The path is captured by value, because the registration runs after this function has
        // returned.
        plugins.push_back({name, [appLibrary, name](PluginRegistrar registrar) {
                               // Registration runs while the view controller holds the library loaded.
                               HMODULE library = GetModuleHandleW(appLibrary.c_str());
                               if (!library) return;
                               const std::string function = std::string(name) + "RegisterWithRegistrar";
                               if (auto fn = lookUp<ZarvelaRegisterPluginFn>(library, function.c_str()))
                                   fn(registrar);
                           }});
    }
    return plugins;
}

void Win32ViewController::onFirstFrame(void* context) {
    auto* self = static_cast<Win32ViewController*>(context);
    self->drawn_ = true;
    // The slot is emptied before the call, so a callback runs only once.
    if (auto callback = std::exchange(self->nextFrame_, nullptr)) callback();
}

void Win32ViewController::setNextFrameCallback(std::function<void()> callback) {
    // A frame drawn before anyone asked still counts as the first one.
    if (drawn_) {
        callback();
        return;
    }
    nextFrame_ = std::move(callback);
}

void Win32ViewController::forceRedraw() {
    if (view_) RedrawWindow(view_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

}  // namespace zv::runner
