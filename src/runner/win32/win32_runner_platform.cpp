/*
 * Carries out the runner's process-level steps on Windows: console streams, COM, the program's
 * folder, the main window and the message loop. A console has to be attached or allocated before
 * the streams are reopened on it. The loop ends when the message sent by postQuit arrives, and its
 * exit code becomes the return value.
 */
#include "runner/win32/win32_runner_platform.h"

#include <io.h>
#include <objbase.h>

#include <cstdio>
#include <iostream>

namespace zv::runner {

bool Win32RunnerPlatform::attachParentConsole() {
    return AttachConsole(ATTACH_PARENT_PROCESS) != 0;
}

bool Win32RunnerPlatform::debuggerPresent() {
    return IsDebuggerPresent() != 0;
}

bool Win32RunnerPlatform::allocateConsole() {
    return AllocConsole() != 0;
}

bool Win32RunnerPlatform::reopenOnConsole(StdStream stream) {
    FILE* reopened = nullptr;
    return freopen_s(&reopened, "CONOUT$", "w", stream == StdStream::Output ? stdout : stderr) == 0;
}

void Win32RunnerPlatform::copyStdoutDescriptorTo(int descriptor) {
    _dup2(_fileno(stdout), descriptor);
}

void Win32RunnerPlatform::syncStdStreams() {
    std::ios::sync_with_stdio();
}

void Win32RunnerPlatform::initComApartment() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void Win32RunnerPlatform::uninitCom() {
    CoUninitialize();
}

std::filesystem::path Win32RunnerPlatform::programFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0) return {};
        // A full buffer means the path was cut, so the buffer doubles, from 260 to 520 units and
        // on, until the path fits.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

std::unique_ptr<RunnerWindow> Win32RunnerPlatform::makeMainWindow(EngineProject project) {
    // Built first, because project is moved from on the next line.
    std::vector<Plugin> plugins = win32Plugins(project.appLibrary);
    return std::make_unique<EngineWindow>(windows_, engine_, std::move(project), std::move(plugins));
}

int Win32RunnerPlatform::runMessageLoop() {
    MSG message{};
    // GetMessageW gives 0 for WM_QUIT and -1 on an error; both end the loop, the error with exit
    // code 0.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return message.message == WM_QUIT ? int(message.wParam) : 0;
}

}  // namespace zv::runner
