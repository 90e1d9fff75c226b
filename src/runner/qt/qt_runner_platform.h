#pragma once

#include "runner/core/runner.h"
#include "runner/qt/qt_engine.h"
#include "runner/qt/qt_window_system.h"

namespace zv::runner {

// The runner's process on Linux: a process keeps the streams its parent gave it and there is no
// COM, so those steps have nothing to do; the command line comes from Qt as UTF-16.
class QtRunnerPlatform final : public RunnerPlatform {
  public:
    QtRunnerPlatform();

    std::size_t utf8Length(const char16_t* text, std::size_t units) override;
    bool toUtf8(const char16_t* text, std::size_t units, char* out, std::size_t length) override;
    std::optional<std::vector<std::u16string>> split() override;

    bool attachParentConsole() override { return true; }
    bool debuggerPresent() override { return false; }
    bool allocateConsole() override { return false; }
    bool reopenOnConsole(StdStream) override { return false; }
    void copyStdoutDescriptorTo(int) override {}
    void syncStdStreams() override {}
    void syncEngineStreams() override {}
    void initComApartment() override {}
    void uninitCom() override {}

    std::filesystem::path programFolder() override;
    std::unique_ptr<RunnerWindow> makeMainWindow(EngineProject project) override;
    int runMessageLoop() override;

  private:
    QtWindowSystem windows_;
    QtEngine engine_;
};

}  // namespace zv::runner
