// Start-up to the first frame with a big shop: 20,000 products and 1,000, 10,000, 100,000 and 300,000
// sale invoices, each in a process of its own (or only the number given). The application library is
// started as the desktop program starts it, in a window, on a profile that holds the shop; the time
// runs from the start of the application until the window has painted for the first time, with the
// load of the document on its own beside it.
//
//   startup_bench [INVOICES]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "app/entry.h"
#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "screen_bench_util.h"

using namespace zv;
using bench::ms;

namespace {

// The reference machine's target at 300,000 invoices; smaller shops are held to it too.
constexpr double kStartTarget = 1000;

int ready = -1;
void onReady(void*, int status) {
    ready = status;
}

// Notes the first paint of anything in the window.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(QWidget* window) : window_(window) {}
    bool painted = false;

  protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (!painted && e->type() == QEvent::Paint && o->isWidgetType() &&
            static_cast<QWidget*>(o)->window() == window_)
            painted = true;
        return false;
    }

  private:
    QWidget* window_;
};

bool runShop(int invoices) {
    ready = -1;
    QTemporaryDir profile;
    {
        FakeClock clock;
        FilePreferences prefs(profile.path());
        AppStore s(prefs, clock);
        QCoro::waitFor(s.load());
        s.finishSetup("المدير", "0100", "7391", "محل الاختبار", "phones");
        bench::fillShop(s, 20000, invoices);
        bench::measureScale(s);
        QCoro::waitFor(inside(s)._save());
        prefs.flush();
    }
    const QString file = FilePreferences(profile.path()).fileFor(AppStore::kDocumentKey);
    const double megabytes = double(QFileInfo(file).size()) / 1e6;

    QLibrary lib(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../data/app.so")));
    auto entry = reinterpret_cast<ZarvelaMainFn>(lib.resolve("zarvela_main"));
    auto stop = reinterpret_cast<ZarvelaStopFn>(lib.resolve("zarvela_stop"));
    if (!entry || !stop) {
        std::fprintf(stderr, "cannot load the application: %s\n", qPrintable(lib.errorString()));
        return false;
    }

    double readyMs = -1, frameMs = -1;
    {
        QMainWindow window;
        auto* host = new QWidget(&window);
        window.setCentralWidget(host);
        window.resize(1280, 720);
        FirstPaint paint(&window);
        qApp->installEventFilter(&paint);
        const QByteArray folder = profile.path().toUtf8();
        const ZarvelaStart start{kZarvelaStartVersion, host, nullptr, folder.constData(), &onReady, nullptr};
        QElapsedTimer t;
        t.start();
        if (entry(&start) != 0) return false;
        while (ready < 0 && t.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (ready != 0) {
            std::fprintf(stderr, "the application did not start\n");
            return false;
        }
        readyMs = ms(t);
        window.show();
        while (!paint.painted && t.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        frameMs = ms(t);
        qApp->removeEventFilter(&paint);
        stop();
    }

    FakeClock clock;
    FilePreferences prefs(profile.path());
    AppStore s(prefs, clock);
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(s.load());
    const double loadMs = ms(t);

    std::printf(
        "%d invoices, document %.1f MB: start-up to the first frame %.1f ms (the first screen built "
        "at %.1f ms; the load of the document alone %.1f ms)\n",
        invoices, megabytes, frameMs, readyMs, loadMs);
    const double target = kStartTarget * bench::machineScale();
    std::printf("start-up to the first frame: %.1f ms (target %.0f ms, here %.1f ms: %s)\n", frameMs,
                kStartTarget, target, frameMs <= target ? "met" : "MISSED");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv, false);
    return bench::forEachSize(argc, argv, runShop);
}
