#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>
#include <cstdio>

#include "app/entry.h"
#include "runner/main_window.h"

namespace {
struct Run {
    zv::runner::MainWindow* window;
    int status = -1;
};

void onReady(void* context, int status) {
    auto* run = static_cast<Run*>(context);
    run->status = status;
    if (status != 0) {
        QCoreApplication::exit(1);
        return;
    }
    // Shown only now that the first screen is ready, then fitted to its frame.
    run->window->show();
    QTimer::singleShot(0, run->window, [w = run->window] { w->place(); });
}
}  // namespace

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zarvela"));
    // data/ lives next to the program, wherever it is started from.
    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));
    QLibrary lib(QDir(dataDir).filePath(QStringLiteral("app.so")));
    auto entry = reinterpret_cast<ZarvelaMainFn>(lib.resolve("zarvela_main"));
    auto stop = reinterpret_cast<ZarvelaStopFn>(lib.resolve("zarvela_stop"));
    if (!entry || !stop) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(lib.errorString()));
        return 1;
    }
    int result = 1;
    {
        zv::runner::MainWindow window;
        window.place();
        Run run{&window};
        // The command line has no effect on the application: no start address is handed on.
        const ZarvelaStart start{kZarvelaStartVersion, window.host(), nullptr, nullptr, &onReady, &run};
        if (entry(&start) != 0) return 1;
        result = qapp.exec();
        if (run.status != 0) result = 1;
        stop();
    }
    return result;
}
