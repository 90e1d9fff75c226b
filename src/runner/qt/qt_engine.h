#pragma once

#include <QLibrary>
#include <QPointer>
#include <QWidget>

#include "app/entry.h"
#include "runner/core/engine_window.h"

namespace zv::runner {

// The application library data/app.so run inside a widget of the window: the engine on Linux.
class QtViewController final : public ViewController {
  public:
    QtViewController(const EngineProject& project, int width, int height);
    ~QtViewController() override;

    bool hasEngine() const override { return entry_ && stop_; }
    bool hasView() const override { return started_ && host_; }
    NativeWindow viewWindow() const override { return host_.data(); }
    std::optional<std::intptr_t> offerMessage(NativeWindow, const WindowMessage&) override {
        return std::nullopt;
    }
    // The application links the Qt implementations of the native services itself.
    PluginRegistrar registrar(std::string_view) override { return this; }
    void setNextFrameCallback(std::function<void()> callback) override;
    void forceRedraw() override;
    // Qt follows font changes itself.
    void reloadSystemFonts() override {}

  private:
    static void onReady(void* context, int status);
    QLibrary library_;
    ZarvelaMainFn entry_ = nullptr;
    ZarvelaStopFn stop_ = nullptr;
    QPointer<QWidget> host_;
    bool started_ = false;
    bool ready_ = false;
    std::function<void()> nextFrame_;
};

class QtEngine final : public Engine {
  public:
    std::unique_ptr<ViewController> createViewController(const EngineProject& project, int width,
                                                         int height) override {
        return std::make_unique<QtViewController>(project, width, height);
    }
};

}  // namespace zv::runner
