#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runner/core/window.h"

namespace zv::runner {

// Where the application is, for the engine; every other engine setting keeps its default, so
// the engine runs the application's entry point `main`.
struct EngineProject {
    std::filesystem::path assets;
    std::filesystem::path icuData;
    std::filesystem::path appLibrary;
    std::vector<std::string> arguments;
};

// The folder "data" beside the program, found from the program's own folder and never from the
// working directory, so that starting it from elsewhere still finds the application.
EngineProject projectBesideProgram(const std::filesystem::path& programFolder);

using PluginRegistrar = void*;

// The engine's view over the window's client area; it owns the engine, so releasing it shuts the
// engine and the application down.
class ViewController {
  public:
    virtual ~ViewController() = default;
    virtual bool hasEngine() const = 0;
    virtual bool hasView() const = 0;
    virtual NativeWindow viewWindow() const = 0;
    // The controller's result when it handled the message.
    virtual std::optional<std::intptr_t> offerMessage(NativeWindow window, const WindowMessage& message) = 0;
    virtual PluginRegistrar registrar(std::string_view name) = 0;
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    virtual void forceRedraw() = 0;
    virtual void reloadSystemFonts() = 0;
};

class Engine {
  public:
    virtual ~Engine() = default;
    // Starts the engine on the project: it loads the application library and runs its entry point.
    virtual std::unique_ptr<ViewController> createViewController(const EngineProject& project, int width,
                                                                 int height) = 0;
};

// A native plugin: the registrar name it is known by and the registration function its library exports.
struct Plugin {
    std::string_view registrarName;
    std::function<void(PluginRegistrar)> registerWith;
};

// The registrar names in the order the plugins are registered: secure storage, Bluetooth thermal
// printing, printing, URL launching.
inline constexpr std::array<std::string_view, 4> kPluginOrder{
    "SecureStoragePlugin", "BluetoothThermalPrinterPlugin", "PrintingPlugin", "UrlLauncherPlugin"};

// Registers each plugin with the registrar the engine gives for its name, in kPluginOrder;
// `plugins` may come in any order, and a name it does not hold is skipped.
void registerPlugins(ViewController& engine, std::span<const Plugin> plugins);

// The main window: hosts the engine's view and shows itself once the engine has drawn its first frame.
class EngineWindow : public RunnerWindow {
  public:
    EngineWindow(WindowSystem& system, Engine& engine, EngineProject project, std::vector<Plugin> plugins);
    ~EngineWindow() override;

    std::intptr_t messageHandler(NativeWindow window, const WindowMessage& message) override;
    const EngineProject& project() const { return project_; }
    ViewController* viewController() const { return controller_.get(); }

  protected:
    bool onCreate() override;
    void onDestroy() override;

  private:
    Engine& engine_;
    EngineProject project_;
    std::vector<Plugin> plugins_;
    std::unique_ptr<ViewController> controller_;
};

}  // namespace zv::runner
