// The counter in a big shop: 20,000 products and 1,000 to 300,000 invoices. Prints, for each size,
// the time from a keystroke in the search field to the filtered catalog painted, and from the save
// button of the checkout to the invoice detail painted, beside their targets (8 ms and 25 ms on the
// reference machine, scaled to this one), and a keystroke in the checkout (8 ms). The save is also split into
// its steps, so that the store's own commit (the hand-off of the document to the writer, as the saver times
// it) shows apart from the screens' share: the counter builds and pushes the invoice detail while the sheet
// tells of the sale, which belongs to the detail, not to the commit.
//
// counter_bench [invoices ...]   (default: 1000 10000 100000 300000)

#include <QApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace zv;
using zv::bench::awaited;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kRounds = 15;
constexpr double kTypingTarget = 8;
constexpr double kSaveTarget = 25;

// Runs the counter on a shop of `invoices` invoices and prints its figures; false when the
// checkout did not open.
bool runShop(int invoices) {
    // The desktop preferences, so that the document is written as at the counter: the bytes go to
    // the writer thread as they are.
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath(QStringLiteral("prefs")));
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    bench::fillShop(store, kProducts, invoices);
    inside(store).commit();
    QCoro::waitFor(awaited(store.lastSave()));
    std::printf("\n--- shop: %zu products, %zu invoices\n", inside(store).products.size(),
                inside(store).invoices.size());
    bench::measureScale(store);

    // Marks the moment a commit tells its listeners, before any screen hears of it.
    QElapsedTimer t;
    double announced = -1;
    QObject::connect(&store, &AppStore::changed, [&] {
        if (announced < 0) announced = ms(t);
    });

    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    Navigator nav;
    nav.resize(1280, 720);
    auto* pos = new PosScreen(ctx);
    nav.setHome(pos);
    nav.show();
    QApplication::processEvents();

    auto* search = pos->findChild<QLineEdit*>(QStringLiteral("search"));
    auto* grid = pos->findChild<QTableView*>(QStringLiteral("catalog"));

    // A keystroke: the filter over every product and the grid painted again.
    Figures typing;
    const QString query = QStringLiteral("صنف 1234");
    bench::typeTimed(search, grid, query, kRounds, typing);
    std::printf("catalog after \"%s\": %d products\n", qPrintable(query), pos->catalog()->productCount());

    // Save: the sale recorded, the sheet closed, the cart emptied and the invoice detail painted.
    // Before it, keystrokes in the sheet's discount field: every amount brought up to date and
    // what changed painted again.
    Figures saving, screensOnly, sale, listeners, handOff, detail, sheetTyping;
    search->clear();
    QApplication::processEvents();
    for (int r = 0; r < kRounds; ++r) {
        pos->add(inside(store).products[std::size_t(r * 97) % inside(store).products.size()]);
        pos->add(inside(store).products[std::size_t(r * 89 + 5) % inside(store).products.size()]);
        QTest::mouseClick(pos->findChild<QPushButton*>(QStringLiteral("cartButton")), Qt::LeftButton);
        QApplication::processEvents();
        auto* sheet = nav.window()->findChild<CheckoutSheet*>(QStringLiteral("checkoutSheet"));
        if (!sheet) {
            std::printf("the checkout did not open\n");
            return false;
        }
        auto* discount = sheet->findChild<QLineEdit*>(QStringLiteral("discount"));
        discount->setFocus();
        QApplication::processEvents();
        // "1", "10", "1" and empty again, each key as the keyboard sends it and painted where it
        // changed the sheet.
        const std::pair<int, QString> keys[] = {{Qt::Key_1, QStringLiteral("1")},
                                                {Qt::Key_0, QStringLiteral("0")},
                                                {Qt::Key_Backspace, QString()},
                                                {Qt::Key_Backspace, QString()}};
        for (const auto& [key, text] : keys) {
            QElapsedTimer k;
            k.start();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(discount, &press);
            QApplication::processEvents();
            sheetTyping.add(ms(k));
        }
        if (!discount->text().isEmpty()) {
            std::printf("the discount field did not take the keys\n");
            return false;
        }
        auto* save = sheet->findChild<QPushButton*>(QStringLiteral("save"));
        // Connected after every screen: the moment the last of them has heard of the sale.
        double heard = -1;
        auto last = QObject::connect(&store, &AppStore::changed, [&] {
            if (heard < 0) heard = ms(t);
        });
        announced = -1;
        t.start();
        QTest::mouseClick(save, Qt::LeftButton);
        QObject::disconnect(last);
        QWidget* shown = nullptr;
        while (!(shown = qobject_cast<InvoiceDetailScreen*>(nav.top()))) QApplication::processEvents();
        shown->repaint();
        const double total = ms(t);
        // The sale's save is the last one asked for: its copies were taken right after the listeners.
        const double copies = double(inside(store).saver().stats().snapshotMicros) / 1000;
        nav.pop();
        QApplication::processEvents();
        // The closed sheet and the popped detail go now, so that the next round finds only its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoro::waitFor(awaited(store.lastSave()));
        // The finished text handed to the preferences, later and also on the UI thread.
        const double commit = copies + double(inside(store).saver().stats().handOffMicros) / 1000;
        saving.add(total);
        sale.add(announced);
        listeners.add(heard - announced);
        handOff.add(commit);
        detail.add(total - heard - copies);
        screensOnly.add(total - copies);
    }

    typing.print("keystroke to filtered catalog", kTypingTarget);
    sheetTyping.print("keystroke in the checkout (2,000 customers)", kTypingTarget);
    saving.print("save to invoice detail", kSaveTarget);
    screensOnly.print("  the same without the commit's hand-off", kSaveTarget);
    sale.print("  of it: the checks and the sale", kSaveTarget);
    listeners.print("  of it: the open screens follow the sale", kSaveTarget);
    handOff.print("  of it: the commit hands the document over", 4);
    detail.print("  of it: the detail built and painted", kSaveTarget);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv);
    return bench::forEachSize(argc, argv, runShop);
}
