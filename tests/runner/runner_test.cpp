/*
 * Runs runRunner against a fake process and checks the order of its steps, the exit code and what
 * the engine was given. The fake platform, window system and engine write to one shared Log, so
 * steps of different parts can be compared as a single list of strings. A table row sets the
 * fake's switches, the runner goes through start, loop and shutdown, and the test compares a slice
 * of the log cut at a marker entry. The log and platform are built anew for each run, so no entry
 * carries over from one row to the next.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "runner/core/runner.h"
#include "runner_fakes.h"

namespace zv::runner::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The process as a table row sets it up; the loop plays the user: the first frame arrives, then
// the window is closed (or the loop ends on its own with the window still there).
class FakeRunnerPlatform : public RunnerPlatform {
  public:
    // Members are initialised in declaration order, windows and engine before log_, so both must
    // be given the parameter and not the member.
    explicit FakeRunnerPlatform(Log& log) : windows(log), engine(log), log_(log) {}
    // The defaults describe a start from a console window where every call succeeds; a row changes
    // only the outcome a call reports, not whether the runner makes it.
    bool parentConsole = true, debugger = false, allocates = true, reopensOut = true, reopensErr = true;
    bool userCloses = true;
    // Returned by the loop only when userCloses is false.
    int loopCode = 0;
    std::vector<std::u16string> argv{u"C:\\zarvela\\zarvela.exe"};
    FakeWindowSystem windows;
    FakeEngine engine;
    // Not owned: runRunner holds the window through the unique_ptr, so this pointer is meant for
    // use inside the loop, while the window is alive.
    RunnerWindow* window = nullptr;

    // ASCII only stands in for the system's conversion here; the real ones have their own tests.
    std::size_t utf8Length(const char16_t* t, std::size_t n) override {
        // One ASCII unit is one byte, so the length is n itself. A single unit of 0x80 or above
        // makes the whole text count as 0, the same answer as for empty text.
        return std::all_of(t, t + n, [](char16_t c) { return c < 0x80; }) ? n : 0;
    }
    // The output size goes unused because exactly n bytes are written, the number utf8Length gave
    // for the same text.
    bool toUtf8(const char16_t* t, std::size_t n, char* out, std::size_t) override {
        std::transform(t, t + n, out, [](char16_t c) { return char(c); });
        return true;
    }
    std::optional<std::vector<std::u16string>> split() override { return argv; }

    bool attachParentConsole() override { return note("attach parent console", parentConsole); }
    bool debuggerPresent() override { return debugger; }
    bool allocateConsole() override { return note("allocate console", allocates); }
    bool reopenOnConsole(StdStream s) override {
        return s == StdStream::Output ? note("reopen stdout", reopensOut) : note("reopen stderr", reopensErr);
    }
    // Logs the target number, so the tables can tell 1 (standard output) from 2 (standard error).
    void copyStdoutDescriptorTo(int fd) override {
        log_.push_back("stdout descriptor to " + std::to_string(fd));
    }
    void syncStdStreams() override { log_.push_back("sync std streams"); }
    void syncEngineStreams() override { log_.push_back("sync engine streams"); }
    void initComApartment() override { log_.push_back("com init"); }
    void uninitCom() override { log_.push_back("com uninit"); }
    std::filesystem::path programFolder() override { return "/opt/zarvela"; }
    std::unique_ptr<RunnerWindow> makeMainWindow(EngineProject project) override {
        auto w =
            std::make_unique<EngineWindow>(windows, engine, std::move(project),
                                           loggingPlugins(log_, {kPluginOrder.begin(), kPluginOrder.end()}));
        // The raw pointer has to be taken before the return hands the ownership to the runner.
        window = w.get();
        return w;
    }
    int runMessageLoop() override {
        log_.push_back("loop");
        // The frame comes before the close, which is why "show" precedes "offer" in the expected
        // logs. The callback is checked first because an engine that was never asked for a view
        // has no last controller.
        if (engine.last && engine.last->nextFrame) engine.last->nextFrame();
        // Calls the handler directly, as the system would on destruction. The loop then returns
        // the quit code held by the fake window system and not loopCode.
        if (userCloses) window->messageHandler(window->handle(), WindowMessage::of(WindowEvent::Destroyed));
        return userCloses ? windows.quitCode : loopCode;
    }

  private:
    // Logs the attempt together with its outcome, so a failed call differs from one never made:
    // note("allocate console", false) adds "allocate console fails" and returns false.
    bool note(const char* what, bool result) {
        log_.push_back(std::string(what) + (result ? "" : " fails"));
        return result;
    }
    Log& log_;
};

// Stops short of the first marker entry. If the marker never occurs, the whole log comes back, so
// a missing step shows up as surplus entries.
Log before(const Log& log, const std::string& marker) {
    return {log.begin(), std::find(log.begin(), log.end(), marker)};
}
// Starts with the first marker entry itself; a marker that never occurs gives an empty log.
Log from(const Log& log, const std::string& marker) {
    return {std::find(log.begin(), log.end(), marker), log.end()};
}

struct ConsoleCase {
    const char* name;
    bool parentConsole, debugger, allocates, reopensOut, reopensErr;
    Log expected;  // everything before COM starts
};

// The first row has a debugger as well, yet only the attach is logged: a parent console ends the
// matter. Asking for the debugger leaves no entry. A stream that fails to reopen gets the stdout
// descriptor instead, and both syncs run once, after both streams were tried.
TEST(RunnerConsole, AttachesOrOpensItsOwnOnlyUnderADebugger) {
    const ConsoleCase cases[] = {
        {"from a console window", true, true, true, true, true, {"attach parent console"}},
        {"from the desktop, no debugger", false, false, true, true, true, {"attach parent console fails"}},
        {"from the desktop under a debugger",
         false,
         true,
         true,
         true,
         true,
         {"attach parent console fails", "allocate console", "reopen stdout", "reopen stderr",
          "sync std streams", "sync engine streams"}},
        {"no console can be made",
         false,
         true,
         false,
         true,
         true,
         {"attach parent console fails", "allocate console fails"}},
        {"neither stream reopens",
         false,
         true,
         true,
         false,
         false,
         {"attach parent console fails", "allocate console", "reopen stdout fails", "stdout descriptor to 1",
          "reopen stderr fails", "stdout descriptor to 2", "sync std streams", "sync engine streams"}},
        {"only standard error fails",
         false,
         true,
         true,
         true,
         false,
         {"attach parent console fails", "allocate console", "reopen stdout", "reopen stderr fails",
          "stdout descriptor to 2", "sync std streams", "sync engine streams"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeRunnerPlatform p(log);
        p.parentConsole = c.parentConsole, p.debugger = c.debugger, p.allocates = c.allocates;
        p.reopensOut = c.reopensOut, p.reopensErr = c.reopensErr;
        // A console that can't be attached, made or reopened doesn't fail the start: the exit code
        // is 0 in every row.
        EXPECT_EQ(runRunner(p), 0);
        EXPECT_THAT(before(log, "com init"), ElementsAreArray(c.expected));
    }
}

// A row pairs the failures to provoke with the exit code and the tail of the log they must lead
// to.
struct ExitCase {
    const char* name;
    bool createFails, engine, view, userCloses;
    int loopCode;
    int exitCode;
    Log expected;  // from the first step after the plugins' registration, or from the window's creation
    // The log entry the comparison starts at; "loop" also marks the rows whose start succeeded,
    // which the count of "show" relies on.
    const char* from;
};

// When the user closes, the controller is released while the destroyed message is handled, and no
// "destroy window" follows because the window is already gone. When the loop ends by itself with
// 1, that becomes the exit code and the teardown destroys the window. In each row the class is
// unregistered before COM ends.
TEST(RunnerExit, TheWindowGoesBeforeComAtEveryExit) {
    const ExitCase cases[] = {
        {"window closed by the user",
         false,
         true,
         true,
         true,
         0,
         0,
         {"loop", "show", "offer", "release controller", "post quit 0", "unregister class", "com uninit"},
         "loop"},
        {"loop ends with the window still there",
         false,
         true,
         true,
         false,
         1,
         1,
         {"loop", "show", "release controller", "destroy window", "unregister class", "com uninit"},
         "loop"},
        {"the system makes no window",
         true,
         true,
         true,
         true,
         0,
         1,
         {"create window Zarvela", "unregister class", "com uninit"},
         "create window Zarvela"},
        {"the engine gives no view",
         false,
         true,
         false,
         true,
         0,
         1,
         {"create window Zarvela", "view controller 1264x681", "release controller", "destroy window",
          "unregister class", "com uninit"},
         "create window Zarvela"},
        {"the application library does not load",
         false,
         false,
         false,
         true,
         0,
         1,
         {"create window Zarvela", "view controller 1264x681", "release controller", "destroy window",
          "unregister class", "com uninit"},
         "create window Zarvela"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Log log;
        FakeRunnerPlatform p(log);
        p.windows.createFails = c.createFails;
        p.engine.engine = c.engine, p.engine.view = c.view;
        p.userCloses = c.userCloses, p.loopCode = c.loopCode;
        EXPECT_EQ(runRunner(p), c.exitCode);
        EXPECT_THAT(from(log, c.from), ElementsAreArray(c.expected));
        // Shown only when the engine drew its first frame, which a failed start never gets to.
        EXPECT_EQ(std::count(log.begin(), log.end(), "show"), std::string(c.from) == "loop" ? 1 : 0);
        // The count belongs to the class and not to one object, so a window outliving its run
        // would also be seen by later rows.
        EXPECT_EQ(RunnerWindow::liveCount(), 0);
    }
}

TEST(RunnerStart, ComThenProjectThenWindowWithPluginsInOrderThenFirstFrame) {
    Log log;
    FakeRunnerPlatform p(log);
    // The first entry is the program's path and must not reach the engine: three entries here
    // become the two arguments "a" and "b c".
    p.argv = {u"zarvela.exe", u"a", u"b c"};
    ASSERT_EQ(runRunner(p), 0);
    EXPECT_THAT(
        before(log, "loop"),
        ElementsAre("attach parent console", "com init", "register class", "dpi near 10,10",
                    "create window Zarvela", "view controller 1264x681", "registrar SecureStoragePlugin",
                    "plugin SecureStoragePlugin", "registrar BluetoothThermalPrinterPlugin",
                    "plugin BluetoothThermalPrinterPlugin", "registrar PrintingPlugin",
                    "plugin PrintingPlugin", "registrar UrlLauncherPlugin", "plugin UrlLauncherPlugin",
                    "set parent", "move child 1264x681", "focus child", "next frame callback", "redraw"));
    // Paths come from the program's own folder, and the arguments without the program's path.
    const EngineProject& project = p.engine.project;
    EXPECT_EQ(project.appLibrary, std::filesystem::path("/opt/zarvela/data/app.so"));
    EXPECT_EQ(project.icuData, std::filesystem::path("/opt/zarvela/data/icudtl.dat"));
    EXPECT_EQ(project.assets.parent_path(), std::filesystem::path("/opt/zarvela/data"));
    EXPECT_THAT(project.arguments, ElementsAre("a", "b c"));
    // This is the unscaled start rectangle, the one startRect gives at 96 DPI.
    EXPECT_EQ(p.windows.lastOuter, (Rect{10, 10, 1280, 720}));
}

}  // namespace
}  // namespace zv::runner::testing
