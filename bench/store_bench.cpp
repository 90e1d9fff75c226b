// Store load and commit at 1,000, 10,000, 100,000 and 300,000 sale invoices, each size once as a counter shop
// and once with the device desk's records as well.
//
//   store_bench                   every size, each in a process of its own (so peak memory is per size)
//   store_bench 100000            one size, counter shop
//   store_bench 100000 services   one size, with devices, orders, repairs, plans and wallet moves
//   store_bench write 100000 DIR [services]   only the shop, stored in the preferences folder DIR
//   store_bench read DIR          only the load of the shop stored there
//   store_bench commit DIR N [PY] only the load of the shop of N invoices stored there and the commits
//                                 (PY: Python's json.load of it in ms, which the targets are scaled by)
//   store_bench names             every store operation once: its commits, and those that named nothing
//
// For each size: the document's size; the load time of the stored document (and Python's json module
// on the same file) and the peak memory while loading; the UI-thread time of one commit after one small
// change (with the machine settled, and right after the previous save), the time until it is stored, the
// documents a burst of commits writes, and the peak memory while saving (above the process before the load,
// as for loading).

#include <malloc.h>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/serials.h"
#include "data/store_document.h"
#include "data/store_inside.h"
#include "platform/allocator.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;
using bench::awaited;
using bench::ms;

namespace {

long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
    return -1;
}

long peakKb() {
    return statusKb("VmHWM:");
}

qint64 threadCpuNs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// A shop with `n` sale invoices of three lines, one customer per 100 invoices, one product per
// 50 and one cash move per invoice.
void fill(AppStore& s, int n, const FakeClock& clock) {
    const int products = std::max(10, n / 50), customers = std::max(10, n / 100);
    for (int i = 0; i < products; ++i) {
        auto p = std::make_shared<Product>();
        p->id = s.newId();
        p->name = QStringLiteral("هاتف سامسونج جالاكسي A%1").arg(i);
        p->barcode = QString::number(6221000000000LL + i);
        p->categoryId = QStringLiteral("cat-general");
        p->cost = 4000 + i;
        p->price = 4500 + i;
        p->wholesalePrice = 4400 + i;
        p->price3 = 4300 + i;
        p->stock = 20;
        inside(s).products.push_back(p);
    }
    for (int i = 0; i < customers; ++i) {
        auto c = std::make_shared<Party>();
        c->id = s.newId();
        c->name = QStringLiteral("عميل رقم %1").arg(i);
        c->phone = QStringLiteral("010%1").arg(10000000 + i);
        c->address = QStringLiteral("القاهرة");
        inside(s).customers.push_back(c);
    }
    DateTime day = clock.now().addDays(-n / 100 - 1);
    for (int i = 0; i < n; ++i) {
        auto inv = std::make_shared<Invoice>();
        inv->id = s.newId();
        inv->number = i + 1;
        inv->type = QStringLiteral("sale");
        const auto& c = inside(s).customers[i % customers];
        inv->partyId = c->id;
        inv->partyName = c->name;
        for (int k = 0; k < 3; ++k) {
            const auto& p = inside(s).products[(i * 3 + k) % products];
            inv->lines.emplace_back(p->id, p->name, 1 + k % 2, p->price, p->cost);
        }
        inv->discount = i % 7 == 0 ? 25.5 : 0;
        inv->paid = inv->total();
        inv->date =
            DateTime(day.date().addDays(i / 100), qint64(9 * 3600 + (i % 100) * 300) * 1000000 + 123456);
        inv->cashier = QStringLiteral("المدير");
        auto m = std::make_shared<CashMove>();
        m->id = s.newId();
        m->date = inv->date;
        m->amount = inv->paid;
        m->kind = QStringLiteral("sale");
        m->note = QStringLiteral("فاتورة بيع #%1").arg(inv->number);
        m->partyId = c->id;
        inside(s).invoices.push_back(inv);
        inside(s).cash.push_back(m);
    }
    std::reverse(inside(s).invoices.begin(), inside(s).invoices.end());  // newest first
    std::reverse(inside(s).cash.begin(), inside(s).cash.end());
}

// The device desk of the same shop: one device per 5 invoices with its two events, one order and one
// repair ticket per 50, one installment plan of 12 months per 100, three wallets and one wallet move
// per 5 invoices.
void fillServices(AppStore& s, int n, const FakeClock& clock) {
    const DateTime now = clock.now();
    const auto& product = *inside(s).products.front();
    for (int i = 0; i < n / 5; ++i) {
        auto d = std::make_shared<Device>();
        d->id = s.newId();
        d->imei = QString::number(350000000000000LL + i);
        d->productId = product.id;
        d->status = i % 3 == 0 ? DeviceStatus::available : DeviceStatus::sold;
        d->cost = 7000;
        d->buyInvoiceId = s.newId();
        if (d->status == DeviceStatus::sold) d->saleInvoiceId = s.newId();
        d->history = {DeviceEvent{now, QStringLiteral("purchase"), QStringLiteral("من المورد بسعر 7000 ج.م"),
                                  QStringLiteral("شراء 1")},
                      DeviceEvent{now, QStringLiteral("sale"), QStringLiteral("لـ عميل نقدي بسعر 9000 ج.م"),
                                  QStringLiteral("بيع 1")}};
        inside(s).devices.push_back(d);
    }
    for (int i = 0; i < n / 50; ++i) {
        auto o = std::make_shared<OnlineOrder>();
        o->id = s.newId();
        o->number = 1001 + i;
        o->customerName = QStringLiteral("عميل الطلب %1").arg(i);
        o->phone = QStringLiteral("0100000%1").arg(i);
        o->address = QStringLiteral("الجيزة");
        o->lines = {Line(product.id, product.name, 1, product.price, product.cost),
                    Line(product.id, product.name, 2, product.price, product.cost)};
        o->date = now;
        o->status = OrderStatus::delivered;
        o->invoiceNumber = i + 1;
        inside(s).orders.push_back(o);

        auto t = std::make_shared<RepairTicket>();
        t->id = s.newId();
        t->number = 1001 + i;
        t->createdAt = now;
        t->customerName = o->customerName;
        t->phone = o->phone;
        t->deviceName = QStringLiteral("هاتف");
        t->issue = QStringLiteral("الشاشة مكسورة");
        t->estimate = 400;
        t->status = RepairStatus::delivered;
        t->deliveredAt = now;
        t->parts = {RepairPart{product.id, QStringLiteral("شاشة"), 1, 300, 200, QStringLiteral("main")}};
        t->history = {RepairEvent{now, QStringLiteral("استلام الجهاز"), QStringLiteral("المدير")},
                      RepairEvent{now, QStringLiteral("جاهز"), QStringLiteral("المدير")},
                      RepairEvent{now, QStringLiteral("تسليم للعميل"), QStringLiteral("المدير")}};
        inside(s).repairs.push_back(t);
    }
    for (int i = 0; i < n / 100; ++i) {
        auto p = std::make_shared<InstallmentPlan>();
        p->id = s.newId();
        p->number = i + 1;
        p->createdAt = now;
        p->customerId = inside(s).customers[std::size_t(i) % inside(s).customers.size()]->id;
        p->invoiceId = s.newId();
        p->goodsTotal = 12000;
        p->downPayment = 2000;
        p->guarantor.name = QStringLiteral("ضامن");
        p->schedule = buildSchedule(now.addMonths(1), 12, 11000);
        inside(s).plans.push_back(p);
    }
    for (int w = 0; w < 3; ++w)
        inside(s).wallets.push_back(
            std::make_shared<Wallet>(s.newId(), QStringLiteral("محفظة %1").arg(w), WalletProvider::vodafone));
    for (int i = 0; i < n / 5; ++i) {
        auto tx = std::make_shared<WalletTx>();
        tx->id = s.newId();
        tx->walletId = inside(s).wallets[std::size_t(i) % 3]->id;
        tx->date = now;
        tx->kind = QStringLiteral("send");
        tx->amount = 500 + i % 100;
        tx->fee = 5;
        tx->phone = QStringLiteral("0101234567");
        tx->note = QStringLiteral("تحويل");
        tx->by = QStringLiteral("المدير");
        inside(s).walletTxs.push_back(tx);
    }
}

struct Python {
    double loads = -1, loadFile = -1;
};

Python pythonBaseline(const QString& file) {
    QProcess py;
    py.start("python3", {"-c",
                         "import json,sys,time\n"
                         "t=time.perf_counter(); d=json.load(open(sys.argv[1],encoding='utf-8')); "
                         "a=time.perf_counter()-t\n"
                         "s=open(sys.argv[1],encoding='utf-8').read(); del d\n"
                         "t=time.perf_counter(); json.loads(s); print(time.perf_counter()-t, a)\n",
                         file});
    Python out;
    if (!py.waitForFinished(600000) || py.exitCode() != 0) return out;
    const QStringList parts = QString::fromUtf8(py.readAllStandardOutput()).split(' ');
    if (parts.size() == 2) out = {parts[0].toDouble() * 1000, parts[1].toDouble() * 1000};
    return out;
}

// Peak memory is measured afresh from here on (Linux: the high-water mark is reset).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The load of the stored document, as the program loads it at start: its time beside Python's
// json.load of the same file (the target: at most half of it), and the memory it takes above what the
// process held before, against the document's size (the target: at most 3 times).
struct LoadFigures {
    double ms = -1, peakMb = -1;
    long beforeKb = 0;  // the process before the load, which saving is measured above as well
};

// `n`: the invoices it must hold, or -1.
LoadFigures loadStore(AppStore& s, int n) {
    malloc_trim(0);  // what earlier steps freed is not there to be reused unseen
    const long before = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    QCoro::waitFor(s.load());
    LoadFigures out{ms(t.nsecsElapsed()), double(peakKb() - before) / 1024, before};
    if (n >= 0 && inside(s).invoices.size() != std::size_t(n)) {
        std::fprintf(stderr, "loaded %zu invoices instead of %d\n", inside(s).invoices.size(), n);
        out.ms = -1;
    }
    return out;
}

// The parts of a load on their own: reading the file, and the records read by one thread alone.
void printLoadParts(Preferences& prefs) {
    QElapsedTimer t;
    t.start();
    const QByteArray utf8 = *prefs.getUtf8(AppStore::kDocumentKey);
    const qint64 readNs = t.nsecsElapsed();
    t.start();
    { StoreData parsed = readDocumentText(utf8, PinHasher(1)); }
    const qint64 aloneNs = t.nsecsElapsed();
    std::printf("  %-42s %7.1f ms reading the file, %7.1f ms the records on one thread\n",
                "parts of a load:", ms(readNs), ms(aloneNs));
}

// The load in a process of its own, as the program starts (`store_bench read`): its time and peak.
LoadFigures loadInChild(const QString& folder) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("read"), folder});
    LoadFigures out;
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return out;
    std::sscanf(child.readAllStandardOutput().constData(), "%*d invoices loaded in %lf ms, peak memory %lf",
                &out.ms, &out.peakMb);
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Three loads, each in a fresh process, in turn with Python's json.load of the same file; the medians.
bool measureLoad(const QString& folder, const QString& file, qint64 bytes, double* pythonMs = nullptr) {
    std::vector<double> loads, peaks, pyLoad, pyLoads;
    for (int round = 0; round < 3; ++round) {
        const LoadFigures load = loadInChild(folder);
        const Python py = pythonBaseline(file);
        if (load.ms < 0 || py.loadFile < 0) {
            std::fprintf(stderr, "the load or Python's failed\n");
            return false;
        }
        loads.push_back(load.ms);
        peaks.push_back(load.peakMb);
        pyLoad.push_back(py.loadFile);
        pyLoads.push_back(py.loads);
    }
    const double load = median(loads), py = median(pyLoad), peak = median(peaks);
    if (pythonMs) *pythonMs = py;
    const double doc = double(bytes) / (1024 * 1024);
    std::printf(
        "  %-42s %7.1f ms | python json.load %7.1f ms, json.loads %7.1f ms | %.2f of json.load "
        "(target at most 0.5: %s)\n",
        "load (median of 3)", load, py, median(pyLoads), load / py, load / py <= 0.5 ? "met" : "MISSED");
    std::printf("  %-42s %7.1f MB above the process before it = %.2f times the document (target 3: %s)\n",
                "peak memory while loading", peak, peak / doc, peak / doc <= 3 ? "met" : "MISSED");
    std::fflush(stdout);
    return true;
}

// One small change at a time, as a screen makes it, then the commit: a plain one (every list walked)
// or one that names the changed record. The UI thread's part is the commit call (listeners, then
// taking the copies) and the hand-off of the finished text. Each commit is timed twice over: once
// the previous document is on disk and the machine has settled, and right after the previous save
// reported, while the file writer still lets go of it. After a named commit the idle sweep is let
// run to its end before the next one.
struct CommitFigures {
    bench::Figures wall, cpu, busy, writer, sweep;
};

// How long the disk is left idle before each settled commit that is timed.
constexpr int kSettleMs = 300;

bool timeCommits(AppStore& s, FilePreferences& prefs, bool named, CommitFigures& f) {
    for (int round = 0; round < 18; ++round) {
        const bool settled = round % 2 == 0;
        if (settled) {
            prefs.flush();
            QThread::msleep(kSettleMs);
        }
        auto& invoice =
            *inside(s).invoices[std::size_t(round * 37 + (named ? 11 : 0)) % inside(s).invoices.size()];
        invoice.paid += 1;
        QElapsedTimer w;
        w.start();
        const qint64 cpu0 = threadCpuNs();
        if (named)
            inside(s).commit(Changes{}.add(invoice));
        else
            inside(s).commit();
        const qint64 commitNs = w.nsecsElapsed(), commitCpuNs = threadCpuNs() - cpu0;
        // Until durable as the program runs: the sweep's slices take turns with the save's events.
        const bool ok = QCoro::waitFor(awaited(s.lastSave()));
        const double written = ms(w.nsecsElapsed());
        if (named) {
            // The rest of the sweep at once: what its slices cost the UI thread in all.
            QElapsedTimer sw;
            sw.start();
            inside(s)._sweepNow();
            if (settled) f.sweep.add(ms(sw.nsecsElapsed()));
        }
        if (!ok) {
            std::fprintf(stderr, "save failed\n");
            return false;
        }
        const double handOff = double(inside(s).saver().stats().handOffMicros) / 1000;
        if (settled) {
            f.wall.add(ms(commitNs) + handOff);
            f.cpu.add(ms(commitCpuNs) + handOff);
            f.writer.add(written);
        } else {
            f.busy.add(ms(commitNs) + handOff);
        }
    }
    return true;
}

// A burst of named commits, as fast as the UI thread can make them: the documents formatted
// meanwhile are the one under way and at most one more, which holds the latest state.
bool burstDocuments(AppStore& s, FilePreferences& prefs, qint64& documents) {
    prefs.flush();
    const qint64 before = inside(s).saver().stats().documents;
    for (int i = 0; i < 20; ++i) {
        inside(s).cash[std::size_t(i)]->amount += 1;
        inside(s).commit(Changes{}.add(inside(s).cash[std::size_t(i)]));
    }
    inside(s)._sweepNow();
    if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
    documents = inside(s).saver().stats().documents - before;
    return true;
}

// Peak memory while saving is measured as the load's is: above the process before the load.
// A customer's payment at the counter: the settlement goes to the customer's oldest open invoices,
// far down the list. The UI thread's part is the whole call (the allocation over the customer's
// account, then the named commit) and, of it, the commit's copies.
bool timePayments(AppStore& s, bench::Figures& whole, bench::Figures& copies) {
    Party& customer = *inside(s).customers.back();
    int open = 0;  // its ten oldest invoices owe 100 each
    for (auto it = inside(s).invoices.rbegin(); it != inside(s).invoices.rend() && open < 10; ++it)
        if ((*it)->partyId == customer.id) {
            (*it)->paid -= 100;
            customer.balance += 100;
            ++open;
        }
    inside(s).commit();
    if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer w;
        w.start();
        s.settle(customer, 60);
        whole.add(ms(w));
        copies.add(double(inside(s).saver().stats().snapshotMicros) / 1000);
        inside(s)._sweepNow();
        if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
    }
    return true;
}

// ---- The accounts by party and the operations' commits
//
// A customer's payment and a credit sale read the customer's own records (the index by party), not
// every invoice and cash move; and every operation of the store names what it changes, so that only
// a restore commits plainly (saving then looks at every record).

// A credit sale at the counter to a customer with a long history: the sale, its allocation over the
// customer's account, and the named commit.
bool timeCreditSales(AppStore& s, bench::Figures& whole) {
    const auto customer = inside(s).customers[inside(s).customers.size() / 2];
    const Product& product = *s.products.back();
    for (int round = 0; round < 15; ++round) {
        std::vector<Line> lines{Line(product.id, product.name, 1, product.price, product.cost)};
        SaleOptions opt;
        opt.customer = customer;
        QElapsedTimer w;
        w.start();
        s.saveSale(lines, product.price / 2, opt);
        whole.add(ms(w));
        inside(s)._sweepNow();
        if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
    }
    return true;
}

// The targets of the commit figures scaled to this machine by the load's json.load of the same
// document (as bench::measureScale does), without timing Python once more.
void scaleFrom(double pythonMs, qint64 bytes) {
    constexpr double kReferenceMs = 3050, kReferenceBytes = 83e6;
    if (pythonMs <= 0 || bytes <= 0) {
        std::printf("scale: python json.load not timed; targets unscaled\n");
        bench::machineScale() = 1;
        return;
    }
    const double reference = kReferenceMs * double(bytes) / kReferenceBytes;
    bench::machineScale() = pythonMs / reference;
    std::printf(
        "scale: python json.load of this %.1f MB document %.1f ms here, %.1f ms on the reference "
        "machine: targets x %.2f\n",
        double(bytes) / 1e6, pythonMs, reference, bench::machineScale());
}

bool measureAccounts(AppStore& s) {
    bench::Figures sales;
    if (!timeCreditSales(s, sales)) return false;
    sales.print("  a credit sale on the UI thread", 0);
    std::fflush(stdout);
    return true;
}

// Every operation of the store once, on a small shop: how many commits each makes and how many of
// them named nothing, and whether the idle sweep found anything the commits left out.
int namedCommits() {
    FakeClock clock;
    MemoryPreferences prefs;
    AppStore s(prefs, clock);
    QCoro::waitFor(s.load());
    fill(s, 1000, clock);
    fillServices(s, 1000, clock);
    inside(s).commit();  // the shop as a whole, as a load brings it
    if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;

    auto phone = std::make_shared<Product>();
    phone->id = s.newId();
    phone->name = QStringLiteral("جالاكسي A55");
    phone->serialized = true;
    phone->cost = 15000;
    phone->price = 17000;
    const auto part = inside(s).products.front();
    const QString imei = withImeiCheckDigit(QStringLiteral("35999900000001"));
    const auto supplier = std::make_shared<Party>();
    supplier->id = QStringLiteral("sup-1");
    supplier->name = QStringLiteral("الوكيل");
    supplier->supplier = true;
    const auto customer = inside(s).customers.front();
    std::shared_ptr<RepairTicket> ticket;
    std::shared_ptr<OnlineOrder> order;
    OnlineOrder platform;
    platform.externalId = QStringLiteral("77");
    platform.date = clock.now();
    platform.source = QStringLiteral("tovrix");
    platform.customerName = QStringLiteral("زبون الموقع");
    platform.status = OrderStatus::delivered;
    platform.lines = {Line(part->id, part->name, 1, part->price, part->cost)};
    const auto line = [](const Product& p, double qty, double price) {
        return Line(p.id, p.name, qty, price, p.cost);
    };

    using Step = std::function<void()>;
    const std::pair<const char*, Step> steps[] = {
        {"shop set up", [&] { s.finishSetup("المدير", "0100", "7391", "محل الاختبار", "phones"); }},
        {"theme chosen", [&] { s.setTheme(1); }},
        {"cashier added", [&] { s.addCashier("سارة", "1111", false); }},
        {"cashier removed", [&] { s.removeCashier(inside(s).cashiers.back()); }},
        {"company, section, category added",
         [&] {
             const auto co = inside(s).addCompany("شاومي");
             s.addCategory(s.addSection(co->id, "موبايلات")->id, "ريدمي");
         }},
        {"product added", [&] { inside(s).upsertProduct(phone); }},
        {"product edited",
         [&] {
             part->price += 5;
             inside(s).upsertProduct(part);
         }},
        {"prices raised", [&] { s.adjustPrices(std::nullopt, 5); }},
        {"product deleted", [&] { s.deleteProduct(inside(s).products[inside(s).products.size() / 2]); }},
        {"supplier added", [&] { inside(s).upsertParty(supplier); }},
        {"opening balance set", [&] { s.setOpening(*customer, 300); }},
        {"balance fixed", [&] { s.fixBalance(*customer); }},
        {"purchase on credit",
         [&] {
             std::vector<Line> lines{line(*part, 10, 40)};
             s.savePurchase(lines, supplier, 100);
         }},
        {"supplier paid", [&] { s.settle(*supplier, 200); }},
        {"used phone bought",
         [&] {
             UsedPurchase in;
             in.imei = imei;
             in.price = 9000;
             in.product = phone;
             s.saveUsedPurchase(in);
         }},
        {"cash sale of the phone",
         [&] {
             std::vector<Line> lines{Line(phone->id, phone->name, 1, 17000, phone->cost, {imei})};
             s.saveSale(lines, 17000);
         }},
        {"credit sale",
         [&] {
             std::vector<Line> lines{line(*part, 2, part->price)};
             SaleOptions opt;
             opt.customer = customer;
             s.saveSale(lines, 100, opt);
         }},
        {"customer paid", [&] { s.settle(*customer, 150); }},
        {"expense paid", [&] { s.addCash("expense", "كهرباء", 250); }},
        {"installment sale",
         [&] {
             s.saveInstallmentSale(customer, clock.now().addMonths(1), Guarantor{"سامح", "0100", "", ""},
                                   {line(*part, 3, part->price)}, 3, 1000, 20, 10);
         }},
        {"installments paid", [&] { s.payInstallments(*s.plans.front(), 500); }},
        {"late fee collected", [&] { s.collectLateFee(*s.plans.front(), 20); }},
        {"repair opened",
         [&] {
             RepairIntake intake;
             intake.deposit = 100;
             intake.imei = imei;
             ticket = inside(s).openRepair("منى", "جالاكسي", "الشاشة", "0111", 500, intake);
         }},
        {"repair status", [&] { s.setRepairStatus(*ticket, RepairStatus::repairing); }},
        {"repair labour", [&] { s.updateRepair(*ticket, 200, QStringLiteral("كريم")); }},
        {"repair part added", [&] { s.addRepairPart(*ticket, *part); }},
        {"repair part removed", [&] { s.removeRepairPart(*ticket, ticket->parts.front()); }},
        {"repair delivered", [&] { s.deliverRepair(*ticket); }},
        {"repair cancelled",
         [&] {
             RepairIntake intake;
             intake.deposit = 50;
             const auto other = inside(s).openRepair("علي", "آيفون", "البطارية", "0122", 300, intake);
             s.addRepairPart(*other, *part);
             s.cancelRepair(*other, "غير");
         }},
        {"wallet saved",
         [&] { inside(s).saveWallet(std::make_shared<Wallet>("w9", "اتصالات", WalletProvider::vodafone)); }},
        {"money received into a wallet",
         [&] { s.walletTx(WalletTxKind::receive, "", *s.wallets.front(), 50000); }},
        {"sale payment into a wallet",
         [&] { s.moveSalePaymentToWallet(*s.invoices.front(), *s.wallets.front(), 50); }},
        {"wallet reconciled", [&] { s.reconcileWallet(*s.wallets.front(), 123); }},
        {"local order placed",
         [&] { order = inside(s).placeOrder("منى", "0111", "", "", {line(*part, 1, 100)}); }},
        {"local order delivered", [&] { s.setOrderStatus(order, OrderStatus::delivered); }},
        {"platform order delivered", [&] { s.upsertExternalOrder(platform, true); }},
        {"stock moved to the counter", [&] { inside(s).transfer(part->id, 2); }},
        {"devices moved to the counter",
         [&] { inside(s).transferDevices(inside(s).devicesOf(inside(s).products.front()->id, "main")); }},
        {"backup written", [&] { s.backupWritten(s.exportBackup().at); }},
    };
    bool allNamed = true;
    const qint64 sweepsBefore = inside(s).saver().stats().sweepSaves;
    std::printf("every operation's commits (a shop of 1,000 invoices):\n");
    for (const auto& [what, step] : steps) {
        const quint64 commits = inside(s).commits_, plain = inside(s).plainCommits_;
        step();
        const quint64 made = inside(s).commits_ - commits, plainMade = inside(s).plainCommits_ - plain;
        allNamed = allNamed && plainMade == 0 && made > 0;
        std::printf("  %-42s %llu commit%s, %llu plain\n", what, (unsigned long long)made,
                    made == 1 ? "" : "s", (unsigned long long)plainMade);
        inside(s)._sweepNow();
        if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;
    }
    const qint64 sweeps = inside(s).saver().stats().sweepSaves - sweepsBefore;
    // A restore replaces the whole store: it stores the restored document whole itself (a plain
    // commit only when it is refused after listeners saw the restored data).
    const quint64 commitsBefore = inside(s).commits_, plainBefore = inside(s).plainCommits_;
    const BackupFile backup = s.exportBackup();
    if (QCoro::waitFor(s.importBackup(backup.text))) return 1;
    std::printf("  %-42s %llu commits, %llu plain; the whole restored document stored\n", "backup restored",
                (unsigned long long)(inside(s).commits_ - commitsBefore),
                (unsigned long long)(inside(s).plainCommits_ - plainBefore));
    std::printf(
        "every operation's commit named: %s; saves the idle sweep had to make: %lld (target 0); "
        "a whole-store save only for the restore: %s\n",
        allNamed ? "yes" : "NO", (long long)sweeps, allNamed ? "yes" : "NO");
    std::fflush(stdout);
    return allNamed && sweeps == 0 ? 0 : 1;
}

// What the journal writes: per named commit (a sale: its invoice and cash move, the product's stock),
// and per compaction (the whole document and the journal's header).
void printJournalFigures(AppStore& s) {
    bench::Figures entry;
    auto& product = *inside(s).products.front();
    for (int i = 0; i < 9; ++i) {
        auto inv = std::make_shared<Invoice>(*s.invoices.front());
        inv->id = "bench-" + QString::number(i);
        inv->number += 1;
        inside(s).invoices.insert(inside(s).invoices.begin(), inv);
        auto m = std::make_shared<CashMove>(*s.cash.front());
        m->id = inv->id;
        inside(s).cash.insert(inside(s).cash.begin(), m);
        product.stock -= 1;
        inside(s).commit(Changes{}.add(product));
        QCoro::waitFor(awaited(s.lastSave()));
        entry.add(double(inside(s).saver().stats().entryBytes));
    }
    std::printf("  %-42s %7.0f bytes (median of 9) | per compaction %.1f MB\n",
                "journal written per named sale", entry.median(),
                double(inside(s).saver().stats().compactionBytes) / 1e6);
}

// What the disk itself takes for a commit: an append of a journal entry's size to a file in the
// shop's folder, synced (open, write, fdatasync, close, as the file writer does it). Each append comes
// `pauseMs` after the last, as the timed commits do: a disk left idle for a while takes longer to sync
// than one synced a moment before, so the floor of a commit is the sync after the same pause.
double appendSyncMs(const QString& folder, qint64 entryBytes, int pauseMs) {
    const QString path = folder + QStringLiteral("/bench_append_probe");
    replaceFileAtomically(path, QByteArray("probe"));
    const QByteArray entry(std::max<qint64>(entryBytes, 1), 'e');
    bench::Figures f;
    for (int i = 0; i < (pauseMs >= 100 ? 15 : 31); ++i) {
        if (pauseMs > 0) QThread::msleep(pauseMs);
        QElapsedTimer t;
        t.start();
        appendToFileSynced(path, entry);
        f.add(ms(t.nsecsElapsed()));
    }
    QFile::remove(path);
    return f.median();
}

// A named commit made while the whole document is being written (the compaction its own previous
// commit started past the journal's limit) until it is durable. The commits of a round that came only
// after the compaction had ended are counted apart: they did not overlap the write.
bool timeCommitsDuringCompaction(AppStore& s, FilePreferences& prefs, bench::Figures& f, int& overlapped) {
    DocumentSaver& saver = inside(s)._saver();
    overlapped = 0;
    for (int round = 0; round < 9; ++round) {
        prefs.flush();
        saver.drain();
        const qint64 compactions = saver.stats().compactions;
        saver.setJournalLimit(1);
        auto& first = *inside(s).invoices[std::size_t(round * 53 + 7) % inside(s).invoices.size()];
        first.paid += 1;
        inside(s).commit(Changes{}.add(first));
        if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
        // The commit is durable before the saver hears of it and begins the compaction.
        QElapsedTimer begun;
        begun.start();
        while (!saver.compacting() && begun.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        saver.setJournalLimit(qint64(1) << 40);
        inside(s)._sweepNow();
        // One commit at once, while the next journal is opened, then one every 40 ms until the whole
        // write has ended, as a counter goes on selling while the document is written.
        for (int k = 0; k < 200; ++k) {
            auto& during =
                *inside(s).invoices[std::size_t(round * 53 + 29 + k * 7) % inside(s).invoices.size()];
            during.paid += 1;
            QElapsedTimer w;
            w.start();
            inside(s).commit(Changes{}.add(during));
            if (!QCoro::waitFor(awaited(s.lastSave()))) return false;
            const double took = ms(w.nsecsElapsed());
            inside(s)._sweepNow();
            if (saver.stats().compactions != compactions) {
                if (k == 0) f.add(took);  // the whole write was over before it: counted, not overlapped
                break;
            }
            f.add(took);
            ++overlapped;
            QEventLoop pause;
            QTimer::singleShot(40, &pause, &QEventLoop::quit);
            pause.exec();
        }
    }
    prefs.flush();
    saver.drain();
    saver.setJournalLimit(0);
    return true;
}

bool measureCommit(AppStore& s, FilePreferences& prefs, qint64 bytes, long beforeLoadKb) {
    prefs.flush();
    const double loaded = double(statusKb("VmRSS:") - beforeLoadKb) / 1024;
    resetPeak();
    CommitFigures plain, named;
    qint64 documents = 0;
    if (!timeCommits(s, prefs, false, plain) || !timeCommits(s, prefs, true, named) ||
        !burstDocuments(s, prefs, documents))
        return false;
    prefs.flush();
    const double peak = double(peakKb() - beforeLoadKb) / 1024, doc = double(bytes) / (1024 * 1024);

    named.wall.print("  named commit on the UI thread", 4);
    named.cpu.print("  its CPU time", 4);
    named.busy.print("  right after the previous save", 4);
    named.sweep.print("  idle sweep left once durable, at once", 0);
    named.writer.print("  named commit until durable (journal synced)", 10);
    {
        const qint64 entry = inside(s).saver().stats().entryBytes;
        const double sync = appendSyncMs(prefs.folder(), entry, kSettleMs);
        const double backToBack = appendSyncMs(prefs.folder(), entry, 0);
        const double durable = named.writer.median();
        std::printf(
            "  %-42s median %7.2f ms | named commit until durable %.2f ms = %.1f times it (target 3: %s)\n"
            "  %-42s (each %d ms after the last, as the commits; back to back: %.2f ms)\n",
            "fdatasync of a journal-sized append", sync, durable, durable / sync,
            durable <= 3 * sync ? "met" : "MISSED", "", kSettleMs, backToBack);
    }
    bench::Figures during;
    int overlapped = 0;
    if (!timeCommitsDuringCompaction(s, prefs, during, overlapped)) return false;
    during.print("  named commit during a whole write until durable", 0);
    std::printf(
        "  %-42s %d of %zu durable before the whole write ended, in 9 writes (max target 20 ms, here %.1f "
        "ms: "
        "%s)\n",
        "", overlapped, during.values.size(), 20 * bench::machineScale(),
        during.values.back() <= 20 * bench::machineScale() ? "met" : "MISSED");
    plain.wall.print("  plain commit on the UI thread", 0);
    plain.cpu.print("  its CPU time", 0);
    plain.busy.print("  right after the previous save", 0);
    plain.writer.print("  plain commit until stored", 0);
    std::printf("  %-42s %lld documents written (target at most 2)\n",
                "burst of 20 commits:", (long long)documents);
    std::printf(
        "  %-42s %7.1f MB above the process before the load = %.2f times the document (target 3: %s); "
        "%.1f MB above the loaded store\n",
        "peak memory while saving", peak, peak / doc, peak / doc <= 3 ? "met" : "MISSED", peak - loaded);
    printJournalFigures(s);
    bench::Figures payment, paymentCopies;
    if (!timePayments(s, payment, paymentCopies)) return false;
    payment.print("  a customer's payment on the UI thread", 4);
    paymentCopies.print("  of it: the commit's copies", 4);
    std::fflush(stdout);
    return measureAccounts(s);
}

// `entries` named commits on the stored shop (a paid change on an invoice each), left in the journal:
// the process ends without folding it in, as after a power cut (`store_bench journal DIR N`).
int journalOnly(const QString& folder, int entries) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    QCoro::waitFor(s.load());
    inside(s)._saver().setJournalLimit(qint64(1) << 40);
    for (int i = 0; i < entries; ++i) {
        auto& invoice = *inside(s).invoices[std::size_t(i * 37) % inside(s).invoices.size()];
        invoice.paid += 1;
        inside(s).commit(Changes{}.add(invoice));
        if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;
    }
    prefs.flush();
    std::printf("%lld bytes of journal\n", static_cast<long long>(inside(s).saver().journalBytes()));
    std::fflush(stdout);
    _exit(0);
}

// The shop of `n` invoices stored in the preferences folder `folder`; the document's file.
QString writeShop(const QString& folder, int n, bool services) {
    FakeClock clock;
    {
        FilePreferences prefs(folder);
        AppStore s(prefs, clock);
        QCoro::waitFor(s.load());
        s.finishSetup("المدير", "0100", "7391", "محل الاختبار", "phones");
        fill(s, n, clock);
        if (services) fillServices(s, n, clock);
        QCoro::waitFor(inside(s)._save());
        prefs.flush();
    }
    return FilePreferences(folder).fileFor(AppStore::kDocumentKey);
}

// Only the load of a shop written before, to time the whole process from outside or profile it.
int loadOnly(const QString& folder) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    const LoadFigures load = loadStore(s, -1);
    std::printf("%zu invoices loaded in %.1f ms, peak memory %.1f MB above the process before\n",
                inside(s).invoices.size(), load.ms, load.peakMb);
    return 0;
}

int runOne(int n, bool services) {
    QTemporaryDir dir;
    const QString file = writeShop(dir.filePath("prefs"), n, services);
    const qint64 bytes = QFile(file).size();
    std::printf("%d invoices%s: document %.1f MB\n", n, services ? " + services" : "", double(bytes) / 1e6);

    double python = -1;
    if (!measureLoad(dir.filePath("prefs"), file, bytes, &python)) return 1;
    {
        FilePreferences prefs(dir.filePath("prefs"));
        printLoadParts(prefs);
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("commit"), dir.filePath("prefs"),
                                                          QString::number(n), QString::number(python)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0) return 1;
    if (services) return 0;
    // The same load with a journal of 10,000 entries behind the document (written by a process of its
    // own, which ends without folding them in).
    QProcess journal;
    journal.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("journal"), dir.filePath("prefs"), QStringLiteral("10000")});
    if (!journal.waitForFinished(-1) || journal.exitCode() != 0) return 1;
    std::printf("  with a journal of 10,000 entries: %s", journal.readAllStandardOutput().constData());
    const qint64 now = QFile(file).size();
    return measureLoad(dir.filePath("prefs"), file, now) ? 0 : 1;
}

// The commits in a process of its own that has only loaded the shop, as the program after its start
// (`store_bench commit DIR N`): the memory they take is measured above that process before the load,
// not above one that built the shop and read it once more beforehand.
int commitOnly(const QString& folder, int n, double pythonMs) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    const LoadFigures loaded = loadStore(s, n);
    if (loaded.ms < 0) return 1;
    const qint64 bytes = QFile(prefs.fileFor(AppStore::kDocumentKey)).size();
    scaleFrom(pythonMs, bytes);
    // The first commit after the start, while the loaded records have not been formatted yet.
    {
        auto& invoice = *inside(s).invoices[inside(s).invoices.size() / 2];
        invoice.paid += 1;
        QElapsedTimer w;
        w.start();
        inside(s).commit(Changes{}.add(invoice));
        if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;
        bench::Figures first;
        first.add(ms(w));
        first.print("  first named commit after the load, durable", 10);
        inside(s)._saver().drain();  // the loaded records formatted, as the rounds below expect
    }
    return measureCommit(s, prefs, bytes, loaded.beforeKb) ? 0 : 1;
}

// Only named commits, each after the last is durable and the disk is idle, on a shop stored before:
// for a profiler's eye on the commit's path alone (`store_bench named DIR COUNT [PAUSE_MS]`).
int namedOnly(const QString& folder, int count, int pauseMs) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    if (loadStore(s, -1).ms < 0) return 1;
    inside(s)._saver().setJournalLimit(qint64(1) << 40);
    // One commit first, and the loaded records formatted after it, as the program does in its first
    // seconds.
    inside(s).invoices.front()->paid += 1;
    inside(s).commit(Changes{}.add(*inside(s).invoices.front()));
    inside(s)._saver().drain();
    {
        // The events of the first seconds (the accounts indexed in slices) left behind.
        QEventLoop settle;
        QTimer::singleShot(2000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    bench::Figures ui, durable;
    for (int i = 0; i < count; ++i) {
        prefs.flush();
        QThread::msleep(pauseMs);
        auto& invoice = *inside(s).invoices[std::size_t(i * 37 + 11) % inside(s).invoices.size()];
        invoice.paid += 1;
        QElapsedTimer w;
        w.start();
        inside(s).commit(Changes{}.add(invoice));
        ui.add(ms(w.nsecsElapsed()));
        if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;
        durable.add(ms(w.nsecsElapsed()));
        inside(s)._sweepNow();  // as the idle moments between sales would
    }
    const double uiMedian = ui.median(), durableMedian = durable.median();
    const double sync = appendSyncMs(folder, inside(s).saver().stats().entryBytes, pauseMs);
    std::printf(
        "%d named commits: on the UI thread median %.3f ms; until durable median %.3f ms, max %.3f ms; "
        "fdatasync of a journal-sized append %.3f ms (each %d ms after the last)\n",
        count, uiMedian, durableMedian, durable.values.back(), sync, pauseMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tuneAllocator();  // as the program does
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc > 3) {
        std::printf("%s\n", qPrintable(writeShop(argv[3], std::atoi(argv[2]), argc > 4)));
        return 0;
    }
    if (mode == "read" && argc > 2) return loadOnly(argv[2]);
    if (mode == "commit" && argc > 3)
        return commitOnly(argv[2], std::atoi(argv[3]), argc > 4 ? std::atof(argv[4]) : -1);
    if (mode == "names") return namedCommits();
    if (mode == "named" && argc > 3)
        return namedOnly(argv[2], std::atoi(argv[3]), argc > 4 ? std::atoi(argv[4]) : 20);
    if (mode == "journal" && argc > 3) return journalOnly(argv[2], std::atoi(argv[3]));
    if (argc > 1) return runOne(std::atoi(argv[1]), argc > 2 && std::string(argv[2]) == "services");
    if (namedCommits() != 0) return 1;
    for (int n : {1000, 10000, 100000, 300000})
        for (const char* kind : {"", "services"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            QStringList args{QString::number(n)};
            if (*kind) args << kind;
            child.start(QCoreApplication::applicationFilePath(), args);
            if (!child.waitForFinished(-1) || child.exitCode() != 0) return 1;
        }
    return 0;
}
