/*
 * Replaces the window system and the engine in the runner's tests, with two families of classes.
 * The Fake ones write their calls into a Log owned by the test, which puts calls on different
 * objects into one order, and answer from public fields the test can set. The Stub ones log
 * nothing and keep just the frame callback and a release flag, for tests on a real widget. In both
 * families the engine hands the controller to its caller and keeps a bare pointer to it, valid
 * only while the caller keeps the controller. The log must outlive everything that writes to it.
 */
#pragma once

#include <string>
#include <vector>

#include "runner/core/runner.h"

namespace zv::runner::testing {

// Every fake writes what it is asked to do into one shared log, so tests can read the order.
using Log = std::vector<std::string>;

// clientArea and appsUseLightTheme answer without a log entry, so asking them does not change the
// recorded order.
class FakeWindowSystem : public WindowSystem {
  public:
    explicit FakeWindowSystem(Log& log) : log_(log) {}
    int dpi = 96;
    bool createFails = false;
    std::optional<std::uint32_t> theme;
    // A fixed answer, whatever outer size createWindow was given.
    Rect client{0, 0, 1264, 681};
    // Noted even when createFails is set, so the requested size can be checked in both cases.
    Rect lastOuter;
    // Starts at -1 so that a posted exit code of 0 can be told from no quit at all.
    int quitCode = -1;
    int window = 0;  // the address stands for the native window

    void registerWindowClass() override { log_.push_back("register class"); }
    void unregisterWindowClass() override { log_.push_back("unregister class"); }
    int monitorDpiNearest(Point p) override {
        log_.push_back("dpi near " + std::to_string(p.x) + "," + std::to_string(p.y));
        return dpi;
    }
    NativeWindow createWindow(const std::string& title, Rect outer, RunnerWindow* owner) override {
        lastOuter = outer;
        log_.push_back("create window " + title);
        if (createFails) return nullptr;
        // The owner gets its handle before createWindow returns. When createFails is set the call
        // has already returned null, and the owner is never attached.
        owner->attach(&window);
        return &window;
    }
    // Only logs the call; the owner is not told that its window has gone.
    void destroyWindow(NativeWindow) override { log_.push_back("destroy window"); }
    bool showNormal(NativeWindow) override {
        log_.push_back("show");
        return false;
    }
    Rect clientArea(NativeWindow) override { return client; }
    void setParent(NativeWindow, NativeWindow) override { log_.push_back("set parent"); }
    void moveChild(NativeWindow, Rect r) override {
        log_.push_back("move child " + std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    void setFocus(NativeWindow) override { log_.push_back("focus child"); }
    void moveWindow(NativeWindow, Rect r) override {
        log_.push_back("move window " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
                       std::to_string(r.width) + "x" + std::to_string(r.height));
    }
    void postQuit(int code) override {
        quitCode = code;
        log_.push_back("post quit " + std::to_string(code));
    }
    std::optional<std::uint32_t> appsUseLightTheme() override { return theme; }
    void setDarkTitleBar(NativeWindow, bool dark) override {
        log_.push_back(dark ? "title dark" : "title light");
    }
    std::intptr_t defaultHandling(NativeWindow, const WindowMessage& m) override {
        log_.push_back("default " + std::to_string(m.code));
        // An arbitrary fixed result, by which a test can recognise that an answer came from the
        // default handling.
        return 77;
    }

  private:
    Log& log_;
};

class FakeViewController : public ViewController {
  public:
    FakeViewController(Log& log, bool engine, bool view) : log_(log), engine_(engine), view_(view) {}
    ~FakeViewController() override { log_.push_back("release controller"); }
    // While this is empty the controller declines the message; "offer" is logged either way.
    std::optional<std::intptr_t> handles;  // what offerMessage answers
    // The test calls this itself to play the next frame. It is empty until a callback has been
    // set, and calling it then throws.
    std::function<void()> nextFrame;
    int view = 0;

    bool hasEngine() const override { return engine_; }
    bool hasView() const override { return view_; }
    // The address of view serves as the handle, even when hasView() says false. The cast is needed
    // because the method is const and the handle is not.
    NativeWindow viewWindow() const override { return const_cast<int*>(&view); }
    std::optional<std::intptr_t> offerMessage(NativeWindow, const WindowMessage&) override {
        log_.push_back("offer");
        return handles;
    }
    PluginRegistrar registrar(std::string_view name) override {
        log_.push_back("registrar " + std::string(name));
        return this;
    }
    void setNextFrameCallback(std::function<void()> callback) override {
        log_.push_back("next frame callback");
        nextFrame = std::move(callback);
    }
    void forceRedraw() override { log_.push_back("redraw"); }
    void reloadSystemFonts() override { log_.push_back("reload fonts"); }

  private:
    Log& log_;
    bool engine_;
    bool view_;
};

class FakeEngine : public Engine {
  public:
    explicit FakeEngine(Log& log) : log_(log) {}
    // This and view are copied into the controller when it is made, so changing them later affects
    // only the next one.
    bool engine = true;
    bool view = true;
    FakeViewController* last = nullptr;
    EngineProject project;
    std::unique_ptr<ViewController> createViewController(const EngineProject& p, int width,
                                                         int height) override {
        project = p;
        log_.push_back("view controller " + std::to_string(width) + "x" + std::to_string(height));
        auto controller = std::make_unique<FakeViewController>(log_, engine, view);
        last = controller.get();
        return controller;
    }

  private:
    Log& log_;
};

// An engine part that does nothing but keep its first-frame callback and note its release; the
// tests on a real window give it the view.
class StubViewController : public ViewController {
  public:
    // The flag lives outside the controller because it is read after the controller has gone. It
    // must not be null and has to outlive the controller.
    explicit StubViewController(bool* released) : released_(released) {}
    ~StubViewController() override { *released_ = true; }
    bool hasEngine() const override { return true; }
    // The view comes from the derived class through viewWindow(), so losing that view also turns
    // this to false.
    bool hasView() const override { return viewWindow() != nullptr; }
    std::optional<std::intptr_t> offerMessage(NativeWindow, const WindowMessage&) override {
        return std::nullopt;
    }
    // Plugins registered through this stub get a null registrar and must not use it.
    PluginRegistrar registrar(std::string_view) override { return nullptr; }
    void setNextFrameCallback(std::function<void()> callback) override { frame = std::move(callback); }
    void forceRedraw() override {}
    void reloadSystemFonts() override {}
    std::function<void()> frame;

  private:
    bool* released_;
};

// Makes one View (a StubViewController with its own view) per window and keeps the last.
template <typename View>
class StubEngine : public Engine {
  public:
    // View needs a constructor taking width, height and a pointer to the flag. Its destructor
    // writes to released, so this engine has to outlive the controllers it makes.
    std::unique_ptr<ViewController> createViewController(const EngineProject&, int width,
                                                         int height) override {
        auto controller = std::make_unique<View>(width, height, &released);
        last = controller.get();
        return controller;
    }
    View* last = nullptr;
    // Never set back to false, so with several windows it tells only that at least one controller
    // has been released.
    bool released = false;
};

// The plugins as their libraries would give them, each noting its registration.
inline std::vector<Plugin> loggingPlugins(Log& log, std::vector<std::string_view> names) {
    std::vector<Plugin> plugins;
    // Each function refers to the log and copies only the view of its name, so the log and the
    // text behind the names must live as long as the plugins.
    for (const auto name : names)
        plugins.push_back(
            {name, [&log, name](PluginRegistrar) { log.push_back("plugin " + std::string(name)); }});
    return plugins;
}

}  // namespace zv::runner::testing
