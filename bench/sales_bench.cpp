// Sales at scale: one sale into a shop of 100,000 invoices and 5,000 products, and the allocation of
// settlements over 2,000 customers with 50 invoices each. Prints the times.

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <cstdio>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;
using bench::awaited;
using bench::ms;

namespace {

// Builds a large shop directly in the store's lists, saves it once, then times allocation,
// numbering and sales against it. The store must be loaded before it is filled, and the first
// commit must be finished before the timing starts, or that big save would overlap the figures.
// Sales are timed first with their commit and then without it, so the difference between the two
// credit figures shows what the commit costs on the calling thread.
constexpr int kProducts = 5000;
constexpr int kCustomers = 2000;
constexpr int kInvoicesEach = 50;
constexpr int kReceiptsEach = 3;
constexpr int kSales = 20;

// Products and customers go in first, because the invoices and receipts take their ids, names and
// prices from those lists by index.
void fill(AppStore& s) {
    for (int i = 0; i < kProducts; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(i);
        p->name = QStringLiteral("صنف %1").arg(i);
        p->categoryId = QStringLiteral("cat-general");
        // Prices run from 100 to 149 and costs from 60 to 89, so every product sells above cost.
        // Product p-1 gets 101 and 61, the figures written out in each invoice's second line
        // below.
        p->price = 100 + i % 50;
        p->cost = 60 + i % 30;
        p->stock = 1000;
        inside(s).products.push_back(p);
    }
    const DateTime start(2024, 1, 1, 9);
    qint64 number = 0;
    bench::addCustomers(s, kCustomers, 200);
    // Invoices newest first, the customers' sales interleaved as in a real shop.
    inside(s).invoices.reserve(std::size_t(kCustomers) * kInvoicesEach);
    for (int k = 0; k < kInvoicesEach; ++k)
        for (int c = 0; c < kCustomers; ++c) {
            auto inv = std::make_shared<Invoice>();
            // The id takes the number before it is increased, so inv-0 carries invoice number 1.
            inv->id = QStringLiteral("inv-%1").arg(number);
            inv->number = ++number;
            inv->type = QStringLiteral("sale");
            inv->partyId = inside(s).customers[std::size_t(c)]->id;
            inv->partyName = inside(s).customers[std::size_t(c)]->name;
            // The remainder keeps the index inside the product list: the last customer's last
            // invoice gives 1999 * 7 + 49 = 14,042, which is product 4,042.
            const auto& p = inside(s).products[std::size_t((c * 7 + k) % kProducts)];
            inv->lines.push_back(Line(p->id, p->name, 2, p->price, p->cost));
            inv->lines.push_back(Line(QStringLiteral("p-1"), QStringLiteral("صنف 1"), 1, 101, 61));
            // Odd rounds are paid in full and even ones leave a balance, so each customer has 25
            // open invoices for the allocation to work through.
            inv->paid = k % 2 ? inv->total() : 50;
            // The seconds add at most about 33 minutes to rounds ten days apart, so dates rise
            // with the numbers and the reversal below is enough to put the newest first.
            inv->date = start.addDays(k * 10).addSecs(c);
            inside(s).invoices.push_back(inv);
        }
    std::reverse(inside(s).invoices.begin(), inside(s).invoices.end());
    for (int c = 0; c < kCustomers; ++c)
        for (int r = 0; r < kReceiptsEach; ++r) {
            auto m = std::make_shared<CashMove>();
            m->id = QStringLiteral("rc-%1-%2").arg(c).arg(r);
            // Receipts fall 100, 200 and 300 days after the start, the same second as the
            // customer's invoices of rounds 10, 20 and 30.
            m->date = start.addDays(100 + r * 100).addSecs(c);
            m->amount = 400;
            m->kind = QStringLiteral("receipt");
            m->partyId = inside(s).customers[std::size_t(c)]->id;
            inside(s).cash.push_back(m);
        }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    MemoryPreferences prefs;
    SystemClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    QCoro::waitFor(store.load());
    fill(store);
    inside(store).commit();  // the first save of the big shop, so the sales below save as usual
    QCoro::waitFor(awaited(store.lastSave()));
    std::printf("shop: %zu invoices, %zu products, %zu customers, %zu cash moves\n",
                inside(store).invoices.size(), inside(store).products.size(), inside(store).customers.size(),
                inside(store).cash.size());

    QElapsedTimer t;
    t.start();
    inside(store)._allocateAll();
    std::printf("_allocateAll over %d customers x %d invoices: %.1f ms\n", kCustomers, kInvoicesEach, ms(t));

    // Each call is printed on its own instead of averaged, so a first call slower than the later
    // ones would show.
    for (int i = 0; i < 3; ++i) {
        t.restart();
        const qint64 next = inside(store)._nextNumber(QStringLiteral("sale"));
        std::printf("_nextNumber(\"sale\") = %lld: %.3f ms\n", static_cast<long long>(next), ms(t));
    }

    double cashTotal = 0, creditTotal = 0;
    for (int i = 0; i < kSales; ++i) {
        const auto& p = inside(store).products[std::size_t(i * 37 % kProducts)];
        std::vector<Line> lines{Line(p->id, p->name, 1, p->price, p->cost)};
        t.restart();
        store.saveSale(lines, p->price);
        cashTotal += ms(t);

        SaleOptions credit;
        credit.customer = inside(store).customers[std::size_t(i * 53 % kCustomers)];
        t.restart();
        store.saveSale(lines, 0, credit);
        creditTotal += ms(t);
        // One wait covers both sales and stays outside the timed spans, so the next round starts
        // with the latest save finished.
        QCoro::waitFor(awaited(store.lastSave()));
    }
    std::printf("saveSale, one line, cash: %.2f ms per sale (mean of %d)\n", cashTotal / kSales, kSales);
    std::printf("saveSale, one line, on credit with allocation: %.2f ms per sale (mean of %d)\n",
                creditTotal / kSales, kSales);
    // The same sale without its commit: what the sale itself costs, apart from the save.
    double bareTotal = 0;
    for (int i = 0; i < kSales; ++i) {
        const auto& p = inside(store).products[std::size_t(i * 41 % kProducts)];
        std::vector<Line> lines{Line(p->id, p->name, 1, p->price, p->cost)};
        SaleOptions credit;
        // Steps of 59 instead of 53 reach other customers than the loop above, apart from customer
        // 0, which both start with.
        credit.customer = inside(store).customers[std::size_t(i * 59 % kCustomers)];
        t.restart();
        inside(store)._recordSale(lines, 0, credit);
        bareTotal += ms(t);
    }
    std::printf("the same credit sale without the commit: %.2f ms per sale (mean of %d)\n",
                bareTotal / kSales, kSales);
    // Times are kept in microseconds and the size in bytes, hence the divisions: 2,500
    // microseconds print as 2.50 ms.
    const auto stats = inside(store).saver().stats();
    std::printf("last save on the UI thread: snapshot %.2f ms, hand-off %.2f ms, document %.1f MB\n",
                double(stats.snapshotMicros) / 1000, double(stats.handOffMicros) / 1000,
                double(stats.bytes) / 1e6);
    return 0;
}
