// The manager's desk in a big shop: 20,000 products and 100,000 invoices. Prints the UI-thread time
// of the dashboard brought up to date after one sale and after one tick of the reps, and of the
// cash box screen opening and painted. Targets: under 16 ms, 16 ms and 50 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/reps/rep_tracker.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screens/app_context.h"
#include "screens/desk/dashboard_screen.h"
#include "screens/desk/safe_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace zv;
using zv::bench::awaited;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kInvoices = 100000;
constexpr int kRounds = 15;

void print(const char* what, std::vector<double> values, double target) {
    std::sort(values.begin(), values.end());
    std::printf("%-40s median %7.2f ms  max %7.2f ms  (target %.0f ms)\n", what, values[values.size() / 2],
                values.back(), target);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    registerFonts();
    applyTheme(buildTheme(appPalettes()[0]));
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath(QStringLiteral("prefs")));
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    bench::fillShop(store, kProducts, kInvoices);
    for (int i = 0; i < kInvoices; ++i)
        store._postCash(store.invoices[size_t(i)]->date, QStringLiteral("sale"), QString(), 100,
                        std::nullopt);
    store.commit();
    QCoro::waitFor(awaited(store.lastSave()));
    std::printf("shop: %zu products, %zu invoices, %zu cash moves\n", store.products.size(),
                store.invoices.size(), store.cash.size());

    FakeUrlLauncher urls;
    RepTracker reps(clock);
    reps.dispose();  // ticked by hand below
    AppContext ctx{store, urls};
    ctx.reps = [&reps] { return &reps; };
    Navigator nav;
    nav.resize(1280, 720);
    auto* dash = new DashboardScreen(ctx, {});
    nav.setHome(dash);
    nav.show();
    QApplication::processEvents();

    std::vector<double> sale, tick, safe;
    for (int r = 0; r < kRounds; ++r) {
        const auto& p = store.products[size_t(r * 97) % store.products.size()];
        std::vector<Line> lines{Line(p->id, p->name, 1, p->price, p->cost)};
        store.saveSale(lines, p->price);  // its commit updates the dashboard; that is what is timed
        QElapsedTimer t;
        t.start();
        dash->refresh();
        dash->repaint();
        sale.push_back(ms(t));
        QCoro::waitFor(awaited(store.lastSave()));

        t.restart();
        reps._tick();
        dash->repaint();
        QApplication::processEvents();
        tick.push_back(ms(t));

        t.restart();
        auto* screen = new SafeScreen(ctx);
        nav.push(screen);
        screen->repaint();
        safe.push_back(ms(t));
        nav.pop();
        QApplication::processEvents();
    }
    print("dashboard after one sale", sale, 16);
    print("dashboard on one tick of the reps", tick, 16);
    print("cash box screen opened", safe, 50);
    return 0;
}
