#include "data/sales_digest.h"

#include "data/app_store.h"
#include "data/store_texts.h"

namespace zv {

namespace {

void addSold(QHash<QString, SoldSum>& into, const QString& key, double qty, double value, const ListKey& at) {
    auto it = into.find(key);
    if (it == into.end()) {
        into.insert(key, SoldSum{qty, value, at});
        return;
    }
    it->qty += qty;
    it->value += value;
    if (it->first < at) it->first = at;
}

void merge(QHash<QString, SoldSum>& into, const QHash<QString, SoldSum>& from) {
    for (auto it = from.cbegin(); it != from.cend(); ++it)
        addSold(into, it.key(), it->qty, it->value, it->first);
}

void addSums(SalesSums& into, const SalesSums& s) {
    into.sales += s.sales;
    into.cogs += s.cogs;
    into.purchases += s.purchases;
    into.saleCount += s.saleCount;
}

SalesSums sumsOf(const Invoice& inv) {
    SalesSums s;
    if (inv.type == kSale) {
        s.sales = inv.total();
        s.cogs = inv.cogs();
        s.saleCount = 1;
    } else if (inv.type == kPurchase) {
        s.purchases = inv.total();
    }
    return s;
}

void addLines(const Invoice& inv, qint64 key, QHash<QString, SoldSum>* byProduct,
              QHash<QString, SoldSum>* byName) {
    if (inv.type != kSale) return;
    for (std::size_t i = 0; i < inv.lines.size(); ++i) {
        const Line& l = inv.lines[i];
        const ListKey at{key, -int(i)};
        if (byProduct) addSold(*byProduct, l.productId, l.qty, l.qty * l.price, at);
        if (byName) addSold(*byName, l.name, l.qty, l.qty * l.price, at);
    }
}

}  // namespace

void SalesDigest::sync(const RecordList<Invoice>& invoices) {
    const std::size_t n = invoices.size();
    // Still the list it knows, with the new invoices in front of it?
    const bool extends =
        known_ > 0 && n >= known_ && invoices[n - known_] == newest_ && invoices.back() == oldest_;
    if (!extends) *this = SalesDigest();
    // Oldest of the new ones first, so that later invoices get larger keys.
    for (std::size_t i = n - known_; i-- > 0;) add(invoices[i], nextKey_++);
    known_ = n;
    newest_ = n ? invoices.front() : nullptr;
    oldest_ = n ? invoices.back() : nullptr;
}

void SalesDigest::add(const std::shared_ptr<Invoice>& inv, qint64 key) {
    Day& day = days_[inv->date.date().toJulianDay()];
    const SalesSums s = sumsOf(*inv);
    addSums(day.sums, s);
    addSums(all_.sums, s);
    addLines(*inv, key, &day.byProduct, &day.byName);
    addLines(*inv, key, &all_.byProduct, &all_.byName);
    day.invoices.emplace_back(inv, key);
}

template <class Fn>
void SalesDigest::forDays(const std::optional<DateTime>& start, const std::optional<DateTime>& end,
                          Fn fn) const {
    auto it = start ? days_.lower_bound(start->date().toJulianDay()) : days_.begin();
    for (; it != days_.end(); ++it) {
        const QDate date = QDate::fromJulianDay(it->first);
        if (end && date > end->date()) break;
        const bool whole = (!start || *start <= AppStore::_dayStart(date)) &&
                           (!end || AppStore::_dayStart(date.addDays(1)) <= *end);
        fn(it->second, whole);
    }
}

SalesSums SalesDigest::sums(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    if (!start && !end) return all_.sums;
    SalesSums out;
    forDays(start, end, [&](const Day& day, bool whole) {
        if (whole) return addSums(out, day.sums);
        for (const auto& [inv, key] : day.invoices)
            if (AppStore::_between(inv->date, start, end)) addSums(out, sumsOf(*inv));
    });
    return out;
}

QHash<QString, SoldSum> SalesDigest::sold(const std::optional<DateTime>& start, bool byName) const {
    if (!start) return byName ? all_.byName : all_.byProduct;
    QHash<QString, SoldSum> out;
    forDays(start, std::nullopt, [&](const Day& day, bool whole) {
        if (whole) return merge(out, byName ? day.byName : day.byProduct);
        for (const auto& [inv, key] : day.invoices)
            if (AppStore::_between(inv->date, start, std::nullopt))
                addLines(*inv, key, byName ? nullptr : &out, byName ? &out : nullptr);
    });
    return out;
}

QHash<QString, SoldSum> SalesDigest::byProduct(const std::optional<DateTime>& start) const {
    return sold(start, false);
}

QHash<QString, SoldSum> SalesDigest::byName(const std::optional<DateTime>& start) const {
    return sold(start, true);
}

double SalesDigest::salesOn(const QDate& day, const std::optional<DateTime>& notBefore) const {
    const auto it = days_.find(day.toJulianDay());
    if (it == days_.end()) return 0;
    if (!notBefore || !(DateTime(day, 0) < *notBefore)) return it->second.sums.sales;
    double sum = 0;
    for (const auto& [inv, key] : it->second.invoices)
        if (!(inv->date < *notBefore)) sum += sumsOf(*inv).sales;
    return sum;
}

}  // namespace zv
