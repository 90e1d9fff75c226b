#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace zv {

class AppStore;
class FileDialogs;
class UrlLauncher;
class PrintService;
class RepTracker;
class TileLoader;
class TovrixSync;

// The app-wide objects every screen may use, made once at start and handed to each screen
// when it is built. Tests build one over a fixture store.
struct AppContext {
    AppStore& store;
    UrlLauncher& urls;
    PrintService* print = nullptr;  // absent until the printing service exists
    FileDialogs* files = nullptr;   // where a shared PDF is saved; absent: no saving
    // The reps' tracker, made by the first screen that asks for it; absent: no reps shown.
    std::function<RepTracker*()> reps{};
    // The demo start option's "shot" value; never set on the desktop start.
    std::optional<QString> demoShot{};
    // This run filled an empty store with the demonstration shop (the sign-in hint names its PINs).
    bool demoSeeded = false;
    // Where maps get their tiles; absent: maps show their plain background.
    TileLoader* tiles = nullptr;
    TovrixSync* tovrix = nullptr;  // the online link's engine; absent in screen tests that need none
};

}  // namespace zv
