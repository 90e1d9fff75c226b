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

// Timings of one kind, printed as their median and maximum, beside their target when they have one.
struct Figures {
    std::vector<double> values;
    void add(double v) { values.push_back(v); }
    void print(const char* what, double target) {
        std::sort(values.begin(), values.end());
        const double median = values[values.size() / 2];
        if (target > 0)
            std::printf("%-44s median %7.2f ms  max %7.2f ms  (target %.0f ms)\n", what, median,
                        values.back(), target);
        else
            std::printf("%-44s median %7.2f ms  max %7.2f ms\n", what, median, values.back());
    }
};

// A cash move put at the end of the box (a box built newest first takes its older moves last).
inline void addCash(AppStore& s, const DateTime& date, const QString& kind, double amount) {
    auto m = std::make_shared<CashMove>();
    m->id = QStringLiteral("c-%1").arg(s.cash.size());
    m->date = date;
    m->kind = kind;
    m->amount = amount;
    s.cash.push_back(m);
}

// A new shop, set up and signed in as its manager (PIN 1234), as every screen benchmark starts.
inline void openShop(AppStore& s) {
    QCoro::waitFor(s.load());
    s.finishSetup(QStringLiteral("أحمد"), QString(), QStringLiteral("1234"), QStringLiteral("محل"),
                  QStringLiteral("phones"));
    s.login(s.cashiers.front(), QStringLiteral("1234"));
}

// A big shop: 20 companies of 10 categories, `products` products with 1,000 in stock, 2,000
// customers and `invoices` sale invoices of three lines, every fourth to a customer, newest first.
inline void fillShop(AppStore& s, int products, int invoices) {
    constexpr int kCompanies = 20;
    constexpr int kCategoriesEach = 10;
    std::vector<QString> categoryIds;
    for (int c = 0; c < kCompanies; ++c) {
        auto co = s.addCompany(QStringLiteral("شركة %1").arg(c));
        auto sec = s.addSection(co->id, QStringLiteral("قسم %1").arg(c));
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
        s.products.push_back(p);
    }
    addCustomers(s, 2000, 0);
    const DateTime start(2024, 1, 1, 9);
    s.invoices.reserve(invoices);
    for (int n = 1; n <= invoices; ++n) {
        auto inv = std::make_shared<Invoice>();
        inv->id = QStringLiteral("inv-%1").arg(n);
        inv->number = n;
        inv->type = QStringLiteral("sale");
        if (n % 4 == 0) {
            const auto& c = s.customers[std::size_t(n) % s.customers.size()];
            inv->partyId = c->id;
            inv->partyName = c->name;
        }
        for (int l = 0; l < 3; ++l) {
            const auto& p = s.products[std::size_t(n * 7 + l * 131) % products];
            inv->lines.push_back(Line(p->id, p->name, 1 + l, p->price, p->cost));
        }
        inv->paid = inv->total();
        inv->date = start.addSecs(qint64(n) * 300);
        s.invoices.push_back(inv);
    }
    std::reverse(s.invoices.begin(), s.invoices.end());  // newest first
}

}  // namespace zv::bench
