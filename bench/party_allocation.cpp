// Spreading every party's settlements over its open invoices at load: 2,000 customers with 50
// invoices and 10 receipts each, then the statement and the balance audit of one customer.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;
using bench::ms;

// Fills a store in memory by pushing invoices and receipts straight into its lists, with no load
// or commit, then measures four calls with one timer that is restarted before each later call. The
// order matters: the single customer's allocation, statement and balance are timed after the pass
// over all customers, so they work on a party that has already been allocated once.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MemoryPreferences prefs;
    FakeClock clock;
    AppStore store(prefs, clock);

    const int customers = 2000, perCustomer = 50, receipts = 10;
    bench::addCustomers(store, customers, 100);
    qint64 number = 0;
    for (int c = 0; c < customers; ++c) {
        const auto& p = inside(store).customers[std::size_t(c)];
        for (int i = 0; i < perCustomer; ++i) {
            auto inv = std::make_shared<Invoice>();
            inv->id = QStringLiteral("inv-%1").arg(++number);
            inv->number = number;
            inv->type = QStringLiteral("sale");
            inv->partyId = p->id;
            inv->lines.push_back(Line(QStringLiteral("p1"), QStringLiteral("صنف"), 1, 100 + i, 50));
            // One unit at 100 + i with 20 paid leaves 80 + i open, so a customer's 50 invoices owe
            // 5,225 together. The ten receipts of 300 below bring 3,000, so the money runs out
            // before the open invoices do.
            inv->paid = 20;
            // Days stay within 1 to 28, valid in every month. Months wrap after twelve, so the
            // list is not in date order: i = 12 is back in January.
            inv->date = DateTime(2025, 1 + i % 12, 1 + (c + i) % 28, 10);
            inside(store).invoices.push_back(inv);
        }
        for (int r = 0; r < receipts; ++r) {
            auto m = std::make_shared<CashMove>();
            m->id = QStringLiteral("m-%1-%2").arg(c).arg(r);
            m->kind = QStringLiteral("receipt");
            m->amount = 300;
            m->partyId = p->id;
            m->date = DateTime(2025, 1 + r, 15, 12);
            inside(store).cash.push_back(m);
        }
    }

    QElapsedTimer t;
    t.start();
    inside(store)._allocateAll();
    std::printf("_allocateAll, %d customers x %d invoices (%zu invoices, %zu receipts): %.1f ms\n", customers,
                perCustomer, inside(store).invoices.size(), inside(store).cash.size(), ms(t));

    const Party& one = *store.customers[customers / 2];
    t.restart();
    inside(store)._allocate(one);
    std::printf("_allocate of one customer: %.2f ms\n", ms(t));
    t.restart();
    const auto lines = store.ledger(one);
    std::printf("ledger of one customer (%zu lines): %.2f ms\n", lines.size(), ms(t));
    t.restart();
    const double b = store.computedBalance(one);
    std::printf("computedBalance of one customer (%.2f): %.2f ms\n", b, ms(t));
    return 0;
}
