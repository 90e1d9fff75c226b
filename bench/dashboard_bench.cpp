// The manager's desk in a big shop: 20,000 products and 1,000, 10,000, 100,000 and 300,000 invoices
// (or the count given first on the command line; a round count may follow, for a profiler). Prints
// the UI-thread time of the dashboard brought up to date after one sale and after one tick of the
// reps, and of the cash box screen opening and painted. Targets: under 16 ms, 16 ms and 50 ms on
// the reference machine, scaled to this one by Python's json.load of the same document.
//
// The sale goes through the store as the checkout saves it, and is timed from the call to the
// dashboard painted again; the dashboard's own share (its listener, then the layout and painting
// that follow) is printed apart from the rest, which is the sale and the commit's snapshot. The
// tick is the reps' timer's own step, timed on a step that changes the card's figures and on any.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/office/dashboard_screen.h"
#include "ui/navigator.h"

using namespace zv;
using zv::bench::awaited;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kDefaultRounds = 15;
constexpr double kFrame = 16;
constexpr double kOpenTarget = 50;

// Counts the paint events of a widget tree, to tell that an update reached the screen.
class PaintCounter final : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

void watchPaints(QWidget* root, PaintCounter& counter) {
    root->installEventFilter(&counter);
    for (QWidget* w : root->findChildren<QWidget*>()) w->installEventFilter(&counter);
}

// Lays out and paints what a change left to do, and nothing else that waits in the queue.
void layOutAndPaint() {
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    }
}

// Everything the event loop has waiting.
void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv);
    if (argc < 2) return bench::runEverySize() ? 0 : 1;
    const int invoices = std::max(1, std::atoi(argv[1]));
    const int kRounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : kDefaultRounds;
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath(QStringLiteral("prefs")));
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    bench::fillShop(store, kProducts, invoices);
    // A cash move of every invoice, newest first as the box keeps them.
    inside(store).cash.reserve(std::size_t(invoices));
    for (const auto& inv : inside(store).invoices)
        bench::addCash(store, inv->date, QStringLiteral("sale"), 100);
    inside(store).commit();
    QCoro::waitFor(awaited(store.lastSave()));
    std::printf("shop: %zu products, %zu invoices, %zu cash moves\n", inside(store).products.size(),
                inside(store).invoices.size(), inside(store).cash.size());
    bench::measureScale(store);

    FakeUrlLauncher urls;
    RepTracker reps(clock);
    // Stepped by hand below as its timer steps it; the timer's own steps fall between the
    // timed parts, where the event loop runs.
    AppContext ctx{store, urls};
    ctx.reps = [&reps] { return &reps; };

    // The dashboard's listener runs between these two: connected before it is built and after.
    QElapsedTimer listener;
    double listened = 0;
    QObject::connect(&store, &AppStore::changed, [&] { listener.start(); });
    Navigator nav;
    nav.resize(1280, 720);
    auto* dash = new DashboardScreen(ctx, {});
    nav.setHome(dash);
    QObject::connect(&store, &AppStore::changed, [&] { listened = ms(listener); });
    nav.show();
    QTest::qWait(1500);  // the fade-ins have run, as on a dashboard shown a moment ago
    PaintCounter painted;
    watchPaints(dash, painted);
    const ScreenFactory openSafe = dashboardScreenFactory(DashTarget::Safe);

    auto* repsLine = dash->findChild<QLabel*>(QStringLiteral("repsLine"));
    auto* repsCollected = dash->findChild<QLabel*>(QStringLiteral("repsCollected"));
    auto cardText = [&] { return repsLine->text() + repsCollected->text(); };

    Figures sale, dashOwn, listen, draw, rest, tick, anyTick, safe;
    int salePaints = 0, tickPaints = 0;
    for (int r = 0; r < kRounds; ++r) {
        const auto& p = inside(store).products[size_t(r * 97) % inside(store).products.size()];
        std::vector<Line> lines{Line(p->id, p->name, 1, p->price, p->cost)};
        painted.paints = 0;
        QElapsedTimer t;
        t.start();
        store.saveSale(lines, p->price);
        const double saved = ms(t);
        layOutAndPaint();
        const double drawn = ms(t) - saved;
        const double total = ms(t);
        salePaints += painted.paints;
        sale.add(total);
        dashOwn.add(listened + drawn);
        listen.add(listened);
        draw.add(drawn);
        rest.add(saved - listened);
        settle();  // the writer's hand-off comes back later, in the event loop
        QCoro::waitFor(awaited(store.lastSave()));

        // Most ticks only move the reps; the card's figures change when one stops or leaves a shop.
        const QString before = cardText();
        for (int n = 0; n < 500; ++n) {
            painted.paints = 0;
            t.restart();
            reps._tick();
            layOutAndPaint();
            const double took = ms(t);
            anyTick.add(took);
            if (cardText() != before) {
                tick.add(took);
                tickPaints += painted.paints;
                break;
            }
        }
        settle();

        t.restart();
        nav.push(openSafe(ctx));
        nav.top()->repaint();
        safe.add(ms(t));
        nav.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(30);  // the dashboard shown again is painted before the next sale
    }
    std::printf("paints per update: %.1f after a sale, %.1f on a tick that changes the reps' card\n",
                double(salePaints) / kRounds,
                double(tickPaints) / double(std::max<size_t>(1, tick.values.size())));
    sale.print("one sale, to the dashboard painted", 0);
    dashOwn.print("  of it: the dashboard's update and paint", kFrame);
    listen.print("    its listener", 0);
    draw.print("    its layout and paint", 0);
    rest.print("  of it: the sale and the commit's snapshot", 0);
    tick.print("dashboard on a tick that changes the card", kFrame);
    anyTick.print("dashboard on any tick of the reps", kFrame);
    safe.print("cash box screen opened", kOpenTarget);
    return 0;
}
