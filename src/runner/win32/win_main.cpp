#include <windows.h>

#include "runner/core/runner.h"
#include "runner/win32/win32_runner_platform.h"

// None of the four is used: the arguments are read again from the system, the window class
// takes the process's module and the window always shows in its normal state.
int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    zv::runner::Win32RunnerPlatform platform;
    return zv::runner::runRunner(platform);
}
