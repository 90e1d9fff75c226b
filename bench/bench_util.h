#pragma once

// What the benchmark programs share: reading the timers, waiting for a save, and a shop's customers.

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QFuture>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "data/app_store.h"
#include "data/store_document.h"
#include "data/store_inside.h"

namespace zv::bench {

inline double ms(qint64 ns) {
    return double(ns) / 1e6;
}

inline double ms(const QElapsedTimer& t) {
    return ms(t.nsecsElapsed());
}

// Lets QCoro::waitFor wait for a save's future.
inline QCoro::Task<bool> awaited(QFuture<bool> f) {
    co_return co_await f;
}

// `count` customers "cu-0", "cu-1", … named "عميل 0", …; every third one, from the first, opens
// with `opening` owed.
inline void addCustomers(AppStore& s, int count, double opening) {
    for (int c = 0; c < count; ++c) {
        auto p = std::make_shared<Party>();
        p->id = QStringLiteral("cu-%1").arg(c);
        p->name = QStringLiteral("عميل %1").arg(c);
        p->opening = c % 3 == 0 ? opening : 0;
        inside(s).customers.push_back(p);
    }
}

// How fast this machine is against the reference counter PC, where Python's json.load of the
// 100,000-invoice document (83 MB) takes 3.05 s: json.load of the bench's own document, timed in
// the same run, against that reference scaled by the document's size. Targets are multiplied by it,
// so a figure compares honestly on a slower or busier machine. 1 when Python cannot be run.
inline double& machineScale() {
    static double scale = 1;
    return scale;
}

// Python's json.load of the file, in milliseconds (best of `rounds`), or -1.
inline double pythonLoadMs(const QString& file, int rounds = 3) {
    QProcess py;
    py.start("python3", {"-c",
                         "import json,sys,time\n"
                         "b=1e9\n"
                         "for _ in range(int(sys.argv[2])):\n"
                         "  t=time.perf_counter(); d=json.load(open(sys.argv[1],encoding='utf-8')); "
                         "b=min(b,time.perf_counter()-t); del d\n"
                         "print(b)\n",
                         file, QString::number(rounds)});
    if (!py.waitForFinished(600000) || py.exitCode() != 0) return -1;
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble() * 1000;
}

// Measures the scale on the store's document as it stands and prints it; later targets use it.
inline double measureScale(const AppStore& s) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("doc.json"));
    qint64 bytes = 0;
    {
        const std::string text = writeDocument(inside(s)).dump();
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) return machineScale();
        f.write(text.data(), qint64(text.size()));
        bytes = qint64(text.size());
    }
    const double py = pythonLoadMs(file);
    if (py <= 0 || bytes <= 0) {
        std::printf("scale: python json.load could not be timed; targets unscaled\n");
        return machineScale() = 1;
    }
    constexpr double kReferenceMs = 3050, kReferenceBytes = 83e6;
    const double reference = kReferenceMs * double(bytes) / kReferenceBytes;
    machineScale() = py / reference;
    std::printf(
        "scale: python json.load of this %.1f MB document %.1f ms here, %.1f ms on the reference "
        "machine: targets x %.2f\n",
        double(bytes) / 1e6, py, reference, machineScale());
    std::fflush(stdout);
    return machineScale();
}

// Timings of one kind, printed as their median and maximum, beside their target when they have one
// (the reference machine's target, and that target scaled to this machine).
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    void print(const char* what, double target) {
        const double m = median();
        const double scaled = target * machineScale();
        if (target > 0)
            std::printf("%-44s median %7.2f ms  max %7.2f ms  (target %.0f ms, here %.1f ms: %s)\n", what, m,
                        values.back(), target, scaled, m <= scaled ? "met" : "MISSED");
        else
            std::printf("%-44s median %7.2f ms  max %7.2f ms\n", what, m, values.back());
    }
};

// The invoice counts every screen benchmark runs at, when none is given on its command line.
inline constexpr int kEverySize[] = {1000, 10000, 100000, 300000};

// Runs this program again for each count, its first argument, one process each so that no size
// starts on the memory of another; the other arguments follow. False when a run failed.
inline bool runEverySize(const QStringList& rest = {}) {
    for (int n : kEverySize) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), QStringList{QString::number(n)} + rest);
        if (!child.waitForFinished(-1) || child.exitCode() != 0) return false;
    }
    return true;
}

// The shop sizes named on the command line, each run in this process (`run` gives false, or nothing,
// for a failed run); with none, every size in a process of its own.
template <class Run>
int forEachSize(int argc, char** argv, Run run) {
    if (argc < 2) return runEverySize() ? 0 : 1;
    for (int i = 1; i < argc; ++i) {
        if constexpr (std::is_same_v<decltype(run(0)), bool>) {
            if (!run(std::atoi(argv[i]))) return 1;
        } else {
            run(std::atoi(argv[i]));
        }
    }
    return 0;
}

// A cash move put at the end of the box (a box built newest first takes its older moves last).
inline void addCash(AppStore& s, const DateTime& date, const QString& kind, double amount) {
    auto m = std::make_shared<CashMove>();
    m->id = QStringLiteral("c-%1").arg(inside(s).cash.size());
    m->date = date;
    m->kind = kind;
    m->amount = amount;
    inside(s).cash.push_back(m);
}

// A new shop, set up and signed in as its manager (PIN 1234), as every screen benchmark starts.
inline void openShop(AppStore& s) {
    QCoro::waitFor(s.load());
    s.finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                  QStringLiteral("phones"));
    s.login(inside(s).cashiers.front(), QStringLiteral("1234"));
}

// A big shop: 20 companies of 10 categories, `products` products with 1,000 in stock, 2,000
// customers and `invoices` sale invoices of three lines, every fourth to a customer, newest first.
inline void fillShop(AppStore& s, int products, int invoices) {
    constexpr int kCompanies = 20;
    constexpr int kCategoriesEach = 10;
    std::vector<QString> categoryIds;
    for (int c = 0; c < kCompanies; ++c) {
        auto co = inside(s).addCompany(QStringLiteral("شركة %1").arg(c));
        auto sec = inside(s).addSection(co->id, QStringLiteral("قسم %1").arg(c));
        for (int k = 0; k < kCategoriesEach; ++k)
            categoryIds.push_back(s.addCategory(sec->id, QStringLiteral("فئة %1-%2").arg(c).arg(k))->id);
    }
    for (int i = 0; i < products; ++i) {
        auto p = std::make_shared<Product>();
        p->id = QStringLiteral("p-%1").arg(i);
        p->name = QStringLiteral("صنف %1").arg(i);
        p->barcode = QStringLiteral("622%1").arg(i, 10, 10, QLatin1Char('0'));
        p->categoryId = categoryIds[std::size_t(i) % categoryIds.size()];
        p->price = 100 + i % 50;
        p->wholesalePrice = 90 + i % 50;
        p->price3 = 80 + i % 50;
        p->cost = 60 + i % 30;
        p->stock = 1000;
        inside(s).products.push_back(p);
    }
    addCustomers(s, 2000, 0);
    const DateTime start(2024, 1, 1, 9);
    inside(s).invoices.reserve(invoices);
    for (int n = 1; n <= invoices; ++n) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(n);
        inv->number = n;
        inv->type = QStringLiteral("sale");
        if (n % 4 == 0) {
            const auto& c = inside(s).customers[std::size_t(n) % inside(s).customers.size()];
            inv->partyId = c->id;
            inv->partyName = c->name;
        }
        for (int l = 0; l < 3; ++l) {
            const auto& p = inside(s).products[std::size_t(n * 7 + l * 131) % products];
            inv->lines.push_back(Line(p->id, p->name, 1 + l, p->price, p->cost));
        }
        inv->paid = inv->total();
        inv->date = start.addSecs(qint64(n) * 300);
        inside(s).invoices.push_back(inv);
    }
    std::reverse(inside(s).invoices.begin(), inside(s).invoices.end());  // newest first
}

}  // namespace zv::bench
