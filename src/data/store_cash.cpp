// Cash box and sales figures: the cash box's queries and its one manual move, and the sales figures
// of the dashboard, the reports and the financial position. No query changes or caches anything.
//
// Days are calendar days. The shop's clock has daylight saving, so a day is not always 24 hours
// long: "n days ago" and "the same day" are decided on calendar dates, from local midnights.

#include <QHash>
#include <algorithm>

#include "data/app_store.h"
#include "data/store_texts.h"

namespace zv {

namespace {
const QString kExpense = QStringLiteral("expense");
const QString kNoCategory = QStringLiteral("بدون تصنيف");
}  // namespace

DateTime AppStore::_dayStart(const QDate& day) {
    return DateTime(day, 0).startOfDay();
}

DateTime AppStore::todayStart() const {
    return clock_.now().startOfDay();
}

bool AppStore::_between(const DateTime& date, const std::optional<DateTime>& start,
                        const std::optional<DateTime>& end) {
    if (start && date < *start) return false;
    return !end || date < *end;
}

RecordList<Invoice> AppStore::invoicesOf(const QString& type, const std::optional<DateTime>& start,
                                         const std::optional<DateTime>& to) const {
    RecordList<Invoice> out;
    for (const auto& inv : invoices)
        if (inv->type == type && _between(inv->date, start, to)) out.push_back(inv);
    return out;
}

double AppStore::cashBalance() const {
    double sum = 0;
    for (const auto& m : cash) sum += m->amount;
    return sum;
}

double AppStore::cashIn(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    double sum = 0;
    for (const auto& m : cash)
        if (m->amount > 0 && _between(m->date, start, end)) sum += m->amount;
    return sum;
}

double AppStore::cashOut(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    double sum = 0;
    for (const auto& m : cash)
        if (m->amount < 0 && _between(m->date, start, end)) sum -= m->amount;
    return sum;
}

std::shared_ptr<CashMove> AppStore::_postCash(const DateTime& date, const QString& kind, const QString& note,
                                              double amount, const std::optional<QString>& partyId) {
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

void AppStore::addCash(const QString& kind, const QString& note, double amount) {
    _postCash(clock_.now(), kind, note, amount, std::nullopt);
    _commit();
}

double AppStore::expensesFrom(const std::optional<DateTime>& start) const {
    double sum = 0;
    for (const auto& m : cash)
        if (m->kind == kExpense && _between(m->date, start, std::nullopt)) sum -= m->amount;
    return sum;
}

double AppStore::salesTotal(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    double sum = 0;
    for (const auto& inv : invoicesOf(kSale, start, end)) sum += inv->total();
    return sum;
}

double AppStore::cogsTotal(const std::optional<DateTime>& start, const std::optional<DateTime>& end) const {
    double sum = 0;
    for (const auto& inv : invoicesOf(kSale, start, end)) sum += inv->cogs();
    return sum;
}

std::vector<double> AppStore::dailySales(int days) const {
    std::vector<double> byDay(std::size_t(std::max(days, 0)), 0.0);
    if (days <= 0) return byDay;
    const QDate first = clock_.now().date().addDays(-(days - 1));
    const DateTime windowStart = _dayStart(first);
    for (const auto& inv : invoices) {
        if (inv->type != kSale || inv->date < windowStart) continue;
        const qint64 slot = first.daysTo(inv->date.date());
        if (slot >= 0 && slot < days) byDay[std::size_t(slot)] += inv->total();
    }
    return byDay;
}

std::vector<SoldItem> AppStore::topProducts(const std::optional<DateTime>& start) const {
    std::vector<SoldItem> items;
    QHash<QString, std::size_t> at;
    for (const auto& inv : invoicesOf(kSale, start)) {
        for (const Line& l : inv->lines) {
            auto it = at.constFind(l.name);
            if (it == at.constEnd()) {
                it = at.insert(l.name, items.size());
                items.push_back(SoldItem{l.name, 0, 0});
            }
            SoldItem& item = items[*it];
            item.qty += l.qty;
            item.value += l.qty * l.price;
        }
    }
    // Stable, so that equal values keep the order in which they were first sold.
    std::stable_sort(items.begin(), items.end(),
                     [](const SoldItem& a, const SoldItem& b) { return a.value > b.value; });
    if (items.size() > 5) items.resize(5);
    return items;
}

std::vector<std::pair<QString, double>> AppStore::salesByCategory(
    const std::optional<DateTime>& start) const {
    // Each product's category name, looked up once rather than once per line. The first product
    // and the first category of an id win, as a lookup by id would find them.
    QHash<QString, QString> categoryOf;
    QHash<QString, QString> categoryNames;
    for (const auto& c : categories)
        if (!categoryNames.contains(c->id)) categoryNames.insert(c->id, c->name);
    for (const auto& p : products) {
        if (categoryOf.contains(p->id)) continue;
        const auto c = categoryNames.constFind(p->categoryId);
        categoryOf.insert(p->id, c == categoryNames.constEnd() ? kNoCategory : *c);
    }
    std::vector<std::pair<QString, double>> byName;
    QHash<QString, std::size_t> at;
    for (const auto& inv : invoicesOf(kSale, start)) {
        for (const Line& l : inv->lines) {
            const QString name = categoryOf.value(l.productId, kNoCategory);
            auto it = at.constFind(name);
            if (it == at.constEnd()) {
                it = at.insert(name, byName.size());
                byName.emplace_back(name, 0.0);
            }
            byName[*it].second += l.qty * l.price;
        }
    }
    return byName;
}

}  // namespace zv
