// The online link at size: importing 10,000 platform orders (200 pages of 50) into a shop of
// 100,000 invoices, and pushing 5,000 stock changes. Both run against the local fake platform on
// 127.0.0.1, on the one UI thread; the figures are that thread's wall time, the fake's own work
// included. Arguments: invoices, orders, stock changes (defaults 100000 10000 5000).
// A pull's orders, every page of its listing, are one store commit. Before, each order was one:
// measured then (Release, machine shared with other builds) at 10,000 invoices, 1,000 orders in 20
// pages: 615 ms a page, 12 ms an order; at 100,000 invoices the full run did not finish within 8
// minutes. Now (RelWithDebInfo, loaded machine, json.load scale x3.09) at 100,000 invoices, 1,000
// orders in 20 pages: 8.9 ms a page, 0.18 ms an order, one commit.
// 1,000 stock changes: detected in 86 ms, pushed at 9.7 ms a job (one HTTP call and one save).
// Then, with every product linked and chosen for the online store: one sale with N of P products
// linked (median and max of 41 on the UI thread), choosing all of 8,000 products, one commit that
// moves the stock of all 8,000, and pushing 1,000 to 8,000 queued stock jobs. The link's change
// detection looks only at what the commit changed, and its state is made into text and stored off
// the UI thread, one save at a time. Measured (RelWithDebInfo, loaded machine, json.load scale
// x1.13) at 100,000 invoices: a sale 0.49 ms with none linked; 0.88 ms median with 1,000 of 1,000
// linked, 0.84 ms with 8,000 of 8,000, 0.94 ms with 8,000 of 20,000 (before: 1.99 ms at 500 of
// 500, 111 ms at 8,000 of 8,000, 218 ms at 8,000 of 20,000 on the reference machine); choosing all
// of 8,000 linked 43 ms on the UI thread (before 8.8 s); a stock commit over 8,000 21 ms (before
// 2.7 s); pushing 1.0 ms a job at 1,000, 2,000, 4,000 and 8,000 queued (before 5.2, 9.4, 18 ms).
// The max of a sale at 1,000 of 1,000 linked was 3.65 ms then: from a state of 500 entries the text
// went to Qt's shared pool, whose thread had gone (the bench waits for the pool between sales; a
// shop's sales come further apart than a pool thread lasts), so a sale started a thread, and on a
// busy machine the woken thread ran ahead of the UI thread. The engine now keeps one thread of its
// own for the text, marked as background work. Each sale line is followed by the UI thread's time
// on a processor (on a shared machine the wall time also holds waits for one) and the link's own
// share. Measured at 100,000 invoices, RelWithDebInfo, on a machine loaded 10-16 on 16 cores
// (json.load scale x0.49-0.53), three runs: the link's share of a sale 0.14-0.21 ms median and
// 0.32-0.51 ms max at every size (before: 0.2-0.5 ms median, 1.1-1.8 ms max); the sale itself
// 1.13-1.64 ms median, 2.1-4.3 ms max, against 1.01-1.28 ms median, 2.1-2.4 ms max with none linked
// in the same runs (the store's own sale, above the scaled target on this machine by itself).
// Choosing all of 8,000 linked and one stock commit over 8,000 then took 100 and 103 ms, 53 and
// 62 ms, in two runs at 100,000 invoices (RelWithDebInfo, machine loaded 6-14 on 16 cores, json.load
// scale x0.46-0.47): Qt's own hash of a text costs about 140 ns for an id of a few letters on this
// machine, and the link looked each product up in five hashes of text, grew its maps and its queue's
// index by steps through a batch, and made a key text per job. Its maps and queue now find ids
// through a quicker hash of their own (a map through a table of places, one look touching it and
// the slot), grow once for a batch, find or put a job in one look by its product, and compare a
// signature from a buffer kept for it; the store's product index is built with one look a product.
// Measured in eight runs after (machine loaded 2-9, scale x0.45-0.71): choosing all of 8,000
// linked 15-28 ms, a stock commit over 8,000 20-33 ms, of it the store's own commit 9-19 ms (the
// line with none linked); within the scaled target in six runs, above it in the two at scale x0.45
// (choosing 27 and 28 ms against 22.4 and 22.5; the commit 33 ms once, its store's own 16 ms);
// pushing 0.3-1.3 ms a job, flat from 1,000 to 8,000 queued within each run; the link's share of a
// sale 0.09-0.13 ms median. Since the program turns off glibc's small-free piles (M_MXFAST 0, which
// the bench now does too), three runs (scale x0.47-0.54): choosing 22-32 ms, the commit 20-40 ms,
// each above the scaled target in two of them: the link's small allocations cost more that way.

#include <QApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <cstdio>
#include <ctime>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "data/tovrix/tovrix_sync.h"
#include "platform/allocator.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/secure_storage.h"
#include "support/fake_tovrix.h"

using namespace zv;

namespace {

void fillInvoices(AppStore& s, int n, const DateTime& now) {
    auto p = std::make_shared<Product>();
    p->id = QStringLiteral("p-old");
    p->name = QStringLiteral("صنف قديم");
    p->price = 100;
    inside(s).products.push_back(p);
    for (int i = 0; i < n; ++i) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(i);
        inv->number = i + 1;
        inv->type = QStringLiteral("sale");
        inv->lines.emplace_back(p->id, p->name, 1, 100, 60);
        inv->paid = 100;
        inv->date = now.addDays(-1 - i / 200);
        inv->cashier = QStringLiteral("المدير");
        inside(s).invoices.push_back(inv);
    }
}

// An engine over the store, connected to the fake platform, with the first `linked` products of the
// catalogue linked, chosen for the online store and in step online.
std::unique_ptr<TovrixSync> linkedEngine(AppStore& store, Preferences& prefs, SecureStorage& secrets,
                                         const Clock& clock, test::FakeTovrix& fake, int linked,
                                         bool select = true) {
    QCoro::waitFor(bench::awaited(prefs.remove(QString::fromLatin1(TovrixSync::kStateKey))));
    auto sync = std::make_unique<TovrixSync>(store, prefs, secrets, clock);
    sync->clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    sync->pushDelay = std::chrono::hours(1);  // pushed only when the bench says so
    QCoro::waitFor(sync->load());
    QCoro::waitFor(sync->saveConnection(fake.token, fake.baseUrl()));
    QCoro::waitFor(sync->testConnection());
    for (int i = 0; i < linked; ++i) {
        const auto& p = inside(store).products[size_t(i)];
        const QString online = QStringLiteral("op-") + p->id;
        if (!fake.inventory.contains(online)) {
            fake.products.push_back({online, Json{{"title", "x"}}, {}});
            fake.inventory[online] = TovrixSync::wholeStock(*p);
        }
        sync->links.set(p->id, TovrixLink{online, std::nullopt, false});
        if (select) sync->selected.insert(p->id);
        sync->sigs.set(p->id, TovrixSync::signature(*p, select));
        sync->pushed.set(p->id, TovrixSync::wholeStock(*p));
    }
    QCoro::waitFor(sync->_save());
    return sync;
}

// The catalogue becomes `count` products "c-0" ... (each with 1,000 in stock).
void setCatalogue(AppStore& store, int count) {
    erase_if(inside(store).products, [](const auto& p) { return p->id.startsWith(u"c-"); });
    for (int i = 0; i < count; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("c-%1").arg(i);
        p->name = QStringLiteral("صنف %1").arg(i);
        p->categoryId = QStringLiteral("cat-general");
        p->price = 100;
        p->cost = 60;
        p->stock = 1000;
        inside(store).products.insert(inside(store).products.begin() + i, p);
    }
    inside(store).commit();
    QCoro::waitFor(bench::awaited(store.lastSave()));
}

// The time this thread has spent on a processor.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Lets the saves still on their way (the store's and the engine's) end, as between two sales.
void settle(AppStore& store, TovrixSync* sync = nullptr) {
    QCoro::waitFor(bench::awaited(store.lastSave()));
    for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThreadPool::globalInstance()->waitForDone();
    // The engine makes its text on a thread of its own: a save asked for now comes after the rest.
    if (sync) QCoro::waitFor(sync->_save());
    QCoreApplication::processEvents();
}

void sales(AppStore& store, Preferences& prefs, SecureStorage& secrets, const Clock& clock,
           test::FakeTovrix& fake) {
    // Before (the engine looked up every linked product by a scan of the catalogue and wrote its
    // whole state on the UI thread at every sale), at 100,000 invoices on the reference machine:
    // 500/500 linked 1.99 ms a sale, 2,000/2,000 11.7 ms, 8,000/8,000 111 ms, 8,000/20,000 218 ms.
    // None linked: the sale's own cost, for comparison.
    const std::vector<std::pair<int, int>> sizes{{0, 8000}, {1000, 1000}, {8000, 8000}, {8000, 20000}};
    for (const auto& [linked, catalogue] : sizes) {
        setCatalogue(store, catalogue);
        // The engine's own share of a sale: from a listener connected before it to one after it.
        QElapsedTimer inLink;
        const auto linkStarts = QObject::connect(&store, &AppStore::changedWith, [&] { inLink.start(); });
        auto sync = linkedEngine(store, prefs, secrets, clock, fake, linked);
        double linkMs = 0;
        const auto linkEnds =
            QObject::connect(&store, &AppStore::changedWith, [&] { linkMs = bench::ms(inLink); });
        settle(store, sync.get());
        bench::Figures f, cpu, link;
        // The first look after the catalogue was replaced indexes it: timed apart.
        double first = 0;
        for (int i = 0; i < 42; ++i) {
            const auto& p = inside(store).products[size_t(i * 97 % (linked ? linked : catalogue))];
            std::vector<Line> lines{Line(p->id, p->name, 1, p->price, p->cost)};
            QElapsedTimer t;
            const double cpuBefore = threadCpuMs();
            t.start();
            store.saveSale(lines, p->price);
            const double wall = bench::ms(t);
            if (i == 0) {
                first = wall;
            } else {
                f.add(wall);
                cpu.add(threadCpuMs() - cpuBefore);
                link.add(linkMs);
            }
            settle(store, sync.get());
        }
        QObject::disconnect(linkStarts);
        QObject::disconnect(linkEnds);
        char what[96];
        std::snprintf(what, sizeof what, "a sale with %d products linked (of %d)", linked, catalogue);
        f.print(what, 1);
        // On a machine shared with other work the wall time holds the waits for a processor too.
        cpu.print("  of it the UI thread on a processor", 0);
        link.print("  of it the link", 0);
        std::printf(
            "  %zu stock jobs queued by the sales; the first sale after the catalogue was replaced %.2f ms\n",
            sync->queue.size(), first);
    }
}

void manyAtOnce(AppStore& store, Preferences& prefs, SecureStorage& secrets, const Clock& clock,
                test::FakeTovrix& fake) {
    constexpr int n = 8000;
    setCatalogue(store, n);
    // Before: 5.4 s unlinked, 8.8 s linked; one stock commit over all 8,000 took 2.7 s.
    for (bool linked : {false, true}) {
        auto sync = linkedEngine(store, prefs, secrets, clock, fake, linked ? n : 0, false);
        QStringList ids;
        for (int i = 0; i < n; ++i) ids << inside(store).products[size_t(i)]->id;
        settle(store, sync.get());
        QElapsedTimer t;
        t.start();
        // The UI thread is busy until the selection waits for its save; the save is made and
        // stored off it.
        auto selecting = sync->setSelected(ids, true);
        bench::Figures f;
        f.add(bench::ms(t));
        QCoro::waitFor(std::move(selecting));
        const double stored = bench::ms(t);
        f.print(linked ? "selecting all of 8,000 (linked)" : "selecting all of 8,000 (not linked)", 50);
        std::printf("  stored %.1f ms after it began, %zu jobs queued\n", stored, sync->queue.size());
        settle(store, sync.get());
        QCoro::waitFor(sync->flushQueue());  // the jobs the selection queued go out first
        settle(store, sync.get());
        Changes moved;
        for (int i = 0; i < n; ++i) {
            inside(store).products[size_t(i)]->stock -= 2;
            moved.add(inside(store).products[size_t(i)]);
        }
        t.restart();
        inside(store).commit(moved);
        bench::Figures c;
        c.add(bench::ms(t));
        // Not linked, the figure is the store's own commit (its save started) alone.
        c.print(linked ? "a stock commit over 8,000" : "a stock commit over 8,000 (none linked)", 50);
        std::printf("  %zu stock jobs queued by it\n", sync->queue.size());
    }
}

void pushes(AppStore& store, Preferences& prefs, SecureStorage& secrets, const Clock& clock,
            test::FakeTovrix& fake) {
    // Before, on the reference machine: 5.2 ms a job with 1,000 queued, 9.4 ms with 2,000, 18 ms
    // with 4,000 (each job found by a scan of the queue, the whole state saved twice a job).
    constexpr int n = 8000;
    setCatalogue(store, n);
    auto sync = linkedEngine(store, prefs, secrets, clock, fake, n);
    for (int queued : {1000, 2000, 4000, 8000}) {
        settle(store, sync.get());
        Changes moved;
        for (int i = 0; i < queued; ++i) {
            inside(store).products[size_t(i)]->stock -= 1;
            moved.add(inside(store).products[size_t(i)]);
        }
        inside(store).commit(moved);
        settle(store, sync.get());
        const size_t jobs = sync->queue.size();
        QElapsedTimer t;
        t.start();
        QCoro::waitFor(sync->flushQueue());
        const double total = bench::ms(t);
        std::printf("push cost per job with %5zu queued: %.2f ms (%zu left)\n", jobs,
                    total / double(std::max<size_t>(1, jobs)), sync->queue.size());
    }
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program does
    QApplication app(argc, argv);
    const int invoices = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int orders = argc > 2 ? std::atoi(argv[2]) : 10000;
    const int changes = argc > 3 ? std::atoi(argv[3]) : 5000;

    MemoryPreferences prefs;
    FakeClock clock(DateTime(2026, 3, 1, 10, 0, 0));
    AppStore store(prefs, clock);
    QCoro::waitFor(store.load());
    store.finishSetup(QStringLiteral("أحمد"), {}, QStringLiteral("1234"), QStringLiteral("محل"),
                      QStringLiteral("phones"));
    fillInvoices(store, invoices, clock.now());
    for (int i = 0; i < changes; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(i);
        p->name = QStringLiteral("هاتف %1").arg(i);
        p->price = 5000;
        p->stock = 1000;
        inside(store).products.push_back(p);
    }
    inside(store).commit();
    bench::measureScale(store);

    test::FakeTovrix fake;
    MemorySecureStorage secrets;
    TovrixSync sync(store, prefs, secrets, clock);
    sync.clientWait = [](std::chrono::milliseconds) -> QCoro::Task<void> { co_return; };
    QCoro::waitFor(sync.load());
    QCoro::waitFor(sync.saveConnection(fake.token, fake.baseUrl()));
    QCoro::waitFor(sync.testConnection());
    sync.connectedAt = DateTime(2026, 2, 1);
    sync.ordersCursor.reset();
    for (int i = 0; i < changes; ++i) {
        const QString id = QStringLiteral("p-%1").arg(i), online = QStringLiteral("op-%1").arg(i);
        fake.products.push_back({online, Json{{"title", "x"}}, {}});
        fake.inventory[online] = 1000;
        sync.links.set(id, TovrixLink{online, std::nullopt, false});
        sync.selected.insert(id);
        sync.pushed.set(id, 1000);
    }

    // ---- order import
    fake.pageSize = 50;
    for (int i = 0; i < orders; ++i) {
        const QString stamp =
            QDateTime(QDate(2026, 3, 1), QTime(6, 0), Qt::UTC).addSecs(i).toString(Qt::ISODate);
        fake.orders.push_back(
            Json{{"id", 100000 + i},
                 {"order_number", 5000 + i},
                 {"status", "delivered"},
                 {"created_at", ss(stamp)},
                 {"updated_at", ss(stamp)},
                 {"financial_status", "paid"},
                 {"line_items",
                  Json::array({Json{{"product_id", ss(QStringLiteral("op-%1").arg(i % std::max(1, changes)))},
                                    {"quantity", 1},
                                    {"price", "5000"}}})}});
    }
    int commits = 0;
    const auto counting =
        QObject::connect(&store, &AppStore::changedWith, [&](const StoreChange&) { ++commits; });
    QElapsedTimer t;
    t.start();
    const int applied = QCoro::waitFor(sync.pullOrders());
    const double importMs = bench::ms(t);
    QObject::disconnect(counting);
    const int pages = (orders + 49) / 50;
    std::printf("order import: %d orders applied, %d pages, store of %d invoices, %d store commits\n",
                applied, pages, invoices, commits);
    std::printf("  total %.0f ms, per page %.1f ms, per order %.2f ms\n", importMs, importMs / pages,
                importMs / std::max(1, orders));
    // One commit an order, before pages were imported whole: about 500 ms a page, 10 ms an order on
    // the reference machine.
    const double before = 500 * bench::machineScale();
    std::printf(
        "  one commit an order: about 500 ms a page on the reference machine, %.0f ms here; "
        "a page now takes %.2f of that\n",
        before, importMs / pages / before);

    // ---- stock pushes: one local change per linked product, then the queue is pushed
    for (int i = 0; i < changes; ++i)
        inside(store).products[size_t(inside(store).products.size() - changes + i)]->stock -= 3;
    t.restart();
    inside(store).commit();
    const double detectMs = bench::ms(t);
    std::printf("stock pushes: %zu jobs queued by one store change in %.1f ms\n", sync.queue.size(),
                detectMs);
    t.restart();
    QCoro::waitFor(sync.flushQueue());
    const double pushMs = bench::ms(t);
    std::printf("  pushed in %.0f ms, per job %.2f ms; %zu left in the queue\n", pushMs,
                pushMs / std::max(1, changes), sync.queue.size());

    // ---- the link at size: sales, many products at once, the push queue
    sync.dispose();
    fake.orders.clear();
    sales(store, prefs, secrets, clock, fake);
    manyAtOnce(store, prefs, secrets, clock, fake);
    pushes(store, prefs, secrets, clock, fake);
    return 0;
}
