// Kills a process that commits a stream of changes through the real store and FilePreferences at
// random instants, and checks after each kill that the next start holds every change the process
// had reported stored, in order, with no temporary file left and no document kept aside as unreadable.
//
//   journal_kill [--kills N] [--invoices N] [--seed N] [--limit BYTES] [--wait MS] [--during N]
//   journal_kill --child FOLDER LIMIT    (started by the above)
//
// A compaction does not hold up the commits, so with a small limit many of them are made while the
// document is written whole; the run fails unless at least `--during` of the changes stored were.
//
// Every change leaves one cash move at the front of the box whose amount is its number (a sale paid
// with it, a customer's payment, a purchase paid with it), so the box read from the front counts
// down from the last change stored to 1.

#include <sys/types.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;

namespace {

StoreOptions options() {
    StoreOptions o;
    o.pinIterations = 2;
    return o;
}

bool waitStored(const QFuture<bool>& f) {
    while (!f.isFinished()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return f.resultCount() > 0 && f.result();
}

std::unique_ptr<AppStore> open(FilePreferences& prefs, const Clock& clock) {
    auto store = std::make_unique<AppStore>(prefs, clock, options());
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        co_await store->load();
        done = true;
    };
    auto task = run();
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return store;
}

// The changes' numbers in the box, from the front; empty when they are not 1..n counting down.
std::optional<qint64> countedDown(const AppStore& s) {
    qint64 expect = qint64(inside(s).cash.size());
    for (const auto& m : inside(s).cash) {
        if (std::llround(std::abs(m->amount)) != expect) return std::nullopt;
        --expect;
    }
    return qint64(inside(s).cash.size());
}

int child(const QString& folder, qint64 limit) {
    SystemClock clock;
    FilePreferences prefs(folder);
    auto store = open(prefs, clock);
    inside(*store)._saver().setJournalLimit(limit);
    const std::optional<qint64> start = countedDown(*store);
    if (!start || inside(*store).products.empty() || inside(*store).customers.empty() ||
        inside(*store).suppliers.empty()) {
        std::printf("bad start\n");
        return 2;
    }
    std::printf("ready %lld\n", static_cast<long long>(*start));
    std::fflush(stdout);
    auto product = inside(*store).products.front();
    auto customer = inside(*store).customers.front();
    auto supplier = inside(*store).suppliers.front();
    for (qint64 n = *start + 1;; ++n) {
        const bool during = inside(*store)._saver().compacting();
        std::vector<Line> lines{Line(product->id, product->name, 1, 5000, 100)};
        switch (n % 3) {
            case 0: {
                SaleOptions o;
                o.customer = customer;
                store->saveSale(lines, double(n), o);
                break;
            }
            case 1:
                store->settle(*customer, double(n));
                break;
            default:
                store->savePurchase(lines, supplier, double(n));
        }
        if (!waitStored(store->lastSave())) {
            std::printf("failed %lld\n", static_cast<long long>(n));
            return 3;
        }
        std::printf("stored %lld%s\n", static_cast<long long>(n), during ? " during" : "");
        std::fflush(stdout);
    }
}

// A shop of `invoices` invoices, a product, a customer and a supplier, and an empty box.
void seed(const QString& folder, int invoices) {
    SystemClock clock;
    FilePreferences prefs(folder);
    auto store = open(prefs, clock);
    store->finishSetup("مدير", "", "1234", "محل", "phones");
    auto p = std::make_shared<Product>();
    p->id = "p";
    p->name = "هاتف";
    p->stock = 1e9;
    inside(*store).products.push_back(p);
    for (const char* kind : {"c", "s"}) {
        auto party = std::make_shared<Party>();
        party->id = kind;
        party->name = kind == std::string("c") ? "عميل" : "مورد";
        (kind == std::string("c") ? inside(*store).customers : inside(*store).suppliers).push_back(party);
    }
    for (int i = 0; i < invoices; ++i) {
        auto inv = std::make_shared<Invoice>();
        inv->id = "old-" + QString::number(i);
        inv->number = invoices - i;
        inv->type = "sale";
        inv->date = clock.now();
        inv->lines = {Line("p", "هاتف قديم بذاكرة كبيرة ولون أزرق", 1, 9000, 7000)};
        inv->paid = 9000;
        inside(*store).invoices.push_back(inv);
    }
    inside(*store).commit();
    waitStored(store->lastSave());
}

int parent(int kills, int invoices, quint32 seed, qint64 limit, int longest, qint64 needDuring) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/shop";
    ::seed(folder, invoices);
    QRandomGenerator random(seed);
    qint64 acknowledged = 0, stored = 0, during = 0;
    QElapsedTimer total;
    total.start();
    for (int k = 0; k < kills; ++k) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), folder, QString::number(limit)});
        if (!p.waitForStarted()) return std::printf("the child did not start\n"), 1;
        // Killed after a random stretch of stored changes: inside an append, between two, or while
        // the document is compacted.
        const int wait = int(random.bounded(longest)) + 5;
        QElapsedTimer t;
        t.start();
        QByteArray out;
        bool ready = false;
        QElapsedTimer sinceReady;
        while (!ready || sinceReady.elapsed() < wait) {
            p.waitForReadyRead(2);
            out += p.readAllStandardOutput();
            if (!ready && out.contains("ready")) {
                ready = true;
                sinceReady.start();
            }
            if (p.state() != QProcess::Running) break;
            if (t.elapsed() > 60000) return std::printf("the child hung\n"), 1;
        }
        if (p.state() == QProcess::Running) ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished();
        out += p.readAllStandardOutput();
        if (!ready || out.contains("bad") || out.contains("failed"))
            return std::printf("kill %d: the child said: %s\n", k, out.constData()), 1;
        qint64 last = 0;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("stored ")) continue;
            const QList<QByteArray> words = line.split(' ');
            last = words.value(1).toLongLong();
            if (words.value(2) == "during") ++during;
        }
        if (last) acknowledged = last;

        // The next start, as the shop's program would make it.
        {
            SystemClock clock;
            FilePreferences prefs(folder);
            for (const QString& f : QDir(folder).entryList(QDir::Files))
                if (f.endsWith(".tmp")) return std::printf("kill %d: %s left\n", k, qPrintable(f)), 1;
            auto store = open(prefs, clock);
            for (const QString& key : prefs.keys())
                if (key.startsWith(QLatin1String(AppStore::kBadDocumentPrefix)))
                    return std::printf("kill %d: the document was unreadable\n", k), 1;
            const std::optional<qint64> has = countedDown(*store);
            if (!has) return std::printf("kill %d: the changes are not all there in order\n", k), 1;
            if (*has < acknowledged)
                return std::printf("kill %d: %lld stored, only %lld found\n", k,
                                   static_cast<long long>(acknowledged), static_cast<long long>(*has)),
                       1;
            if (qint64(inside(*store).invoices.size()) < invoices)
                return std::printf("kill %d: old invoices lost\n", k), 1;
            // One more than acknowledged may be there: stored, killed before it said so.
            stored = *has;
            acknowledged = *has;  // the next child goes on from what is there
        }
    }
    std::printf(
        "%d kills at %d invoices in %.1f s: %lld changes stored and found after the kills, none lost, none "
        "applied twice; %lld made while the document was written whole\n",
        kills, invoices, total.elapsed() / 1000.0, static_cast<long long>(stored),
        static_cast<long long>(during));
    if (during < needDuring)
        return std::printf("fewer than %lld changes were made during compactions\n", (long long)needDuring),
               1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--child") return child(args[2], args[3].toLongLong());
    int kills = 30, invoices = 10000;
    quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    int longest = 400;         // ms a child runs at most before its kill
    qint64 limit = 16 * 1024;  // a compaction every few changes, so that kills fall inside them too
    qint64 needDuring = 0;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--kills") kills = args[i + 1].toInt();
        if (args[i] == "--invoices") invoices = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toUInt();
        if (args[i] == "--limit") limit = args[i + 1].toLongLong();
        if (args[i] == "--wait") longest = std::max(1, args[i + 1].toInt());
        if (args[i] == "--during") needDuring = args[i + 1].toLongLong();
    }
    std::printf("seed %u\n", seed);
    return parent(kills, invoices, seed, limit, longest, needDuring);
}
