// Store load and commit at 1,000, 10,000 and 100,000 sale invoices.
//
//   store_bench            every size, each in a process of its own (so peak memory is per size)
//   store_bench 100000     one size
//
// For each size: the load time of the stored document (and Python's json module on the same file),
// the UI-thread time of one commit after one small change, the writer thread's time for it, the
// document's size and the process's peak memory.

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_document.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;
using bench::awaited;
using bench::ms;

namespace {

long peakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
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
        s.products.push_back(p);
    }
    for (int i = 0; i < customers; ++i) {
        auto c = std::make_shared<Party>();
        c->id = s.newId();
        c->name = QStringLiteral("عميل رقم %1").arg(i);
        c->phone = QStringLiteral("010%1").arg(10000000 + i);
        c->address = QStringLiteral("القاهرة");
        s.customers.push_back(c);
    }
    DateTime day = clock.now().addDays(-n / 100 - 1);
    for (int i = 0; i < n; ++i) {
        auto inv = std::make_shared<Invoice>();
        inv->id = s.newId();
        inv->number = i + 1;
        inv->type = QStringLiteral("sale");
        const auto& c = s.customers[i % customers];
        inv->partyId = c->id;
        inv->partyName = c->name;
        for (int k = 0; k < 3; ++k) {
            const auto& p = s.products[(i * 3 + k) % products];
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
        s.invoices.push_back(inv);
        s.cash.push_back(m);
    }
    std::reverse(s.invoices.begin(), s.invoices.end());  // newest first
    std::reverse(s.cash.begin(), s.cash.end());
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

int runOne(int n) {
    QTemporaryDir dir;
    FakeClock clock;
    QElapsedTimer t;
    {
        FilePreferences prefs(dir.filePath("prefs"));
        AppStore s(prefs, clock);
        QCoro::waitFor(s.load());
        s.finishSetup("المدير", "0100", "7391", "محل الاختبار", "phones");
        fill(s, n, clock);
        QCoro::waitFor(s._save());
        prefs.flush();
    }
    const QString file = FilePreferences(dir.filePath("prefs")).fileFor(AppStore::kDocumentKey);
    const qint64 bytes = QFile(file).size();

    FilePreferences prefs(dir.filePath("prefs"));
    t.start();
    const QByteArray utf8 = *prefs.getUtf8(AppStore::kDocumentKey);
    const qint64 readNs = t.nsecsElapsed();
    t.start();
    { StoreData parsed = readDocumentText(utf8, PinHasher(1)); }
    const qint64 parseNs = t.nsecsElapsed();

    AppStore s(prefs, clock);
    t.start();
    QCoro::waitFor(s.load());
    const qint64 loadNs = t.nsecsElapsed();
    if (s.invoices.size() != std::size_t(n)) {
        std::fprintf(stderr, "loaded %zu invoices instead of %d\n", s.invoices.size(), n);
        return 1;
    }

    // One small change at a time, as a screen makes it, then the commit. The UI thread's part is the
    // commit call (listeners, then taking the copies) and the hand-off of the finished text.
    std::vector<double> uiWall, uiCpu, writer;
    for (int round = 0; round < 9; ++round) {
        s.invoices[std::size_t(round * 37) % s.invoices.size()]->paid += 1;
        QElapsedTimer w;
        w.start();
        const qint64 cpu0 = threadCpuNs();
        s.commit();
        const qint64 commitNs = w.nsecsElapsed(), commitCpuNs = threadCpuNs() - cpu0;
        const bool ok = QCoro::waitFor(awaited(s.lastSave()));
        writer.push_back(ms(w.nsecsElapsed()));
        if (!ok) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
        const double handOff = double(s.saver().stats().handOffMicros) / 1000;
        uiWall.push_back(ms(commitNs) + handOff);
        uiCpu.push_back(ms(commitCpuNs) + handOff);
    }
    prefs.flush();
    const Python py = pythonBaseline(file);

    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::printf(
        "%7d invoices: document %6.1f MB | load %7.1f ms (reading the key %6.1f, records %7.1f) | "
        "python json.load %7.1f ms, json.loads %7.1f ms | commit on the UI thread: median %5.2f ms, "
        "max %6.2f ms (its CPU time median %5.2f ms) | writer thread median %7.1f ms | peak memory %6.1f "
        "MB\n",
        n, double(bytes) / 1e6, ms(loadNs), ms(readNs), ms(parseNs), py.loadFile, py.loads, median(uiWall),
        *std::max_element(uiWall.begin(), uiWall.end()), median(uiCpu), median(writer),
        double(peakKb()) / 1024);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) return runOne(std::atoi(argv[1]));
    for (int n : {1000, 10000, 100000}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QString::number(n)});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) return 1;
    }
    return 0;
}
