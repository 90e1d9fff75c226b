#include "app/startup.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

#include "app/birsa_app.h"
#include "app/demo_shot.h"
#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/bluetooth_link.h"
#include "platform/clock.h"
#include "platform/file_dialogs.h"
#include "platform/folder_lock.h"
#include "platform/log.h"
#include "platform/map_tiles.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "platform/secure_storage.h"
#include "platform/url_launcher.h"
#include "print/printer.h"
#include "screens/app_context.h"

namespace zv {

namespace {
int badDocuments(Preferences& prefs) {
    int n = 0;
    for (const QString& key : prefs.keys())
        if (key.startsWith(QLatin1String(AppStore::kBadDocumentPrefix))) ++n;
    return n;
}

QString folderUnusableText(const QString& folder) {
    return QStringLiteral(
               "مش قادر أعمل فولدر البيانات أو أكتب فيه:\n%1\nاتأكد إن الفولدر ده موجود ومسموح "
               "بالكتابة فيه، وبعدين افتح البرنامج تاني.")
        .arg(QDir::toNativeSeparators(folder));
}

QString alreadyOpenText() {
    return QStringLiteral("البرنامج مفتوح بالفعل. ارجع لشباكه المفتوح، أو اقفله وافتحه تاني.");
}

// Why the program cannot start, on the standard error and in a message box, but only on a screen
// someone sees: on the offscreen and minimal platforms a box nobody can close would keep the
// program from ever ending.
void tellStartProblem(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    QMessageBox box(QMessageBox::Critical, QStringLiteral("زرفيلا"), text, QMessageBox::Ok);
    box.setLayoutDirection(Qt::RightToLeft);
    box.exec();
}

// Brings a window that shows forward; one still starting shows itself once it is drawn.
void bringForward(QWidget* window) {
    if (!window->isVisible()) return;
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}
}  // namespace

QCoro::Task<bool> loadStore(AppStore& store, Preferences& prefs, bool demo) {
    // The load builds the demonstration shop only when no readable document was there: none
    // at all, or one it had to put aside.
    const bool hadDocument = prefs.has(QString::fromLatin1(AppStore::kDocumentKey));
    const int badBefore = badDocuments(prefs);
    co_await store.load(demo);
    co_return demo && (!hadDocument || badDocuments(prefs) > badBefore);
}

Application::Application() = default;
Application::Application(std::unique_ptr<SecureStorage> secrets) : secrets_(std::move(secrets)) {}
BirsaApp* Application::root() const {
    return root_;
}
Application::~Application() {
    // The view goes first: screens hold references to the store and the services.
    delete root_;
    if (reps_) reps_->dispose();
    // The online link stops its timers and lets go of the store before the store goes; it saves
    // nothing here, every operation has already saved what it changed.
    if (tovrix_) tovrix_->dispose();
}

QCoro::Task<bool> Application::start(QWidget* host, StartConfig config) {
    QPointer<QWidget> hostGuard(host);
    const DemoStart demo = DemoStart::fromAddress(config.startAddress);

    const QString folder = config.profileDir.isEmpty() ? FilePreferences::defaultFolder() : config.profileDir;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        tellStartProblem(folderUnusableText(folder));
        co_return false;
    }
    // The folder is taken before anything in it is read or written.
    FolderLock::Result taken = FolderLock::take(folder);
    if (taken.outcome == FolderLock::Outcome::Held) {
        // The folder belongs to the program that runs already: its window comes forward and this
        // start ends, having touched nothing in the folder.
        handedOver_ = askToShow(folder);
        if (!handedOver_) tellStartProblem(alreadyOpenText());
        co_return false;
    }
    if (taken.outcome == FolderLock::Outcome::Unusable) {
        log_ = LogFile::open(folder);
        if (log_) qCCritical(logApp) << "the data folder cannot be written:" << taken.error;
        tellStartProblem(folderUnusableText(folder));
        co_return false;
    }
    lock_ = std::move(taken.lock);
    showRequests_ = std::make_unique<ShowRequests>(folder);
    QObject::connect(showRequests_.get(), &ShowRequests::showAsked, showRequests_.get(), [hostGuard] {
        if (hostGuard) bringForward(hostGuard->window());
    });
    log_ = LogFile::open(folder);
    if (log_ && config.catchCrashes) log_->catchCrashes();
    qCInfo(logApp) << "starting";
    prefs_ = std::make_unique<FilePreferences>(folder);
    clock_ = std::make_unique<SystemClock>();
    urls_ = std::make_unique<QtUrlLauncher>();

    // 1. the store, loaded (or fresh, or the demonstration shop) and saved before anything else
    store_ = std::make_unique<AppStore>(*prefs_, *clock_);
    const bool shot = demo.shot.has_value();
    const bool seeded = co_await loadStore(*store_, *prefs_, shot);
    // 2. printing: unreadable printer settings keep the defaults
    bluetooth_ = std::make_unique<QtBluetoothLink>();
    printDialog_ = std::make_unique<QtPrintDialog>(host ? host->window() : nullptr);
    print_ = std::make_unique<PrintService>(*prefs_, *bluetooth_, *printDialog_);
    co_await print_->load();
    files_ = std::make_unique<QtFileDialogs>(host ? host->window() : nullptr);
    // Map tiles are kept with the profile, so another profile starts with none.
    tiles_ = std::make_unique<TileLoader>(
        TileSourceConfig::fromPreferences(*prefs_, QDir(folder).filePath(QStringLiteral("tiles"))));
    // 3. the online link: loaded, then started without waiting for its first sync
    if (!secrets_) secrets_ = std::make_unique<QtSecureStorage>();
    tovrix_ = std::make_unique<TovrixSync>(*store_, *prefs_, *secrets_, *clock_);
    co_await tovrix_->load();
    tovrix_->start();

    // 4. the demo palette, in memory only: saved with whatever commits next
    if (demo.theme) store_->demoTheme(std::clamp<qint64>(*demo.theme, 0, 3));
    // 5. the demo sign-in: the first manager, without a PIN. A store without a manager signs
    // nobody in.
    if (demo.signsInManager()) {
        for (const auto& c : store_->cashiers)
            if (c->admin) {
                store_->demoSignIn(c);
                break;
            }
    }
    if (!hostGuard) co_return false;

    ctx_ = std::unique_ptr<AppContext>(new AppContext{*store_, *urls_});
    ctx_->print = print_.get();
    ctx_->files = files_.get();
    // The reps' demonstration starts when a screen first shows it and runs until the view goes.
    ctx_->reps = [this]() -> RepTracker* {
        if (!reps_) reps_ = std::make_unique<RepTracker>(*clock_);
        return reps_.get();
    };
    ctx_->demoShot = demo.shot;
    ctx_->demoSeeded = seeded;
    ctx_->tiles = tiles_.get();
    ctx_->tovrix = tovrix_.get();
    root_ = new BirsaApp(*ctx_, host);
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(root_);
    co_return true;
}

}  // namespace zv
