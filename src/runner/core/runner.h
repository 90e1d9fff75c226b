#pragma once

#include <filesystem>
#include <memory>

#include "runner/core/engine_window.h"
#include "runner/core/text.h"

namespace zv::runner {

enum class StdStream { Output, Error };

// The process around the runner: console, COM, the command line, the program's folder, the
// main window and the message loop.
class RunnerPlatform : public Utf16Converter, public CommandLine {
  public:
    virtual bool attachParentConsole() = 0;
    virtual bool debuggerPresent() = 0;
    virtual bool allocateConsole() = 0;
    virtual bool reopenOnConsole(StdStream stream) = 0;
    virtual void copyStdoutDescriptorTo(int descriptor) = 0;
    virtual void syncStdStreams() = 0;
    virtual void syncEngineStreams() = 0;

    virtual void initComApartment() = 0;
    virtual void uninitCom() = 0;

    virtual std::filesystem::path programFolder() = 0;
    virtual std::unique_ptr<RunnerWindow> makeMainWindow(EngineProject project) = 0;
    // Gets, translates and dispatches messages until the quit message; its exit code.
    virtual int runMessageLoop() = 0;
};

// Opens a console of the process's own and points standard output and error at it.
void createAndAttachConsole(RunnerPlatform& platform);

inline constexpr const char* kWindowTitle = "Zarvela";
inline constexpr Point kWindowOrigin{10, 10};
inline constexpr Size kWindowSize{1280, 720};

// The whole run: console, COM, project, window, message loop. 1 when the window cannot be made,
// otherwise the loop's exit code (0 once the window was closed). At both exits the window object
// goes before COM, so the engine never outlives the apartment it was started in.
int runRunner(RunnerPlatform& platform);

}  // namespace zv::runner
