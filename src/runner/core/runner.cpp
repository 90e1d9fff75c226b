/*
 * Carries the process from console set-up to exit code through the platform interface alone. The
 * window is made, run and released between the COM calls, and its failure skips the message loop.
 */
#include "runner/core/runner.h"

namespace zv::runner {

void createAndAttachConsole(RunnerPlatform& platform) {
    if (!platform.allocateConsole()) return;
    if (!platform.reopenOnConsole(StdStream::Output)) platform.copyStdoutDescriptorTo(1);
    // Error output follows standard output when it cannot have the console itself.
    if (!platform.reopenOnConsole(StdStream::Error)) platform.copyStdoutDescriptorTo(2);
    platform.syncStdStreams();
    platform.syncEngineStreams();
}

int runRunner(RunnerPlatform& platform) {
    // A console of its own is opened only when there is no parent console and a debugger is
    // attached.
    if (!platform.attachParentConsole() && platform.debuggerPresent()) createAndAttachConsole(platform);
    platform.initComApartment();

    EngineProject project = projectBesideProgram(platform.programFolder());
    // The platform is passed twice because it both splits the command line and converts it.
    project.arguments = commandLineArguments(platform, platform);

    std::unique_ptr<RunnerWindow> window = platform.makeMainWindow(std::move(project));
    if (!window || !window->create(kWindowTitle, kWindowOrigin, kWindowSize)) {
        window.reset();
        platform.uninitCom();
        return 1;
    }
    window->setQuitOnClose(true);
    const int exitCode = platform.runMessageLoop();
    window.reset();
    platform.uninitCom();
    return exitCode;
}

}  // namespace zv::runner
