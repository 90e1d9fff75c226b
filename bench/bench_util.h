#pragma once

// What the benchmark programs share: reading the timers, waiting for a save, and a shop's customers.

#include <QCoroFuture>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QFuture>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "data/app_store.h"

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
        s.customers.push_back(p);
    }
}

// Timings of one kind, printed as their median and maximum.
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what, double target) {
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        std::printf("%-44s median %7.2f ms  max %7.2f ms  (target %.0f ms)\n", what, median, values.back(),
                    target);
    }
};

}  // namespace zv::bench
