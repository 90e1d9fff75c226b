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

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"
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
    s.products.push_back(p);
    for (int i = 0; i < n; ++i) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(i);
        inv->number = i + 1;
        inv->type = QStringLiteral("sale");
        inv->lines.emplace_back(p->id, p->name, 1, 100, 60);
        inv->paid = 100;
        inv->date = now.addDays(-1 - i / 200);
        inv->cashier = QStringLiteral("المدير");
        s.invoices.push_back(inv);
    }
}

}  // namespace

int main(int argc, char** argv) {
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
        store.products.push_back(p);
    }
    store.commit();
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
    for (int i = 0; i < changes; ++i) store.products[size_t(store.products.size() - changes + i)]->stock -= 3;
    t.restart();
    store.commit();
    const double detectMs = bench::ms(t);
    std::printf("stock pushes: %zu jobs queued by one store change in %.1f ms\n", sync.queue.size(),
                detectMs);
    t.restart();
    QCoro::waitFor(sync.flushQueue());
    const double pushMs = bench::ms(t);
    std::printf("  pushed in %.0f ms, per job %.2f ms; %zu left in the queue\n", pushMs,
                pushMs / std::max(1, changes), sync.queue.size());
    return 0;
}
