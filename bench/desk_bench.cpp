// The device desk of a big shop: 20,000 devices, 2,000 repair tickets, 1,000 installment plans and
// 1,000 to 300,000 invoices. Prints, for each size, the time from a keystroke in the device
// registry's and the repairs list's search to the filtered list painted (target 8 ms), and from
// opening the installments screen to its first paint (target 50 ms).
//
// desk_bench [invoices ...]   (default: 1000 10000 100000 300000)

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/devices/devices_screen.h"
#include "screens/devices/installments_screen.h"
#include "screens/devices/repairs_screen.h"
#include "ui/navigator.h"
#include "ui/theme.h"

using namespace zv;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

// Also the modulus that fill() uses to pick a product for devices and invoice lines, so it must
// not exceed the number of products pushed. 20,000 devices over 400 products gives each product
// 50.
constexpr int kProducts = 400;
constexpr int kDevices = 20000;
constexpr int kRepairs = 2000;
constexpr int kPlans = 1000;
constexpr int kRounds = 15;

// Writes the records straight into the store's lists, with no commit. Products and customers come
// first because devices, plans and invoice lines take their ids from them by index.
void fill(AppStore& s, int invoices) {
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(i);
        p->name = QStringLiteral("Galaxy A%1").arg(i);
        p->serialized = true;
        inside(s).products.push_back(p);
    }
    bench::addCustomers(s, 2000, 0);
    const DateTime now = s.clock().now();
    const QString statuses[] = {DeviceStatus::available, DeviceStatus::sold, DeviceStatus::repair};
    for (int i = 0; i < kDevices; ++i) {
        auto d = std::make_shared<Device>();
        d->id = QStringLiteral("d-%1").arg(i);
        // The 8-digit prefix and the index padded to 7 digits make a 15-digit IMEI: device 123
        // gets 356938030000123.
        d->imei = QStringLiteral("35693803%1").arg(i, 7, 10, QLatin1Char('0'));
        d->productId = inside(s).products[std::size_t(i) % kProducts]->id;
        // 400 leaves 1 when divided by 3, so the 50 devices of one product step through all three
        // statuses instead of sharing one.
        d->status = statuses[i % 3];
        d->history.push_back(DeviceEvent{now, QStringLiteral("purchase"), {}, {}});
        inside(s).devices.push_back(d);
    }
    for (int i = 0; i < kRepairs; ++i) {
        auto t = std::make_shared<RepairTicket>();
        t->id = QStringLiteral("r-%1").arg(i);
        t->number = 1001 + i;
        // Ten minutes older per ticket, so the list is built newest first: ticket 0 is from now,
        // ticket 1999 from nearly 14 days ago.
        t->createdAt = now.addSecs(-qint64(i) * 600);
        t->customerName = QStringLiteral("عميل %1").arg(i);
        t->phone = QStringLiteral("010%1").arg(i, 8, 10, QLatin1Char('0'));
        t->deviceName = QStringLiteral("iPhone %1").arg(i % 15);
        t->issue = QStringLiteral("الشاشة");
        // Takes indexes 0 to 6, so all() must hold at least seven statuses.
        t->status = RepairStatus::all()[i % 7];
        inside(s).repairs.push_back(t);
    }
    for (int i = 0; i < kPlans; ++i) {
        auto p = std::make_shared<InstallmentPlan>();
        p->id = QStringLiteral("pl-%1").arg(i);
        p->number = kPlans - i;
        p->customerId = inside(s).customers[std::size_t(i) % inside(s).customers.size()]->id;
        // The start day runs from 90 days ago (i = 0) to 29 days ahead (i = 119), then repeats, so
        // the plans stand at different points of their schedules.
        p->schedule = buildSchedule(now.startOfDay().addDays(-90 + i % 120), 12, 12000);
        p->lateFee = 50;
        inside(s).plans.push_back(p);
    }
    const DateTime start(2024, 1, 1, 9);
    inside(s).invoices.reserve(std::size_t(invoices));
    for (int n = 1; n <= invoices; ++n) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(n);
        inv->number = n;
        inv->type = QStringLiteral("sale");
        inv->lines.push_back(
            Line(inside(s).products[std::size_t(n) % kProducts]->id, QStringLiteral("x"), 1, 100, 60));
        // Set after the line is added, because total() has to count it.
        inv->paid = inv->total();
        // Five minutes apart: invoice 1 is at 9:05. The qint64 keeps the product from overflowing
        // an int, which would happen past about 7.1 million invoices.
        inv->date = start.addSecs(qint64(n) * 300);
        inside(s).invoices.push_back(inv);
    }
    // Built oldest first and turned round once, which is linear; inserting each invoice at the
    // front would move all the earlier ones every time.
    std::reverse(inside(s).invoices.begin(), inside(s).invoices.end());
}

// Types the query key by key into the screen's search field, timing each keystroke until painted.
void typeInto(QWidget* screen, const char* list, const QString& query, Figures& out) {
    // The screen must have a line edit named "search" and a list view named as `list` says; both
    // are used without a fallback.
    auto* search = screen->findChild<QLineEdit*>(QStringLiteral("search"));
    auto* view = screen->findChild<QListView*>(QLatin1String(list));
    for (int r = 0; r < kRounds; ++r) {
        // Each round starts again from an empty search. Clearing and the repaint it causes happen
        // before the timer starts, so they are not counted.
        search->clear();
        QApplication::processEvents();
        for (const QChar ch : query) {
            QElapsedTimer t;
            t.start();
            // The line edit inserts the event's text, so the key code does not matter for
            // printable characters.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(search, &press);
            // repaint() paints at once instead of waiting for the event loop; processEvents() then
            // runs what the keystroke left queued, still inside the timing.
            view->viewport()->repaint();
            QApplication::processEvents();
            out.add(ms(t));
        }
    }
}

// Runs the device desk on a shop of `invoices` invoices and prints its figures.
void runShop(int invoices) {
    MemoryPreferences prefs;
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    fill(store, invoices);
    std::printf("\n--- shop: %zu devices, %zu repair tickets, %zu plans, %zu invoices\n",
                inside(store).devices.size(), inside(store).repairs.size(), inside(store).plans.size(),
                inside(store).invoices.size());
    // Must follow fill(), since it times the document as the store then holds it, and come before
    // the prints, which multiply their targets by the scale.
    bench::measureScale(store);

    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    Navigator nav;
    nav.resize(1280, 720);
    // Shown before any screen is pushed, because repaint() does nothing on a hidden widget.
    nav.show();

    Figures devices, devicesByName, repairs, opening;
    auto* registry = new DevicesScreen(ctx);
    nav.push(registry);
    QApplication::processEvents();
    // This is how the IMEIs of devices 12300 to 12399 begin, so the full query fits 100 devices.
    // Its 13 characters over 15 rounds give 195 timings.
    typeInto(registry, "deviceList", QStringLiteral("3569380300123"), devices);
    // Ignoring case, this occurs in the names of A12 and A120 to A129: 11 products, or 550
    // devices.
    typeInto(registry, "deviceList", QStringLiteral("galaxy a12"), devicesByName);
    nav.pop();
    auto* list = new RepairsScreen(ctx);
    nav.push(list);
    QApplication::processEvents();
    list->setFilter(QStringLiteral("all"));
    // The id of a single ticket, narrowed key by key: "r-1" begins 1,111 ids, "r-15" 111, "r-150"
    // 11 and "r-1500" one.
    typeInto(list, "repairList", QStringLiteral("r-1500"), repairs);
    nav.pop();
    QApplication::processEvents();

    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        // Built anew inside the timing, so the constructor's work counts as part of opening; the
        // pop below comes after the figure is taken.
        auto* screen = new InstallmentsScreen(ctx);
        nav.push(screen);
        screen->repaint();
        QApplication::processEvents();
        opening.add(ms(t));
        nav.pop();
        QApplication::processEvents();
    }

    devices.print("keystroke to filtered registry (IMEI)", 8);
    devicesByName.print("keystroke to filtered registry (name)", 8);
    repairs.print("keystroke to filtered repairs list", 8);
    opening.print("opening the installments screen", 50);
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv);
    // runShop returns nothing, so sizes given as arguments run one after another in this process
    // and the exit code is 0. Without arguments, a failed child process makes it 1.
    return bench::forEachSize(argc, argv, runShop);
}
