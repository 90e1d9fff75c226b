/*
 * Binds the runner's platform interface to Windows: text and command-line calls pass straight to
 * two helper objects, and the window system and engine held here are the ones the main window is
 * made with.
 */
#pragma once

#include "runner/core/runner.h"
#include "runner/win32/win32_engine.h"
#include "runner/win32/win32_text.h"
#include "runner/win32/win32_window_system.h"

namespace zv::runner {

// The runner's process on Windows.
class Win32RunnerPlatform final : public RunnerPlatform {
  public:
    std::size_t utf8Length(const char16_t* text, std::size_t units) override {
        return converter_.utf8Length(text, units);
    }
    bool toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) override {
        return converter_.toUtf8(text, units, out, length);
    }
    // Gives nothing when the system cannot split the line.
    std::optional<std::vector<std::u16string>> split() override { return commandLine_.split(); }

    bool attachParentConsole() override;
    bool debuggerPresent() override;
    bool allocateConsole() override;
    // Needs a console that is already attached or allocated.
    bool reopenOnConsole(StdStream stream) override;
    void copyStdoutDescriptorTo(int descriptor) override;
    void syncStdStreams() override;
    // The application library is loaded only after this, so it finds the streams in place already.
    void syncEngineStreams() override {}

    void initComApartment() override;
    void uninitCom() override;

    std::filesystem::path programFolder() override;
    std::unique_ptr<RunnerWindow> makeMainWindow(EngineProject project) override;
    // Returns the exit code that was given to postQuit.
    int runMessageLoop() override;

  private:
    Win32Utf16Converter converter_;
    // Built without a line of its own, so it splits the process's.
    Win32CommandLine commandLine_;
    Win32WindowSystem windows_;
    Win32Engine engine_;
};

}  // namespace zv::runner
