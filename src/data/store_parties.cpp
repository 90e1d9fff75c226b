/*
 * Keeps the accounts of customers and suppliers: what each owes or is owed, which invoices their
 * settlements cover, and the statement that shows it. Operations that change a party alter the
 * record first, then call _allocate to spread its settlements afresh, and commit both under one
 * Changes. A party's records come from two indexes, partyInvoices_ and partyCash_, which are built
 * in short slices on the event loop and can be read before they are complete. The debt exists
 * twice: balance is a running figure, while computedBalance derives it from the records, and
 * fixBalance brings the first into line with the second.
 */
#include <QElapsedTimer>
#include <QHash>
#include <QTimer>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "data/money.h"
#include "data/store_engine.h"

namespace zv {

namespace {

QString two(double v) {
    return QString::number(v, 'f', 2);
}

// Amounts are compared with the cent after rounding away the binary noise, so that 100.01 - 100
// (0.01000000000000512) counts as one cent, as it does for the person reading the statement.
double cents(double v) {
    return round4(v);
}

// A party's own invoices and settlements, oldest first (ties keep the order they were made in).
struct Account {
    // Borrowed from the shared pointers in the store's lists, so an Account is for use within one
    // call and must not be kept.
    std::vector<Invoice*> invoices;
    std::vector<CashMove*> settlements;
};

void sortOldestFirst(Account& a) {
    std::stable_sort(a.invoices.begin(), a.invoices.end(),
                     [](const Invoice* x, const Invoice* y) { return x->date < y->date; });
    std::stable_sort(a.settlements.begin(), a.settlements.end(),
                     [](const CashMove* x, const CashMove* y) { return x->date < y->date; });
}

// Stricter than ==: 0.0 and -0.0 count as different, and a NaN equals an identical NaN instead of
// being rewritten on each pass.
bool sameBits(double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
}

bool sameAllocations(const std::vector<std::pair<QString, double>>& x,
                     const std::vector<std::pair<QString, double>>& y) {
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& a, const auto& b) {
        return a.first == b.first && sameBits(a.second, b.second);
    });
}

// First in, first out: the opening debt and the open invoices, oldest first, are paid by an
// opening advance and the settlements, oldest first. Only values that come out different are
// written (and named in `changes`), so that an unchanged record stays unchanged for the save.
void allocate(const Party& party, Account& a, Changes* changes) {
    // Say the opening debt is 50, two invoices have 100 and 80 open, and receipts of 120 and 200
    // follow. The first receipt pays the 50 and 70 of the first invoice; the second pays the
    // remaining 30, then 80, and keeps 90 as an advance. The invoices end with settled at 100 and
    // 80.
    sortOldestFirst(a);
    struct Debt {
        std::size_t invoice;  // kNoInvoice for the opening balance
        double size;
    };
    constexpr std::size_t kNoInvoice = std::size_t(-1);
    // Runs parallel to a.invoices, as do the indices held in Debt, so the sort has to come first.
    // Starting from zero also clears an invoice that no longer receives anything.
    std::vector<double> settled(a.invoices.size(), 0.0);
    std::vector<Debt> debts;
    debts.reserve(a.invoices.size() + 1);
    if (party.opening > kAllocEps) debts.push_back({kNoInvoice, party.opening});
    for (std::size_t i = 0; i < a.invoices.size(); ++i) {
        const Invoice* inv = a.invoices[i];
        // The old settled value is left out on purpose, because it is being worked out anew.
        const double open = inv->total() - inv->paid;
        if (open > kAllocEps) debts.push_back({i, open});
    }

    struct Credit {
        CashMove* move;  // none for an opening advance
        double size;
    };
    std::vector<Credit> credits;
    credits.reserve(a.settlements.size() + 1);
    // An opening advance is used before any settlement. It fills settled like the others, but has
    // no cash move to record its allocations on.
    if (party.opening < -kAllocEps) credits.push_back({nullptr, -party.opening});
    // Payments to suppliers are stored as negative amounts, so the size is taken without its sign.
    for (CashMove* m : a.settlements) credits.push_back({m, std::fabs(m->amount)});

    // The position in the debts carries over from one credit to the next, so a debt half paid by
    // one settlement is continued by the following one.
    std::size_t d = 0;
    double open = debts.empty() ? 0 : debts[0].size;
    std::vector<std::pair<QString, double>> allocations;
    for (const Credit& c : credits) {
        allocations.clear();
        double rest = c.size;
        while (rest > kAllocEps && d < debts.size()) {
            const double take = std::min(rest, open);
            const std::size_t i = debts[d].invoice;
            if (i != kNoInvoice) settled[i] += take;
            if (c.move) {
                const Invoice* inv = i != kNoInvoice ? a.invoices[i] : nullptr;
                allocations.emplace_back(inv ? inv->typeLabel() + u' ' + QString::number(inv->number)
                                             : QStringLiteral("الرصيد الافتتاحي"),
                                         take);
            }
            rest -= take;
            open -= take;
            // A remainder within the tolerance counts as paid, so rounding noise does not take a
            // sliver of the next credit. Each round therefore either closes a debt or uses up the
            // credit, and the loop ends.
            if (open <= kAllocEps) {
                ++d;
                open = d < debts.size() ? debts[d].size : 0;
            }
        }
        if (rest > kAllocEps && c.move) allocations.emplace_back(QStringLiteral("رصيد مقدم (سلفة)"), rest);
        if (c.move && !sameAllocations(c.move->allocations, allocations)) {
            c.move->allocations = allocations;
            if (changes) changes->add(*c.move);
        }
    }
    for (std::size_t i = 0; i < a.invoices.size(); ++i) {
        if (sameBits(a.invoices[i]->settled, settled[i])) continue;
        a.invoices[i]->settled = settled[i];
        if (changes) changes->add(*a.invoices[i]);
    }
}

}  // namespace

QString StoreEngine::_invoiceType(const Party& p) {
    return p.supplier ? QStringLiteral("purchase") : QStringLiteral("sale");
}
QString StoreEngine::_settleKind(const Party& p) {
    return p.supplier ? QStringLiteral("payment") : QStringLiteral("receipt");
}

namespace {
int accountKind(const Party& p) {
    return p.supplier ? 1 : 0;
}
}  // namespace

namespace {
// A slice of the index's building: about this long, checked every so many records.
constexpr qint64 kPartySliceNs = 3'000'000;
constexpr std::size_t kPartyStepRecords = 512;
// Until the index knows a list whole, an account is read by a walk over the records it has yet to take
// in; past this many such reads (a screen of every party's balance, say) it is finished at once.
constexpr int kPartyWalksAtMost = 8;

// The party's records of the kind in the list, from its index brought up to date; `later` asks for the
// rest of the index to be built when it does not know the list whole yet.
template <class Index, class NamedSince, class Later>
auto accountOf(Index& index, const typename Index::List& list, quint64 generation,
               const NamedSince& namedSince, int& walks, const Later& later, const QString& partyId,
               int kind) {
    // Reads one to eight on an unfinished index pass a budget of 0 and walk the rest; the ninth
    // passes the whole list's size and finishes the index. The count starts again once the index
    // is complete.
    if (index.step(list, generation, namedSince, walks < kPartyWalksAtMost ? 0 : list.size())) {
        walks = 0;
    } else {
        ++walks;
        later();
    }
    return index.of(list, partyId, kind);
}
}  // namespace

// Both steps run before the results are combined; calling them inside the && would leave the cash
// index waiting until the invoices were done.
bool StoreEngine::_indexPartiesStep(std::size_t most) const {
    const bool invoicesKnown = partyInvoices_.step(
        invoices, commits_, [this](quint64 g) { return _namedSince<Invoice>(g); }, most);
    const bool cashKnown = partyCash_.step(
        cash, commits_, [this](quint64 g) { return _namedSince<CashMove>(g); }, most);
    return invoicesKnown && cashKnown;
}

// The flag keeps at most one slice waiting, however many reads ask for it. With owner_ as the
// timer's context, the callback is dropped if the owner is destroyed first.
void StoreEngine::_indexParties() const {
    if (partySliceQueued_) return;
    partySliceQueued_ = true;
    QTimer::singleShot(0, &owner_, [this] { _indexPartiesSlice(); });
}

void StoreEngine::_indexPartiesSlice() const {
    // Cleared before the work, or the call to _indexParties below would take this slice for one
    // still waiting and queue nothing.
    partySliceQueued_ = false;
    QElapsedTimer slice;
    slice.start();
    // The clock is read between steps, so each slice makes some progress even on a slow machine
    // and may overrun by one step.
    while (!_indexPartiesStep(kPartyStepRecords))
        if (slice.nsecsElapsed() >= kPartySliceNs) return _indexParties();
    invoiceWalks_ = cashWalks_ = 0;
}

// Gives the records in the order they were made, the reverse of the list. The stable sort in
// allocate relies on that for equal dates, and ledger and computedBalance walk the result
// backwards.
std::vector<Invoice*> StoreEngine::_accountInvoices(const Party& party) const {
    return accountOf(
        partyInvoices_, invoices, commits_, [this](quint64 since) { return _namedSince<Invoice>(since); },
        invoiceWalks_, [this] { _indexParties(); }, party.id, accountKind(party));
}

std::vector<CashMove*> StoreEngine::_accountSettlements(const Party& party) const {
    return accountOf(
        partyCash_, cash, commits_, [this](quint64 since) { return _namedSince<CashMove>(since); },
        cashWalks_, [this] { _indexParties(); }, party.id, accountKind(party));
}

void StoreEngine::_allocate(const Party& party, Changes* changes) {
    Account a{_accountInvoices(party), _accountSettlements(party)};
    allocate(party, a, changes);
}

// Passes no Changes to allocate, so corrected records are written but not named, and nothing is
// committed here.
void StoreEngine::_allocateAll() {
    // One pass over the invoices and the cash box, grouped by party, so the whole allocation is
    // linear in their number however many parties there are.
    QHash<QString, Account> byCustomer, bySupplier;
    // Walked backwards because the lists are newest first: the stable sort then keeps records of
    // equal date in the order they were made.
    for (auto it = invoices.rbegin(); it != invoices.rend(); ++it) {
        Invoice* inv = it->get();
        if (!inv->partyId) continue;
        if (inv->type == u"sale")
            byCustomer[*inv->partyId].invoices.push_back(inv);
        else if (inv->type == u"purchase")
            bySupplier[*inv->partyId].invoices.push_back(inv);
    }
    for (auto it = cash.rbegin(); it != cash.rend(); ++it) {
        CashMove* m = it->get();
        if (!m->partyId) continue;
        // The kind matters as well as the party: a late fee also carries the customer's id, but it
        // pays off no invoice and must stay out.
        if (m->kind == u"receipt")
            byCustomer[*m->partyId].settlements.push_back(m);
        else if (m->kind == u"payment")
            bySupplier[*m->partyId].settlements.push_back(m);
    }
    // A party without records gets an empty account from operator[], which allocate handles as
    // having nothing to spread.
    for (const auto& c : customers) allocate(*c, byCustomer[c->id], nullptr);
    for (const auto& s : suppliers) allocate(*s, bySupplier[s->id], nullptr);
}

std::shared_ptr<Party> StoreEngine::partyById(const std::optional<QString>& id) const {
    if (!id) return nullptr;
    for (const auto& c : customers)
        if (c->id == *id) return c;
    for (const auto& s : suppliers)
        if (s->id == *id) return s;
    return nullptr;
}

void StoreEngine::upsertParty(const std::shared_ptr<Party>& party) {
    auto& list = party->supplier ? suppliers : customers;
    // Looks for the same object, not the same id, so an edit must pass the record that is already
    // in the list.
    if (std::find(list.begin(), list.end(), party) == list.end()) list.insert(list.begin(), party);
    Changes changes;
    changes.add(party);
    _allocate(*party, &changes);
    _commit(changes);
}

void StoreEngine::setOpening(const Party& given, double opening) {
    Party& party = _own(given);
    // Moves the balance by the difference, so it has to read the old opening before that is
    // overwritten. A balance of 300 whose opening goes from 100 to 150 becomes 350.
    party.balance += opening - party.opening;
    party.opening = opening;
    Changes changes;
    changes.add(party);
    _allocate(party, &changes);
    _commit(changes);
}

std::shared_ptr<CashMove> StoreEngine::settle(const Party& given, double amount, std::optional<DateTime> date,
                                              std::optional<QString> note) {
    Party& party = _own(given);
    Changes changes;
    return _settle(party, amount, date, std::move(note), changes);
}

// Commits by itself, including what the caller has already put in changes, as payInstallments does
// with its plan. The caller must not still have related changes to make afterwards.
std::shared_ptr<CashMove> StoreEngine::_settle(Party& party, double amount, std::optional<DateTime> date,
                                               std::optional<QString> note, Changes& changes) {
    // The balance falls on both sides, but the cash runs opposite ways: paying 200 to a supplier
    // owed 500 leaves 300 and a move of -200, while a customer's receipt is a positive move.
    party.balance -= amount;
    auto m = std::make_shared<CashMove>();
    m->id = newId();
    m->date = date ? *date : clock().now();
    if (party.supplier) {
        m->kind = QStringLiteral("payment");
        m->amount = -amount;
        m->note = note ? *note : QStringLiteral("سداد للمورد ") + party.name;
    } else {
        m->kind = QStringLiteral("receipt");
        m->amount = amount;
        m->note = note ? *note : QStringLiteral("سند قبض من ") + party.name;
    }
    m->partyId = party.id;
    // Has to precede _allocate, which finds the new move through the cash list.
    cash.insert(cash.begin(), m);
    changes.add(party);
    _allocate(party, &changes);
    _commit(changes);
    return m;
}

// The entries' signed amounts add up to computedBalance, apart from an opening balance too small
// to be shown.
std::vector<LedgerEntry> StoreEngine::ledger(const Party& party) const {
    std::vector<LedgerEntry> out;
    const std::vector<Invoice*> own = _accountInvoices(party);
    const std::vector<CashMove*> settlements = _accountSettlements(party);
    // Newest first, as the lists hold them, before the sort by date.
    for (auto it = own.rbegin(); it != own.rend(); ++it) {
        const Invoice* inv = *it;
        const double total = inv->total();
        QStringList parts{QStringLiteral("الإجمالي ") + two(total),
                          QStringLiteral("المدفوع ") + two(inv->paid)};
        if (cents(inv->settled) > kMoneyEps) parts << QStringLiteral("سُدد لاحقاً ") + two(inv->settled);
        // Used only for the text. With a total of 1000, 300 paid and 200 settled later, the line
        // says 500 is left, but its amount is 700, because the 200 has an entry of its own.
        const double left = total - inv->paid - inv->settled;
        parts << (cents(left) > kMoneyEps ? QStringLiteral("المتبقي ") + two(left)
                                          : QStringLiteral("مسددة بالكامل"));
        out.push_back({inv->date, inv->typeLabel() + QStringLiteral(" رقم ") + QString::number(inv->number),
                       parts.join(QStringLiteral(" — ")), total - inv->paid});
    }
    for (auto it = settlements.rbegin(); it != settlements.rend(); ++it) {
        const CashMove* m = *it;
        QString detail = m->note;
        // Once a settlement has been spread, the statement shows where it went in place of its
        // note.
        if (!m->allocations.empty()) {
            QStringList where;
            for (const auto& [label, amount] : m->allocations)
                where << label + QStringLiteral(" (") + two(amount) + u')';
            detail = QStringLiteral("اتوزّع على: ") + where.join(QStringLiteral("، "));
        }
        out.push_back({m->date, m->kindLabel(), detail, -std::fabs(m->amount)});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date > b.date; });
    if (cents(std::fabs(party.opening)) > kMoneyEps) {
        // The list is sorted newest first, so back() is the oldest entry, and a minute before it
        // keeps the opening in last place. Without entries the opening is dated now.
        const DateTime at = out.empty() ? clock().now() : out.back().date.addSecs(-60);
        out.push_back({at, QStringLiteral("الرصيد الافتتاحي"),
                       party.opening > 0 ? QStringLiteral("مستحق من قبل بداية التعامل")
                                         : QStringLiteral("رصيد مقدم من قبل بداية التعامل"),
                       party.opening});
    }
    return out;
}

// Reads neither the running balance nor the invoices' settled amounts, which makes it an
// independent check on the former.
double StoreEngine::computedBalance(const Party& party) const {
    double b = party.opening;
    // In list order (newest first), so that the sum comes out to the same bits as ever.
    const std::vector<Invoice*> own = _accountInvoices(party);
    for (auto it = own.rbegin(); it != own.rend(); ++it) b += (*it)->total() - (*it)->paid;
    const std::vector<CashMove*> settlements = _accountSettlements(party);
    for (auto it = settlements.rbegin(); it != settlements.rend(); ++it) b -= std::fabs((*it)->amount);
    return b;
}

bool StoreEngine::isBalanceMatched(const Party& party) const {
    return cents(std::fabs(party.balance - computedBalance(party))) < kMoneyEps;
}

void StoreEngine::fixBalance(const Party& given) {
    Party& party = _own(given);
    party.balance = computedBalance(party);
    Changes changes;
    changes.add(party);
    _allocate(party, &changes);
    _commit(changes);
}

namespace {
// Debts and credits are summed apart and never offset each other: customers at 300 and -100 give a
// debt of 300 and a credit of 100, which the callers turn positive.
double sumWhere(const RecordList<Party>& list, bool positive) {
    double s = 0;
    for (const auto& p : list)
        if (positive ? p->balance > 0 : p->balance < 0) s += p->balance;
    return s;
}
}  // namespace

double StoreEngine::customersDebt() const {
    return sumWhere(customers, true);
}
double StoreEngine::suppliersDebt() const {
    return sumWhere(suppliers, true);
}
double StoreEngine::customersCredit() const {
    return -sumWhere(customers, false);
}
double StoreEngine::suppliersAdvance() const {
    return -sumWhere(suppliers, false);
}

// Both calls below commit for themselves; the transaction around them makes the party and its
// opening one change.
void StoreEngine::saveParty(const std::shared_ptr<Party>& party, double opening) {
    StoreTransaction txn(*this);
    upsertParty(party);
    // Zero leaves the opening as it stands; clearing one takes a direct call to setOpening.
    if (opening != 0) setOpening(txn.edit(party), opening);
    txn.commit();
}

std::shared_ptr<Party> StoreEngine::saveParty(const std::shared_ptr<const Party>& given, const Party& values,
                                              double opening) {
    const std::shared_ptr<Party> party = _own(given);
    StoreTransaction txn(*this);
    // Work continues on the record that put returns, which is also the one the caller gets back.
    // The saveParty called next opens its own transaction inside this one.
    std::shared_ptr<Party> target = txn.put(party, values);
    saveParty(target, opening);
    txn.commit();
    return target;
}

}  // namespace zv
