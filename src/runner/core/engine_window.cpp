/*
 * Hosts the engine's view in a native window. onCreate makes a controller as large as the client
 * area, registers the plugins and embeds the view; messageHandler offers each message to that
 * controller ahead of RunnerWindow; onDestroy drops it before RunnerWindow's own teardown.
 */
#include "runner/core/engine_window.h"

#include <algorithm>

namespace zv::runner {

EngineProject projectBesideProgram(const std::filesystem::path& programFolder) {
    const std::filesystem::path data = programFolder / "data";
    return {data / "assets", data / "icudtl.dat", data / "app.so", {}};
}

void registerPlugins(ViewController& engine, std::span<const Plugin> plugins) {
    // kPluginOrder sets the order, not the caller's list; names without an entry or a function are
    // skipped.
    for (const std::string_view name : kPluginOrder) {
        const auto plugin = std::find_if(plugins.begin(), plugins.end(),
                                         [name](const Plugin& p) { return p.registrarName == name; });
        if (plugin != plugins.end() && plugin->registerWith) plugin->registerWith(engine.registrar(name));
    }
}

EngineWindow::EngineWindow(WindowSystem& system, Engine& engine, EngineProject project,
                           std::vector<Plugin> plugins)
    : RunnerWindow(system), engine_(engine), project_(std::move(project)), plugins_(std::move(plugins)) {}

EngineWindow::~EngineWindow() {
    controller_.reset();
}

bool EngineWindow::onCreate() {
    if (!RunnerWindow::onCreate()) return false;
    const Rect area = clientArea();
    // The old controller goes before the new one is created, so this window never holds two side
    // by side.
    controller_.reset();
    controller_ = engine_.createViewController(project_, area.width, area.height);
    if (!controller_ || !controller_->hasEngine() || !controller_->hasView()) return false;
    registerPlugins(*controller_, plugins_);
    setChildContent(controller_->viewWindow());
    // Shown only once the engine has drawn, so the user never sees an empty frame.
    controller_->setNextFrameCallback([this] { show(); });
    // Asks for a frame after the callback is set; had the engine already drawn, show() might
    // otherwise never run.
    controller_->forceRedraw();
    return true;
}

void EngineWindow::onDestroy() {
    if (controller_) {
        // Moved out so controller_ is already empty if messages arrive during teardown;
        // messageHandler then skips it.
        auto controller = std::move(controller_);
        controller.reset();
    }
    RunnerWindow::onDestroy();
}

std::intptr_t EngineWindow::messageHandler(NativeWindow window, const WindowMessage& message) {
    if (controller_) {
        if (const auto result = controller_->offerMessage(window, message)) return *result;
    }
    if (message.event == WindowEvent::FontsChanged && controller_) controller_->reloadSystemFonts();
    return RunnerWindow::messageHandler(window, message);
}

}  // namespace zv::runner
