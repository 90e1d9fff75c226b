#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

namespace zv {

class AppStore;
class BirsaApp;
class BluetoothLink;
class FileDialogs;
class PrintDialog;
class PrintService;
class RepTracker;
class SecureStorage;
class TovrixSync;
class Preferences;
class TileLoader;
class UrlLauncher;
class Clock;
class LogFile;
class FolderLock;
class ShowRequests;
struct AppContext;

struct StartConfig {
    QString startAddress;       // empty on the desktop: no demo option
    QString profileDir;         // where the preferences live; empty: the user's application-data folder
    bool catchCrashes = false;  // the program itself: a crash leaves its last words in the log
};

// Loads the store; true when this load filled it with the demonstration shop.
QCoro::Task<bool> loadStore(AppStore& store, Preferences& prefs, bool demo);

// Everything the application makes at start and keeps for the whole run, in the order of
// the start-up: preferences, store, services, then the view.
class Application {
  public:
    // Tests hand in their own secret store; the desktop's keyring otherwise.
    Application();
    explicit Application(std::unique_ptr<SecureStorage> secrets);
    ~Application();

    // Loads the store (and the services that exist), applies the demo option and builds the
    // root view inside `host`. False when the application cannot start: its data folder cannot be
    // written (said in a message) or another running program has it (see handedOver).
    QCoro::Task<bool> start(QWidget* host, StartConfig config);
    // After a start that returned false: the program that has the data folder was reached and
    // brings its window forward, so this one has nothing to say and ends.
    bool handedOver() const { return handedOver_; }

    AppStore* store() const { return store_.get(); }
    TovrixSync* tovrix() const { return tovrix_.get(); }
    BirsaApp* root() const;

  private:
    std::unique_ptr<FolderLock> lock_;  // held until everything else, the store's last save too, is gone
    std::unique_ptr<ShowRequests> showRequests_;
    std::unique_ptr<LogFile> log_;  // made right after the lock, gone before it: everything else may log
    std::unique_ptr<Preferences> prefs_;
    std::unique_ptr<Clock> clock_;
    std::unique_ptr<UrlLauncher> urls_;
    std::unique_ptr<AppStore> store_;
    std::unique_ptr<BluetoothLink> bluetooth_;
    std::unique_ptr<PrintDialog> printDialog_;
    std::unique_ptr<PrintService> print_;
    std::unique_ptr<FileDialogs> files_;
    std::unique_ptr<TileLoader> tiles_;
    std::unique_ptr<RepTracker> reps_;
    std::unique_ptr<SecureStorage> secrets_;
    std::unique_ptr<TovrixSync> tovrix_;
    std::unique_ptr<AppContext> ctx_;
    QPointer<BirsaApp> root_;
    bool handedOver_ = false;
};

}  // namespace zv
