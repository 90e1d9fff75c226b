/*
 * Keeps per-day and all-time sales figures in step with the invoice list and answers period
 * queries from them. sync is the way in: it hands new invoices to add, changed ones to update, and
 * starts over when the list no longer extends the known one. Both paths file invoices through
 * addTo, which fills a day's sums and sold lines. Queries walk the days with forDays, taking a
 * fully covered day from its stored figures and testing invoices one by one on a partly covered
 * day. They see only what the last sync took in, so sync has to come first.
 */
#include "data/sales_digest.h"

#include <algorithm>

#include "data/fingerprint.h"
#include "data/named_records.h"
#include "data/store_engine.h"
#include "data/store_texts.h"

namespace zv {

namespace {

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

// The larger key stands earlier in the list, so the maximum is the first appearance: {7, 0} beats
// {7, -1}, which beats {5, 0}. The default key has invoice 0 and loses to every real one, as keys
// start at 1.
void addSold(SoldSum& into, double qty, double value, const ListKey& at) {
    into.qty += qty;
    into.value += value;
    if (into.first < at) into.first = at;
}

// What the figures read of an invoice, and nothing else: a payment settled later leaves it alone.
std::uint64_t figuresPrint(const Invoice& inv) {
    // The date belongs in the print because it decides the day an invoice is filed under.
    Fingerprint f;
    f.all(inv.type, inv.discount, inv.date, int(inv.lines.size()));
    for (const Line& l : inv.lines) f.all(l.productId, l.name, l.qty, l.price, l.cost);
    return f.value();
}

}  // namespace

// The assignment clears the counter as well, so it is carried over by hand. Numbers handed out
// earlier mean nothing afterwards; a caller that keeps them can tell by restarts().
void SalesDigest::restart() {
    const quint64 restarts = restarts_ + 1;
    *this = SalesDigest();
    restarts_ = restarts;
}

void SalesDigest::sync(const RecordList<Invoice>& invoices,
                       const std::optional<std::vector<const Invoice*>>& changed) {
    // known_ runs oldest first and the list newest first. With n = 5 and k = 3, positions 0 and 1
    // are new, known_[2] must stand at position 2 and known_[0] at position 4.
    const std::size_t n = invoices.size(), k = known_.size();
    // Still the list it knows, with the new invoices in front of it?
    const bool extends = k == 0 || (n >= k && invoices[n - k].get() == known_.back().invoice &&
                                    invoices.back().get() == known_.front().invoice);
    if (!extends) {
        restart();
    } else if (k > 0 && (!changed || !changed->empty())) {
        // Known invoice j is invoices[n - 1 - j]; those in front of them are new.
        std::vector<std::size_t> moved;
        bool same = true;
        auto check = [&](std::size_t j) {
            if (figuresPrint(*invoices[n - 1 - j]) != known_[j].print) moved.push_back(j);
        };
        // With nothing named, each known invoice is compared by address as well as by print, which
        // also catches a swap between the two ends.
        if (!changed) {
            for (std::size_t j = 0; j < k && same; ++j) {
                if (invoices[n - 1 - j].get() != known_[j].invoice)
                    same = false;
                else
                    check(j);
            }
        } else {
            // check must get only positions from n - k on: those before it are new invoices
            // without an entry in known_.
            forEachNamed(
                invoices, *changed, [&](std::size_t i) { check(n - 1 - i); }, n - k);
            std::sort(moved.begin(), moved.end());
        }
        // A restart empties known_, so the loop below then takes in the whole list.
        if (!same)
            restart();
        else if (!moved.empty())
            update(invoices, moved);
    }
    // Oldest of the new ones first, so that later invoices get larger keys.
    for (std::size_t i = n - known_.size(); i-- > 0;) add(invoices[i], nextKey_++);
}

// Finds the key's number or gives it the next one. keys and all grow together, so a number indexes
// both, and it stays valid until a restart.
int SalesDigest::number(QHash<QString, int>& numbers, std::vector<QString>& keys, std::vector<SoldSum>& all,
                        const QString& key) {
    auto it = numbers.constFind(key);
    if (it != numbers.constEnd()) return *it;
    const int at = int(keys.size());
    numbers.insert(key, at);
    keys.push_back(key);
    all.emplace_back();
    return at;
}

void SalesDigest::count(const LineSold& l) {
    addSold(allByProduct_[std::size_t(l.product)], l.qty, l.value, l.at);
    addSold(allByName_[std::size_t(l.name)], l.qty, l.value, l.at);
}

void SalesDigest::addTo(Day& day, const std::shared_ptr<Invoice>& inv, qint64 key) {
    addSums(day.sums, sumsOf(*inv));
    // begin and end start out equal, so a purchase keeps an empty range and adds no sold lines.
    Entry e{inv, key, day.lines.size(), day.lines.size()};
    if (inv->type == kSale) {
        for (std::size_t i = 0; i < inv->lines.size(); ++i) {
            const Line& l = inv->lines[i];
            day.lines.push_back({number(productNumbers_, productIds_, allByProduct_, l.productId),
                                 number(nameNumbers_, names_, allByName_, l.name), l.qty, l.qty * l.price,
                                 ListKey{key, -int(i)}});
        }
    }
    e.end = day.lines.size();
    const auto at = std::upper_bound(day.invoices.begin(), day.invoices.end(), key,
                                     [](qint64 k, const Entry& x) { return k < x.key; });
    day.invoices.insert(at, std::move(e));
}

void SalesDigest::add(const std::shared_ptr<Invoice>& inv, qint64 key) {
    const qint64 jd = inv->date.date().toJulianDay();
    Day& day = days_[jd];
    const std::size_t from = day.lines.size();
    addTo(day, inv, key);
    addSums(allSums_, sumsOf(*inv));
    // Only the lines just appended are counted; the day's earlier ones are already in the all-time
    // figures.
    for (std::size_t i = from; i < day.lines.size(); ++i) count(day.lines[i]);
    known_.push_back({inv.get(), key, jd, figuresPrint(*inv)});
}

// Refiles each changed invoice under its old key, so its place in the list order survives, then
// rebuilds every day it left or entered. An invoice moved from the 10th to the 12th causes both
// days to be rebuilt.
void SalesDigest::update(const RecordList<Invoice>& invoices, const std::vector<std::size_t>& changed) {
    const std::size_t n = invoices.size();
    std::vector<qint64> touched;
    for (std::size_t j : changed) {
        Known& known = known_[j];
        const std::shared_ptr<Invoice>& inv = invoices[n - 1 - j];
        Day& old = days_[known.day];
        std::erase_if(old.invoices, [&](const Entry& e) { return e.key == known.key; });
        touched.push_back(known.day);
        known.day = inv->date.date().toJulianDay();
        known.print = figuresPrint(*inv);
        touched.push_back(known.day);
        // The empty line range is a placeholder; addTo sets the real one when the day is rebuilt
        // below.
        days_[known.day].invoices.push_back({inv, known.key, 0, 0});
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (qint64 jd : touched) {
        std::vector<Entry> entries = std::move(days_[jd].invoices);
        days_.erase(jd);
        // A day left without invoices stays erased.
        if (entries.empty()) continue;
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return a.key < b.key; });
        Day& day = days_[jd];
        for (const Entry& e : entries) addTo(day, e.invoice, e.key);
    }
    // The all-time figures are summed anew because first is a maximum, which cannot be undone by
    // subtracting the old lines.
    rebuildAll();
}

void SalesDigest::rebuildAll() {
    allSums_ = SalesSums();
    // The arrays are reset but keep their length, so numbers already given stay valid; a key with
    // no lines left is simply not sold().
    std::fill(allByProduct_.begin(), allByProduct_.end(), SoldSum());
    std::fill(allByName_.begin(), allByName_.end(), SoldSum());
    for (const auto& [jd, day] : days_) {
        addSums(allSums_, day.sums);
        for (const LineSold& l : day.lines) count(l);
    }
}

// For a range from the start of the 10th to 15:00 on the 12th, the 10th and 11th come as whole and
// the 12th does not, so fn must test that day's invoices itself.
template <class Fn>
void SalesDigest::forDays(const std::optional<DateTime>& start, const std::optional<DateTime>& end,
                          Fn fn) const {
    auto it = start ? days_.lower_bound(start->date().toJulianDay()) : days_.begin();
    for (; it != days_.end(); ++it) {
        const QDate date = QDate::fromJulianDay(it->first);
        if (end && date > end->date()) break;
        const bool whole = (!start || *start <= StoreEngine::_dayStart(date)) &&
                           (!end || StoreEngine::_dayStart(date.addDays(1)) <= *end);
        fn(it->second, whole);
    }
}

SalesSums SalesDigest::sums(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    if (!start && !end) return allSums_;
    SalesSums out;
    forDays(start, end, [&](const Day& day, bool whole) {
        if (whole) return addSums(out, day.sums);
        for (const Entry& e : day.invoices)
            if (StoreEngine::_between(e.invoice->date, start, end)) addSums(out, sumsOf(*e.invoice));
    });
    return out;
}

std::vector<SoldSum> SalesDigest::sold(const std::optional<DateTime>& start, bool byName) const {
    if (!start) return byName ? allByName_ : allByProduct_;
    // One slot for every number given so far, so the result can be indexed by the same numbers as
    // productIds_ or names_.
    std::vector<SoldSum> out(byName ? names_.size() : productIds_.size());
    auto take = [&](const LineSold& l) {
        addSold(out[std::size_t(byName ? l.name : l.product)], l.qty, l.value, l.at);
    };
    forDays(start, std::nullopt, [&](const Day& day, bool whole) {
        if (whole) {
            for (const LineSold& l : day.lines) take(l);
            return;
        }
        for (const Entry& e : day.invoices)
            if (StoreEngine::_between(e.invoice->date, start, std::nullopt))
                for (std::size_t i = e.begin; i < e.end; ++i) take(day.lines[i]);
    });
    return out;
}

std::vector<SoldSum> SalesDigest::byProduct(const std::optional<DateTime>& start) const {
    return sold(start, false);
}

std::vector<SoldSum> SalesDigest::byName(const std::optional<DateTime>& start) const {
    return sold(start, true);
}

double SalesDigest::salesOn(const QDate& day, const std::optional<DateTime>& notBefore) const {
    const auto it = days_.find(day.toJulianDay());
    if (it == days_.end()) return 0;
    // The stored total serves when the limit is not after the day's start. Otherwise each invoice
    // is tested: with a limit of 14:00, a sale at exactly 14:00 counts and one at 13:59 does not.
    if (!notBefore || !(DateTime(day, 0) < *notBefore)) return it->second.sums.sales;
    double sum = 0;
    for (const Entry& e : it->second.invoices)
        if (!(e.invoice->date < *notBefore)) sum += sumsOf(*e.invoice).sales;
    return sum;
}

}  // namespace zv
