#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace zv {

class AppStore;
class FileDialogs;
class InstallmentPlan;
struct UsedDraft;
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

    // A screen opens a screen of a subsystem above its own through these, never through an
    // include of that screen; the subsystem that has the screen sets them (see DeviceOpeners).
    // The trade-in form for the customer's name and phone ("" for the walk-in customer): its draft,
    // or nothing when dismissed. Absent: the checkout shows no trade-in entry.
    std::function<QCoro::Task<std::optional<UsedDraft>>(QWidget* context, QString name, QString phone)>
        openTradeIn{};
    // The plan's screen, pushed over the context's navigator. Absent: the invoice's plan button does nothing.
    std::function<void(QWidget* context, std::shared_ptr<const InstallmentPlan> plan)> openPlan{};
};

}  // namespace zv
