// The index by party after a start, at 100,000 and 300,000 invoices (or the counts given): the first
// credit sale after the load until it is durable, and the longest the UI thread is held while the
// index is built (the longest gap between two turns of the event loop from the load until the index
// knows the lists whole; and, beside it, the same from then on).
//
//   party_index_bench [N...]        each count: the shop stored, then each figure in processes of their own
//   party_index_bench write N DIR   only the shop of N invoices, stored in DIR
//   party_index_bench sale DIR      only the load of the shop stored in DIR and its first sale
//   party_index_bench stall DIR     only the load and the event loop's longest gaps after it
//
// The shop is bench::fillShop's: 2,000 customers, every fourth invoice one customer's.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_util.h"
#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"

using namespace zv;
using bench::awaited;
using bench::ms;

namespace {

// How long after the load the event loop is watched: the index starts 300 ms after it, and is done
// well before this at 300,000 invoices.
constexpr int kWatchMs = 3000;

// The loaded shop's first sale, on credit to a customer with a long history, until durable.
int firstSale(const QString& folder) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    QCoro::waitFor(s.load());
    const auto customer = inside(s).customers[inside(s).customers.size() / 2];
    const Product& product = *s.products.back();
    std::vector<Line> lines{Line(product.id, product.name, 1, product.price, product.cost)};
    SaleOptions opt;
    opt.customer = customer;
    QElapsedTimer w;
    w.start();
    s.saveSale(lines, product.price / 2, opt);
    const double ui = ms(w);
    if (!QCoro::waitFor(awaited(s.lastSave()))) return 1;
    std::printf("%.3f %.3f\n", ms(w), ui);
    return 0;
}

// The longest the event loop waited between two turns of a timer that fires at every turn, from the
// load's end until the index by party knows the lists whole, and from then on; when it was done; then
// the time of one account read.
int longestStall(const QString& folder) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    QCoro::waitFor(s.load());
    QElapsedTimer since, gap;
    since.start();
    gap.start();
    qint64 during = 0, at = 0, after = 0, builtAt = -1;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 g = gap.nsecsElapsed();
        if (builtAt < 0) {
            if (g > during) during = g, at = since.nsecsElapsed();
            if (inside(s)._indexPartiesStep(0)) builtAt = since.nsecsElapsed();
        } else {
            after = std::max(after, g);
        }
        if (since.elapsed() >= kWatchMs) QCoreApplication::quit();
        gap.start();
    });
    probe.start();
    QCoreApplication::exec();
    QElapsedTimer read;
    read.start();
    const double balance = s.computedBalance(*s.customers[inside(s).customers.size() / 3]);
    std::printf("%.3f %.3f %.3f %.3f %.3f %.0f\n", ms(during), ms(at), ms(builtAt), ms(after), ms(read),
                balance);
    return 0;
}

// Runs this program with the arguments `times` times; each run's first line, split into numbers.
std::vector<std::vector<double>> runs(const QStringList& args, int times) {
    std::vector<std::vector<double>> out;
    for (int i = 0; i < times; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(-1) || child.exitCode() != 0) return {};
        std::vector<double> values;
        for (const QByteArray& v : child.readAllStandardOutput().trimmed().split(' '))
            values.push_back(v.toDouble());
        out.push_back(values);
    }
    return out;
}

// The shop of `n` invoices stored in the folder; with `scale`, the scale figure printed of it.
void writeShop(const QString& folder, int n, bool scale) {
    FakeClock clock;
    FilePreferences prefs(folder);
    AppStore s(prefs, clock);
    bench::openShop(s);
    bench::fillShop(s, 2000, n);
    QCoro::waitFor(inside(s)._save());
    prefs.flush();
    if (scale) bench::measureScale(s);
}

bool runOne(int n) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    std::printf("%d invoices\n", n);
    writeShop(folder, n, true);
    constexpr int kRuns = 3;
    const auto sales = runs({QStringLiteral("sale"), folder}, kRuns);
    const auto stalls = runs({QStringLiteral("stall"), folder}, kRuns);
    if (sales.size() != kRuns || stalls.size() != kRuns) return false;
    bench::Figures durable, ui, stall, at, built, after, read;
    for (const auto& r : sales) durable.add(r.at(0)), ui.add(r.at(1));
    for (const auto& r : stalls)
        stall.add(r.at(0)), at.add(r.at(1)), built.add(r.at(2)), after.add(r.at(3)), read.add(r.at(4));
    durable.print("  first sale after a load until durable", 0);
    ui.print("  first sale after a load on the UI thread", 0);
    stall.print("  longest UI-thread stall while the party index is built", 0);
    at.print("    that stall's end, after the load", 0);
    built.print("    the index built whole, after the load", 0);
    after.print("  longest UI-thread stall after, until 3 s", 0);
    read.print("  an account read once it is built", 0);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "sale" && argc > 2) return firstSale(argv[2]);
    if (mode == "stall" && argc > 2) return longestStall(argv[2]);
    if (mode == "write" && argc > 3) return writeShop(argv[3], std::atoi(argv[2]), false), 0;
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            if (!runOne(std::atoi(argv[i]))) return 1;
        return 0;
    }
    for (int n : {100000, 300000})
        if (!runOne(n)) return 1;
    return 0;
}
