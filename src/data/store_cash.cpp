// Cash box and sales figures: the cash box's queries and its one manual move, and the sales figures
// of the dashboard, the reports and the financial position. No query changes anything; the sales
// figures come from the digest of the invoices by day (sales_digest.h).
//
// Days are calendar days. The shop's clock has daylight saving, so a day is not always 24 hours
// long: "n days ago" and "the same day" are decided on calendar dates, from local midnights.

#include <QHash>
#include <algorithm>

#include "data/store_engine.h"
#include "data/store_texts.h"

namespace zv {

namespace {
const QString kExpense = QStringLiteral("expense");
const QString kNoCategory = QStringLiteral("بدون تصنيف");
}  // namespace

DateTime StoreEngine::_dayStart(const QDate& day) {
    return DateTime(day, 0).startOfDay();
}

DateTime StoreEngine::todayStart() const {
    return clock_.now().startOfDay();
}

bool StoreEngine::_between(const DateTime& date, const std::optional<DateTime>& start,
                           const std::optional<DateTime>& end) {
    if (start && date < *start) return false;
    return !end || date < *end;
}

RecordList<Invoice> StoreEngine::invoicesOf(const QString& type, const std::optional<DateTime>& start,
                                            const std::optional<DateTime>& to) const {
    RecordList<Invoice> out;
    for (const auto& inv : invoices)
        if (inv->type == type && _between(inv->date, start, to)) out.push_back(inv);
    return out;
}

double StoreEngine::cashBalance() const {
    return cashSum_.value(
        cash, commits_, [this](quint64 since) { return _namedSince<CashMove>(since); }, 1,
        [](const CashMove& m, double* out) { out[0] = m.amount; });
}

StoreEngine::CashFlow StoreEngine::cashFlow(const std::optional<DateTime>& start,
                                            const std::optional<DateTime>& end) const {
    CashFlow flow;
    for (const auto& m : cash) {
        if (m->amount > 0) {
            if (_between(m->date, start, end)) flow.in += m->amount;
        } else if (m->amount < 0) {
            if (_between(m->date, start, end)) flow.out -= m->amount;
        }
    }
    return flow;
}

double StoreEngine::cashIn(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    return cashFlow(start, end).in;
}

double StoreEngine::cashOut(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    return cashFlow(start, end).out;
}

std::shared_ptr<CashMove> StoreEngine::_postCash(const DateTime& date, const QString& kind,
                                                 const QString& note, double amount,
                                                 const std::optional<QString>& partyId) {
    auto move = std::make_shared<CashMove>();
    move->id = newId();
    move->date = date;
    move->amount = amount;
    move->kind = kind;
    move->note = note;
    move->partyId = partyId;
    cash.insert(cash.begin(), move);
    return move;
}

void StoreEngine::addCash(const QString& kind, const QString& note, double amount) {
    _postCash(clock_.now(), kind, note, amount, std::nullopt);
    _commit(Changes{});  // the new move is first in its list
}

double StoreEngine::expensesFrom(const std::optional<DateTime>& start) const {
    double sum = 0;
    for (const auto& m : cash)
        if (m->kind == kExpense && _between(m->date, start, std::nullopt)) sum -= m->amount;
    return sum;
}

const SalesDigest& StoreEngine::_digest() const {
    digest_.sync(invoices, _namedSince<Invoice>(digestAt_));
    digestAt_ = commits_;
    return digest_;
}

SalesSums StoreEngine::salesSums(const std::optional<DateTime>& start,
                                 const std::optional<DateTime>& end) const {
    return _digest().sums(start, end);
}

double StoreEngine::salesTotal(const std::optional<DateTime>& start,
                               const std::optional<DateTime>& end) const {
    return salesSums(start, end).sales;
}

double StoreEngine::cogsTotal(const std::optional<DateTime>& start,
                              const std::optional<DateTime>& end) const {
    return salesSums(start, end).cogs;
}

std::vector<double> StoreEngine::dailySales(int days) const {
    std::vector<double> byDay(std::size_t(std::max(days, 0)), 0.0);
    if (days <= 0) return byDay;
    const QDate first = clock_.now().date().addDays(-(days - 1));
    const DateTime windowStart = _dayStart(first);
    const SalesDigest& digest = _digest();
    for (int i = 0; i < days; ++i)
        byDay[std::size_t(i)] =
            digest.salesOn(first.addDays(i), i == 0 ? std::optional(windowStart) : std::nullopt);
    return byDay;
}

std::vector<SoldItem> StoreEngine::topProducts(const std::optional<DateTime>& start) const {
    const SalesDigest& digest = _digest();
    const std::vector<SoldSum> sold = digest.byName(start);
    std::vector<std::size_t> items;
    for (std::size_t i = 0; i < sold.size(); ++i)
        if (sold[i].sold()) items.push_back(i);
    // Largest value first; equal values in the order in which they were first sold.
    const std::size_t top = std::min<std::size_t>(items.size(), 5);
    std::partial_sort(items.begin(), items.begin() + std::ptrdiff_t(top), items.end(),
                      [&](std::size_t a, std::size_t b) {
                          if (sold[a].value != sold[b].value) return sold[a].value > sold[b].value;
                          return sold[b].first < sold[a].first;
                      });
    std::vector<SoldItem> out;
    for (std::size_t i = 0; i < top; ++i) {
        const SoldSum& s = sold[items[i]];
        out.push_back(SoldItem{digest.names()[items[i]], s.qty, s.value});
    }
    return out;
}

std::vector<std::pair<QString, double>> StoreEngine::salesByCategory(
    const std::optional<DateTime>& start) const {
    const SalesDigest& digest = _digest();
    const std::vector<SoldSum> sold = digest.byProduct(start);
    digestProducts_.sync(products, digest);
    // The first category of an id, as a lookup by id finds it.
    QHash<QString, QString> categoryNames;
    for (const auto& c : categories)
        if (!categoryNames.contains(c->id)) categoryNames.insert(c->id, c->name);
    QHash<QString, std::size_t> at;
    std::vector<std::pair<ListKey, std::pair<QString, double>>> byName;
    auto addTo = [&](std::size_t e, const SoldSum& s) {
        auto& entry = byName[e];
        entry.second.second += s.value;
        if (entry.first < s.first) entry.first = s.first;
    };
    // Into the name's entry; gives the entry.
    auto add = [&](const QString& name, const SoldSum& s) {
        auto it = at.constFind(name);
        if (it == at.constEnd()) {
            at.insert(name, byName.size());
            byName.push_back({s.first, {name, s.value}});
            return byName.size() - 1;
        }
        addTo(*it, s);
        return *it;
    };
    // The products of a category share the buffer of its id: the texts are looked up once for
    // each buffer, and the other products find their entry by where their id lives.
    QHash<std::pair<const QChar*, qsizetype>, std::size_t> atBuffer;
    // Each sold product once, under the category of the first product of its id now.
    for (const auto& [product, n] : digestProducts_.firsts()) {
        const SoldSum& sum = sold[std::size_t(n)];
        if (!sum.sold()) continue;
        const QString& id = products[product]->categoryId;
        const std::pair<const QChar*, qsizetype> where{id.constData(), id.size()};
        const auto known = atBuffer.constFind(where);
        if (known != atBuffer.constEnd()) {
            addTo(*known, sum);
            continue;
        }
        const auto c = categoryNames.constFind(id);
        atBuffer.insert(where, add(c == categoryNames.constEnd() ? kNoCategory : *c, sum));
    }
    for (std::size_t n = 0; n < sold.size(); ++n)
        if (!digestProducts_.hasProduct(int(n)) && sold[n].sold()) add(kNoCategory, sold[n]);
    // In the order in which the names first occur in the invoices, newest first.
    std::sort(byName.begin(), byName.end(), [](const auto& a, const auto& b) { return b.first < a.first; });
    std::vector<std::pair<QString, double>> out;
    out.reserve(byName.size());
    for (auto& [key, entry] : byName) out.push_back(std::move(entry));
    return out;
}

}  // namespace zv
