#pragma once

#include <windows.h>

#include "runner/core/engine_window.h"
#include "runner/win32/embedding.h"

namespace zv::runner {

// The application library under data, loaded from the project's path and run through its exports.
class Win32ViewController final : public ViewController {
  public:
    Win32ViewController(const EngineProject& project, int width, int height);
    ~Win32ViewController() override;

    bool hasEngine() const override { return create_ && release_; }
    bool hasView() const override { return view_ != nullptr; }
    NativeWindow viewWindow() const override { return view_; }
    std::optional<std::intptr_t> offerMessage(NativeWindow window, const WindowMessage& message) override;
    PluginRegistrar registrar(std::string_view name) override;
    void setNextFrameCallback(std::function<void()> callback) override;
    void forceRedraw() override;
    // The application library follows the system's fonts itself.
    void reloadSystemFonts() override {}

  private:
    static void onFirstFrame(void* context);
    HMODULE library_ = nullptr;
    ZarvelaCreateViewFn create_ = nullptr;
    ZarvelaReleaseViewFn release_ = nullptr;
    ZarvelaOfferMessageFn offer_ = nullptr;
    ZarvelaPluginRegistrarFn registrar_ = nullptr;
    HWND view_ = nullptr;
    bool drawn_ = false;
    std::function<void()> nextFrame_;
};

// The four native plugins, each registered through the function its library exports.
std::vector<Plugin> win32Plugins(const std::filesystem::path& appLibrary);

class Win32Engine final : public Engine {
  public:
    std::unique_ptr<ViewController> createViewController(const EngineProject& project, int width,
                                                         int height) override {
        return std::make_unique<Win32ViewController>(project, width, height);
    }
};

}  // namespace zv::runner
