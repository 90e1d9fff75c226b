// Wallets: one transaction with its checks and its cash side, an invoice's payment moved into a
// wallet, reconciling a counted balance, and the wallet queries.
//
// A wallet's balance is never stored; it is summed from its transactions every time. The limits
// count outgoing amounts on the transaction's own calendar day and month, from local midnights.

#include <QHash>
#include <cmath>
#include <vector>

#include "data/money.h"
#include "data/store_engine.h"
#include "data/store_texts.h"

namespace zv {

namespace {
const QString kWalletKind = QStringLiteral("wallet");
}  // namespace

// Every refusal is decided before the first insert, so a refused call leaves the wallet and cash
// lists as they were. The record is built ahead of the checks because they compare its own deltas,
// which depend on the kind, the amount and the fees filled in here.
std::shared_ptr<WalletTx> StoreEngine::walletTx(const QString& kind, const QString& note,
                                                const Wallet& wallet, double amount,
                                                const WalletTxOptions& opt) {
    // An adjustment is exempt because its amount is signed: reconcileWallet passes -20 when 80 is
    // counted against a balance of 100.
    if (kind != WalletTxKind::adjust && amount <= 0)
        throw WalletError(QStringLiteral("اكتب مبلغ أكبر من صفر."));

    auto tx = std::make_shared<WalletTx>();
    tx->walletId = wallet.id;
    tx->date = opt.date ? *opt.date : clock_.now();
    tx->kind = kind;
    tx->amount = amount;
    // A fee given in the options wins even when it is 0; only an absent one falls back to the
    // wallet's own figure. The provider's fee follows the same rule.
    tx->fee = opt.fee ? *opt.fee : wallet.suggestedFee(kind, amount);
    tx->providerFee = opt.providerFee ? *opt.providerFee : wallet.providerFee(kind, amount);
    tx->phone = opt.phone.trimmed();
    tx->note = note.trimmed();
    tx->by = currentCashier ? currentCashier->name : QString();

    // The fee must stay strictly below the amount: receiving 100 with a fee of 100 is refused.
    // Written as a negated comparison, the test also refuses a fee that is not a number.
    if (kind == WalletTxKind::receive && !(tx->fee < amount))
        throw WalletError(QStringLiteral("العمولة أكبر من المبلغ."));

    const double balance = walletBalance(wallet);
    // The test is on the balance after the move, so spending exactly what is there passes. The
    // tolerance keeps a tiny negative remainder of binary sums from refusing it.
    if (balance + tx->walletDelta() < -kDueEps)
        throw WalletError(QStringLiteral("رصيد ") + wallet.name + QStringLiteral(" مش مكفّي: المتاح ") +
                          _g(balance) + kPounds + QStringLiteral(" والمطلوب ") + _g(-tx->walletDelta()) +
                          kPounds + QStringLiteral(". غذّي المحفظة الأول."));

    const double cashDelta = tx->cashDelta();
    // Checked only when cash leaves the box, and skipped while seeding.
    if (!seeding && cashDelta < 0) {
        const double inBox = cashBalance();
        if (inBox + cashDelta < -kDueEps)
            throw WalletError(QStringLiteral("الكاش في الخزنة مش مكفّي (") + _g(inBox) + kPounds +
                              QStringLiteral(")."));
    }

    // The new record is not in walletTxs yet, so its amount is added to the used sum by hand: with
    // a limit of 1000 and 800 used, 200 more still passes. Fees do not count, and a limit of 0
    // means none. The day and month are those of tx->date, so a backdated transaction is held
    // against its own period.
    if (tx->isOutgoing() && !opt.ignoreLimits) {
        if (wallet.dailyLimit > 0) {
            const double used = walletUsedToday(wallet, tx->date);
            if (used + amount > wallet.dailyLimit + kDueEps)
                throw WalletError(QStringLiteral("الحد اليومي لـ ") + wallet.name + QStringLiteral(" (") +
                                  _g(wallet.dailyLimit) + kPounds +
                                  QStringLiteral(") هيتعدّي — المستخدم النهارده ") + _g(used) + kPounds +
                                  QStringLiteral("."));
        }
        if (wallet.monthlyLimit > 0) {
            const double used = walletUsedMonth(wallet, tx->date);
            if (used + amount > wallet.monthlyLimit + kDueEps)
                throw WalletError(QStringLiteral("الحد الشهري لـ ") + wallet.name + QStringLiteral(" (") +
                                  _g(wallet.monthlyLimit) + kPounds +
                                  QStringLiteral(") هيتعدّي — المستخدم الشهر ده ") + _g(used) + kPounds +
                                  QStringLiteral("."));
        }
    }

    // Taken after the last refusal, so a refused transaction uses up no id.
    tx->id = newId();
    walletTxs.insert(walletTxs.begin(), tx);
    if (std::fabs(cashDelta) > kDueEps) {
        QString cashNote = tx->label() + QStringLiteral(" — ") + wallet.name;
        if (!tx->phone.isEmpty()) cashNote += QStringLiteral(" (") + tx->phone + QStringLiteral(")");
        if (tx->fee > 0) cashNote += QStringLiteral(" • عمولة ") + _g(tx->fee);
        _postCash(tx->date, kWalletKind, cashNote, cashDelta, std::nullopt);
    }
    _commit(Changes{});  // the transaction and its cash move are first in their lists
    return tx;
}

// Writes a pair of moves: a sale transaction for the wallet and an equal negative cash move, so a
// payment of 300 takes 300 out of the cash. It bypasses walletTx, hence no balance, cash or limit
// check applies. Both moves carry the invoice's date, not the current time, and an amount of zero
// or less does nothing.
void StoreEngine::moveSalePaymentToWallet(const Invoice& invoice, const Wallet& wallet, double amount) {
    if (amount <= 0) return;
    // Holds the two moves together: if posting the cash throws, the wallet transaction is taken
    // out again.
    StoreTransaction txn(*this);
    const QString number = QString::number(invoice.number);

    auto tx = std::make_shared<WalletTx>();
    tx->id = newId();
    tx->walletId = wallet.id;
    tx->date = invoice.date;
    tx->kind = WalletTxKind::sale;
    tx->amount = amount;
    tx->note = QStringLiteral("فاتورة ") + number + QStringLiteral(" — ") + invoice.partyName;
    tx->by = currentCashier ? currentCashier->name : QString();
    tx->partyId = invoice.partyId;
    tx->invoiceId = invoice.id;
    walletTxs.insert(walletTxs.begin(), tx);

    _postCash(invoice.date, kWalletKind,
              QStringLiteral("فاتورة ") + number + QStringLiteral(" اتدفعت على ") + wallet.name, -amount,
              invoice.partyId);
    txn.commit();  // both moves are first in their lists
}

// The balance is a sum, so it is corrected by one more transaction and not overwritten. The signed
// difference goes through walletTx, whose checks can still refuse it.
void StoreEngine::reconcileWallet(const Wallet& wallet, double counted) {
    const double difference = counted - walletBalance(wallet);
    // Rounded first: 4.35 - 4.34 is 0.00999... in binary, and one piastre is still a difference.
    if (round4(std::fabs(difference)) < kMoneyEps) return;
    walletTx(WalletTxKind::adjust, QStringLiteral("ضبط على الرصيد الفعلي ") + _g(counted) + kPounds, wallet,
             difference);
}

// Presence is decided by id, not by pointer. When the id is already listed nothing is inserted, so
// the caller must pass the stored record itself, already edited; a separate copy would be named in
// the commit without its values reaching the list.
void StoreEngine::saveWallet(const std::shared_ptr<Wallet>& wallet) {
    if (!walletById(wallet->id)) wallets.push_back(wallet);
    _commit(Changes{}.add(wallet));  // edited in place, or last in its list
}

// The wallet is saved before its opening balance, and both share one transaction: if walletTx
// refuses the opening, a newly added wallet leaves the list again. An opening of zero or less
// posts nothing.
void StoreEngine::saveWallet(const std::shared_ptr<Wallet>& wallet, double opening) {
    StoreTransaction txn(*this);
    saveWallet(wallet);
    if (opening > 0) walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *wallet, opening);
    txn.commit();
}

// Overwriting happens inside the transaction, so a refused opening also restores the wallet's
// former values. The assignment replaces the id too: values must carry the id of the given wallet,
// or the lookup in saveWallet misses and the same record is listed twice.
std::shared_ptr<Wallet> StoreEngine::saveWallet(const std::shared_ptr<const Wallet>& given,
                                                const Wallet& values, double opening) {
    const std::shared_ptr<Wallet> wallet = _own(given);
    StoreTransaction txn(*this);
    std::shared_ptr<Wallet> target = txn.put(wallet, values);
    saveWallet(target, opening);
    txn.commit();
    return target;
}

// Walks all transactions on each call and matches by id, so a copy of a wallet gives the same
// result. A wallet without transactions has a balance of 0.
double StoreEngine::walletBalance(const Wallet& wallet) const {
    double sum = 0;
    for (const auto& t : walletTxs)
        if (t->walletId == wallet.id) sum += t->walletDelta();
    return sum;
}

double StoreEngine::walletOutgoing(const Wallet& wallet, const std::optional<DateTime>& start,
                                   const std::optional<DateTime>& end) const {
    double sum = 0;
    for (const auto& t : walletTxs)
        if (t->walletId == wallet.id && t->isOutgoing() && _between(t->date, start, end)) sum += t->amount;
    return sum;
}

double StoreEngine::walletUsedToday(const Wallet& wallet, const std::optional<DateTime>& moment) const {
    const QDate day = (moment ? *moment : clock_.now()).date();
    // The end is the next calendar day's start, not 24 hours later, so a day on which the clocks
    // change keeps its true length.
    return walletOutgoing(wallet, _dayStart(day), _dayStart(day.addDays(1)));
}

double StoreEngine::walletUsedMonth(const Wallet& wallet, const std::optional<DateTime>& moment) const {
    const QDate day = (moment ? *moment : clock_.now()).date();
    // Stepping from the first of the month avoids short months: 31 January gives 1 January to 1
    // February, and December runs into the next year.
    const QDate first(day.year(), day.month(), 1);
    return walletOutgoing(wallet, _dayStart(first), _dayStart(first.addMonths(1)));
}

RecordList<Wallet> StoreEngine::activeWallets() const {
    RecordList<Wallet> out;
    for (const auto& w : wallets)
        if (w->active) out.push_back(w);
    return out;
}

double StoreEngine::walletsTotal() const {
    // One pass over the moves for every wallet at once, each wallet's moves added in their order and
    // the wallets' balances then in theirs: the same sum, to the last bit, as their balances one by
    // one. Wallets that share an id (a document edited by hand) each count the id's moves, as their
    // own balances would.
    constexpr std::size_t kNone = std::size_t(-1);
    QHash<QString, std::size_t> first;
    first.reserve(qsizetype(wallets.size()));
    std::vector<std::size_t> sameId(wallets.size(), kNone);
    // Filled from the back so that each chain runs forward. For ids A, B, A, index 2 is stored for
    // A first, then index 0 takes its place and points to 2; a move of A then reaches balances 0
    // and 2. The condition tests before it decrements, so the unsigned index is valid in the body
    // and an empty list is skipped.
    for (std::size_t i = wallets.size(); i-- > 0;) {
        auto it = first.find(wallets[i]->id);
        if (it == first.end()) {
            first.insert(wallets[i]->id, i);
        } else {
            sameId[i] = *it;
            *it = i;
        }
    }
    std::vector<double> balances(wallets.size(), 0.0);
    for (const auto& t : walletTxs) {
        const auto it = first.constFind(t->walletId);
        // Moves whose wallet is not listed add to no balance.
        if (it == first.cend()) continue;
        const double delta = t->walletDelta();
        for (std::size_t i = *it; i != kNone; i = sameId[i]) balances[i] += delta;
    }
    double sum = 0;
    for (const double b : balances) sum += b;
    return sum;
}

// The wallets list is not consulted, so moves of an unlisted wallet count here, unlike in
// walletsTotal.
double StoreEngine::walletsProfit(const std::optional<DateTime>& start) const {
    double sum = 0;
    for (const auto& t : walletTxs)
        if (_between(t->date, start, std::nullopt)) sum += t->feeProfit();
    return sum;
}

// Gathers in one pass what the single queries would each walk the list for. The clock is read
// once, so the day and month limits belong to the same moment even around midnight.
WalletsOverview StoreEngine::walletsOverview() const {
    WalletsOverview out;
    const QDate day = clock_.now().date();
    const QDate first(day.year(), day.month(), 1);
    const DateTime dayStart = _dayStart(day), dayEnd = _dayStart(day.addDays(1));
    const DateTime monthStart = _dayStart(first), monthEnd = _dayStart(first.addMonths(1));
    // Neighbouring moves are often of one wallet: its figures are looked up once for the run.
    const QString* runId = nullptr;
    WalletFigures* run = nullptr;
    for (const auto& t : walletTxs) {
        // The pointer is fetched again at each change of id, right after the only call that can
        // insert, so it is never used after a later insertion has moved the figures.
        if (!runId || t->walletId != *runId) {
            runId = &t->walletId;
            run = &out.byWallet[t->walletId];
        }
        WalletFigures& f = *run;
        f.balance += t->walletDelta();
        if (t->isOutgoing()) {
            if (_between(t->date, dayStart, dayEnd)) f.usedToday += t->amount;
            if (_between(t->date, monthStart, monthEnd)) f.usedMonth += t->amount;
        }
        if (!(t->date < dayStart)) out.profitToday += t->feeProfit();
        if (!(t->date < monthStart)) out.profitMonth += t->feeProfit();
    }
    // Goes through the listed wallets, so figures gathered for an unlisted id stay out of the
    // total. Reading with value adds no entry for a wallet without moves.
    for (const auto& w : wallets) out.total += out.byWallet.value(w->id).balance;
    return out;
}

// Keeps the order of walletTxs, where new transactions are put at the front.
RecordList<WalletTx> StoreEngine::txsOf(const Wallet& wallet) const {
    RecordList<WalletTx> out;
    for (const auto& t : walletTxs)
        if (t->walletId == wallet.id) out.push_back(t);
    return out;
}

// The first match wins when ids repeat. Null means not listed, which is how saveWallet decides to
// append.
std::shared_ptr<Wallet> StoreEngine::walletById(const QString& id) const {
    for (const auto& w : wallets)
        if (w->id == id) return w;
    return nullptr;
}

}  // namespace zv
