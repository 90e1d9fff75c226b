// Wallet transactions: fees, the checks in their order, limits by calendar day and month, the cash
// side, reconciling, and a sale's payment moved into a wallet.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "data/store_inside.h"
#include "support/store_fixture.h"

namespace zv {
namespace {

// Tests set rates and limits directly on the wallet member. The same object is passed to walletTx,
// so the next transaction already works with the new values.
class WalletsTest : public StoreFixture {
  protected:
    std::shared_ptr<Wallet> wallet;

    // The shop has to exist before a wallet can be saved into it. It also leaves the manager
    // signed in, whose name the transactions record.
    void SetUp() override {
        setUpShop();
        wallet = std::make_shared<Wallet>("w-1", "كاش المحل", WalletProvider::vodafone);
        inside(*store).saveWallet(wallet);
    }

    // An adjustment fills the wallet without touching the cash box, so the two sides are set
    // independently. A side given as 0 records nothing, which matters to tests that count
    // transactions or cash moves from the start.
    void fund(double walletAmount, double cashAmount) {
        if (walletAmount != 0) inside(*store).walletTx("adjust", "رصيد افتتاحي", *wallet, walletAmount);
        if (cashAmount != 0) store->addCash("deposit", "إيداع", cashAmount);
    }

    // Runs the transaction and returns the error's message, or "" when it was recorded.
    QString attempt(const QString& kind, double amount, const WalletTxOptions& opt = {}) {
        try {
            inside(*store).walletTx(kind, QString(), *wallet, amount, opt);
            return {};
        } catch (const WalletError& e) {
            return e.message;
        }
    }
};

// The suggested fee is the percentage rounded up to a whole pound, with a minimum of 5 when the
// rate is not zero: 1001 at 1% is 10.01 and becomes 11, and 100 at 1% is 1 and becomes 5. The
// provider's fee keeps its fraction (10.01) but stops at the maximum, so 2000 at 1% costs 15 and
// not 20.
TEST_F(WalletsTest, SuggestedFeesAndTheCashMoveThatMirrorsATransaction) {
    fund(100000, 100000);
    wallet->providerFeePct = 1;
    wallet->providerFeeMax = 15;
    struct Case {
        QString kind;
        double amount, sendPct, receivePct;
        double fee, providerFee, cashDelta;
        QString cashNote;  // "" when no cash move
    } cases[] = {
        {"send", 1000, 1, 1, 10, 10, 1010, "تحويل لعميل — كاش المحل (01012345678) • عمولة 10"},
        {"send", 100, 1, 1, 5, 1, 105, "تحويل لعميل — كاش المحل (01012345678) • عمولة 5"},  // the minimum
        {"send", 1001, 1, 1, 11, 10.01, 1012, "تحويل لعميل — كاش المحل (01012345678) • عمولة 11"},
        {"send", 2000, 1, 1, 20, 15, 2020, "تحويل لعميل — كاش المحل (01012345678) • عمولة 20"},  // capped
        // 1000 x 1.1 / 100 is 11.000000000000002 in binary: still 11, not 12
        {"send", 1000, 1.1, 1, 11, 10, 1011, "تحويل لعميل — كاش المحل (01012345678) • عمولة 11"},
        {"bill", 250, 2, 1, 5, 0, 255, "دفع فاتورة/شحن — كاش المحل (01012345678) • عمولة 5"},
        {"receive", 1000, 1, 1.5, 15, 0, -985, "سحب لعميل — كاش المحل (01012345678) • عمولة 15"},
        {"send", 1000, 0, 1, 0, 10, 1000, "تحويل لعميل — كاش المحل (01012345678)"},  // no rate, no minimum
        {"topup", 500, 1, 1, 0, 0, -500, "تغذية من الخزنة — كاش المحل (01012345678)"},
        {"withdraw", 500, 1, 1, 0, 0, 500, "سحب للخزنة — كاش المحل (01012345678)"},
    };
    // The cash side runs opposite to the wallet. A send of 1000 with a fee of 10 brings 1010 into
    // the box, and a receive of 1000 with a fee of 15 takes out 985. The provider's fee is left
    // out of the cash move, because the wallet pays it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + std::to_string(c.amount));
        wallet->sendFeePct = c.sendPct;
        wallet->receiveFeePct = c.receivePct;
        // The rows share one store, so the cash moves are counted afresh before each transaction.
        const std::size_t moves = inside(*store).cash.size();
        // This test sets no limits on the wallet, so it turns their check off instead of relying
        // on the defaults. The blanks around the phone and the note must be trimmed.
        const auto tx = inside(*store).walletTx(c.kind, "  ملاحظة  ", *wallet, c.amount,
                                                {.phone = " 01012345678 ", .ignoreLimits = true});
        EXPECT_EQ(tx->fee, c.fee);
        EXPECT_EQ(tx->providerFee, c.providerFee);
        EXPECT_EQ(tx->phone, "01012345678");
        EXPECT_EQ(tx->note, "ملاحظة");
        EXPECT_EQ(tx->by, "المدير");
        EXPECT_EQ(inside(*store).walletTxs.front(), tx);
        ASSERT_EQ(inside(*store).cash.size(), moves + 1);
        const auto& m = *store->cash.front();
        EXPECT_EQ(m.kind, "wallet");
        EXPECT_EQ(m.amount, c.cashDelta);
        EXPECT_EQ(m.note, c.cashNote);
        EXPECT_EQ(m.date, tx->date);
        EXPECT_FALSE(m.partyId);
    }

    // Given fees win over the suggestions; no cash effect, no cash move.
    const auto given = inside(*store).walletTx("send", "", *wallet, 300, {.fee = 2, .providerFee = 0.5});
    // The last row left the send rate at 1%, so the suggestions for 300 would have been 5 and 3. A
    // given fee is kept even below the minimum.
    EXPECT_EQ(given->fee, 2);
    EXPECT_EQ(given->providerFee, 0.5);
    const std::size_t moves = inside(*store).cash.size();
    inside(*store).walletTx("adjust", "", *wallet, -10);
    EXPECT_EQ(inside(*store).cash.size(), moves);
}

// The checks run from the amount, through the receive fee, to the balances and then the limits.
// Rows that break more than one rule show which message wins: sending 1200 from 900 also breaks
// the daily limit of 1000, yet the balance is reported. A receive fee equal to the amount is
// refused too, since nothing would be left to hand over.
TEST_F(WalletsTest, EveryCheckInOrderChangesNothing) {
    struct Case {
        const char* what;
        double walletFunds, cashInBox;
        QString kind;
        double amount;
        WalletTxOptions opt;
        QString message;
    } cases[] = {
        {"no amount before anything else", 0, 0, "receive", 0, {.fee = 10}, "اكتب مبلغ أكبر من صفر."},
        {"negative amount", 0, 0, "send", -5, {}, "اكتب مبلغ أكبر من صفر."},
        {"receive fee before the cash", 0, 0, "receive", 50, {.fee = 50}, "العمولة أكبر من المبلغ."},
        {"wallet balance before the limits",
         900,
         0,
         "send",
         1200,
         {},
         "رصيد كاش المحل مش مكفّي: المتاح 900 ج.م والمطلوب 1200 ج.م. غذّي المحفظة الأول."},
        {"the provider's charge counts",
         1000,
         0,
         "send",
         1000,
         {.providerFee = 0.5},
         "رصيد كاش المحل مش مكفّي: المتاح 1000 ج.م والمطلوب 1000.50 ج.م. غذّي المحفظة الأول."},
        {"adjust below zero",
         300,
         0,
         "adjust",
         -500,
         {},
         "رصيد كاش المحل مش مكفّي: المتاح 300 ج.م والمطلوب 500 ج.م. غذّي المحفظة الأول."},
        {"cash in the box before the limits",
         0,
         100.5,
         "receive",
         200,
         {.fee = 5},
         "الكاش في الخزنة مش مكفّي (100.50 ج.م)."},
        {"a topup needs cash", 0, 0, "topup", 10, {}, "الكاش في الخزنة مش مكفّي (0 ج.م)."},
        {"the daily limit before the monthly one",
         5000,
         0,
         "send",
         1600,
         {},
         "الحد اليومي لـ كاش المحل (1000 ج.م) هيتعدّي — المستخدم النهارده 0 ج.م."},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new id gives each row a wallet with no transactions, so neither balance nor used limit
        // carries over. The name stays the same because the messages contain it.
        wallet =
            std::make_shared<Wallet>(QString("w-case-%1").arg(++n), "كاش المحل", WalletProvider::vodafone);
        wallet->dailyLimit = 1000;
        wallet->monthlyLimit = 1500;
        inside(*store).saveWallet(wallet);
        if (c.walletFunds != 0) inside(*store).walletTx("adjust", "", *wallet, c.walletFunds);
        // The cash box, unlike the wallet, is shared by the rows, so it is brought to the wanted
        // balance by the difference. After the row with 100.50 the next one needs 0, and the gap
        // is -100.50.
        if (const double gap = c.cashInBox - store->cashBalance(); gap != 0)
            store->addCash("deposit", "", gap);
        // Lets the writes caused by the row's own setup finish, so that the text read next already
        // contains them.
        ASSERT_TRUE(settle());
        const QString before = savedText();
        const std::size_t txs = inside(*store).walletTxs.size(), moves = inside(*store).cash.size();
        // Created after the setup, so it counts signals from the refused attempt alone.
        QSignalSpy told(store.get(), &AppStore::changed);

        EXPECT_EQ(attempt(c.kind, c.amount, c.opt), c.message);
        EXPECT_EQ(inside(*store).walletTxs.size(), txs);
        EXPECT_EQ(inside(*store).cash.size(), moves);
        EXPECT_EQ(told.count(), 0);
        // Settling again gives a wrongly queued save the chance to reach the stored text before
        // the comparison.
        ASSERT_TRUE(settle());
        EXPECT_EQ(savedText(), before);
    }
}

TEST_F(WalletsTest, LimitsCountOutgoingAmountsByCalendarDayAndMonth) {
    fund(500000, 500000);
    wallet->dailyLimit = 60000;
    wallet->monthlyLimit = 200000;
    clock.set(DateTime(2026, 3, 10, 9, 0));
    inside(*store).walletTx("send", "", *wallet, 58000);
    inside(*store).walletTx("withdraw", "", *wallet, 1000);  // outgoing too
    inside(*store).walletTx("receive", "", *wallet, 9000);   // not outgoing
    inside(*store).walletTx("topup", "", *wallet, 9000);     // not outgoing
    EXPECT_DOUBLE_EQ(store->walletUsedToday(*wallet), 59000);

    EXPECT_EQ(attempt("send", 1000.01),
              "الحد اليومي لـ كاش المحل (60000 ج.م) هيتعدّي — المستخدم النهارده 59000 ج.م.");
    EXPECT_EQ(attempt("send", 1000), "");
    // A transaction that ignores the limits still counts towards them: these 500 are part of the
    // month's sum below.
    EXPECT_EQ(attempt("bill", 500, {.ignoreLimits = true}), "");
    // The next calendar day starts afresh.
    EXPECT_EQ(attempt("send", 50000, {.date = DateTime(2026, 3, 11, 0, 0)}), "");

    // March so far: 58000 + 1000 + 1000 + 500 + 50000.
    EXPECT_DOUBLE_EQ(store->walletUsedMonth(*wallet), 110500);
    inside(*store).walletTx("send", "", *wallet, 59000, {.date = DateTime(2026, 3, 20, 12, 0)});
    inside(*store).walletTx("send", "", *wallet, 29500, {.date = DateTime(2026, 3, 31, 23, 59)});
    // The month is counted whole, not up to the transaction's date. For a send on the 25th the
    // 29500 dated the 31st is already included: 110500 + 59000 + 29500 = 199000, which leaves room
    // for exactly 1000.
    EXPECT_EQ(attempt("send", 1000.01, {.date = DateTime(2026, 3, 25, 12, 0)}),
              "الحد الشهري لـ كاش المحل (200000 ج.م) هيتعدّي — المستخدم الشهر ده 199000 ج.م.");
    EXPECT_EQ(attempt("send", 1000, {.date = DateTime(2026, 3, 25, 12, 0)}), "");
    // March is now full at 200000, so this passes because the first minute of April belongs to a
    // new month.
    EXPECT_EQ(attempt("send", 1000, {.date = DateTime(2026, 4, 1, 0, 0)}), "");
    wallet->monthlyLimit = 0;  // a limit of 0 is none
    EXPECT_EQ(attempt("send", 5000, {.date = DateTime(2026, 3, 25, 12, 0)}), "");
}

// The amounts differ in their digits, so a sum tells which moves were counted: 110 is the 10 and
// the 100 of 24 April, without the 1 before or the 1000 after. A day measured as 24 hours from
// 1:00 would run to 1:00 on the 25th and take in the 1000 as well.
TEST_F(WalletsTest, UsedTodayFollowsCalendarDaysAcrossDaylightSaving) {
    fund(100000, 0);
    wallet->dailyLimit = 0;
    wallet->monthlyLimit = 0;
    struct Sent {
        DateTime at;
        double amount;
    } sent[] = {
        {DateTime(2026, 4, 23, 23, 30), 1},    // the evening before the short day
        {DateTime(2026, 4, 24, 1, 0), 10},     // its first minute (there is no midnight)
        {DateTime(2026, 4, 24, 23, 59), 100},  // its last
        {DateTime(2026, 4, 25, 0, 0), 1000},   {DateTime(2026, 10, 29, 0, 0), 20},  // the 25-hour day
        {DateTime(2026, 10, 29, 23, 30), 200},  // past 24 hours after its midnight, still the same day
        {DateTime(2026, 10, 30, 0, 0), 2000},
    };
    for (const auto& s : sent) inside(*store).walletTx("withdraw", "", *wallet, s.amount, {.date = s.at});

    EXPECT_DOUBLE_EQ(store->walletUsedToday(*wallet, DateTime(2026, 4, 24, 12, 0)), 110);
    EXPECT_DOUBLE_EQ(store->walletUsedToday(*wallet, DateTime(2026, 10, 29, 12, 0)), 220);
    EXPECT_DOUBLE_EQ(store->walletUsedMonth(*wallet, DateTime(2026, 4, 1, 0, 0)), 1111);
    EXPECT_DOUBLE_EQ(store->walletUsedMonth(*wallet, DateTime(2026, 10, 31, 23, 59)), 2220);
    // The start is included and the end is not: the 10 sent at the first moment counts, the 1000
    // at midnight on the 25th does not.
    EXPECT_DOUBLE_EQ(store->walletOutgoing(*wallet, DateTime(2026, 4, 24, 1, 0), DateTime(2026, 4, 25)), 110);

    wallet->dailyLimit = 300;
    // 220 + 81 = 301, one over the limit. The 200 sent at 23:30 has to be counted for this to be
    // refused.
    EXPECT_EQ(attempt("send", 81, {.date = DateTime(2026, 10, 29, 23, 45)}),
              "الحد اليومي لـ كاش المحل (300 ج.م) هيتعدّي — المستخدم النهارده 220 ج.م.");
}

// While seeding, a topup may take the box below zero, here to -500. The wallet's own balance is
// still checked, so sending 600 out of 500 is refused.
TEST_F(WalletsTest, SeedingSkipsOnlyTheCashCheck) {
    inside(*store).seeding = true;
    EXPECT_EQ(attempt("topup", 500), "");
    EXPECT_EQ(attempt("send", 600, {.fee = 0}),
              "رصيد كاش المحل مش مكفّي: المتاح 500 ج.م والمطلوب 600 ج.م. غذّي المحفظة الأول.");
    inside(*store).seeding = false;
    EXPECT_DOUBLE_EQ(store->cashBalance(), -500);
}

// Differences of 0.005 and 0.0099 are ignored and 0.01 is recorded. The threshold needs a small
// tolerance, because 4.34 - 4.35 comes out slightly smaller than 0.01 in binary and a plain
// comparison would skip it.
TEST_F(WalletsTest, ReconcileRecordsTheDifferenceOfAtLeastAPiastre) {
    fund(4.35, 0);
    QSignalSpy told(store.get(), &AppStore::changed);
    store->reconcileWallet(*wallet, 4.355);
    store->reconcileWallet(*wallet, 4.3401);
    // The one transaction is the opening adjustment made by fund().
    EXPECT_EQ(inside(*store).walletTxs.size(), 1u);
    EXPECT_EQ(told.count(), 0);  // nothing committed

    store->reconcileWallet(*wallet, 4.34);  // 4.34 - 4.35 is a hair under 0.01 in binary
    ASSERT_EQ(inside(*store).walletTxs.size(), 2u);
    const auto& adj = *store->walletTxs.front();
    EXPECT_EQ(adj.kind, "adjust");
    EXPECT_NEAR(adj.amount, -0.01, 1e-12);
    EXPECT_EQ(adj.note, "ضبط على الرصيد الفعلي 4.34 ج.م");
    EXPECT_EQ(adj.fee, 0);
    EXPECT_EQ(adj.providerFee, 0);
    EXPECT_EQ(told.count(), 1);

    store->reconcileWallet(*wallet, 1200);
    EXPECT_NEAR(store->walletBalance(*wallet), 1200, 1e-9);
    EXPECT_EQ(inside(*store).cash.size(), 0u);  // adjustments never touch the box

    auto other = std::make_shared<Wallet>("w-2", "البنك", WalletProvider::bank);
    inside(*store).saveWallet(other);
    inside(*store).walletTx("adjust", "", *other, 300);
    try {
        // Counting -1 against a balance of 300 asks for an adjustment of -301, which the ordinary
        // balance check refuses. Reconciling therefore cannot take a wallet below zero, and the
        // balance stays at 300.
        store->reconcileWallet(*other, -1);
        ADD_FAILURE() << "accepted a negative count";
    } catch (const WalletError& e) {
        EXPECT_EQ(e.message, "رصيد البنك مش مكفّي: المتاح 300 ج.م والمطلوب 301 ج.م. غذّي المحفظة الأول.");
    }
    EXPECT_DOUBLE_EQ(store->walletBalance(*other), 300);
}

// The total over every wallet is the sum of their balances to the last bit, however their moves
// interleave: amounts such as 0.1 do not add up the same in another order.
TEST_F(WalletsTest, TheTotalIsTheSumOfTheBalancesExactly) {
    auto bank = std::make_shared<Wallet>("w-2", "البنك", WalletProvider::bank);
    auto spare = std::make_shared<Wallet>("w-3", "احتياطي", WalletProvider::vodafone);
    // An inactive wallet still counts in the total.
    spare->active = false;
    inside(*store).saveWallet(bank);
    inside(*store).saveWallet(spare);
    fund(0, 100000);
    const double amounts[] = {0.1, 0.2, 1e6, 0.3, 7.77, 1e-3, 3.3, 0.7};
    const std::shared_ptr<Wallet> order[] = {wallet, bank, spare, bank, wallet, spare, wallet, bank};
    for (std::size_t i = 0; i < std::size(amounts); ++i)
        inside(*store).walletTx("adjust", "", *order[i], amounts[i]);
    double byWallet = 0;
    // Adds the balances in the order of the wallet list, since another order can change the last
    // bits. The comparison after it is exact on purpose, with no rounding tolerance.
    for (const auto& w : inside(*store).wallets) byWallet += store->walletBalance(*w);
    EXPECT_EQ(store->walletsTotal(), byWallet);
}

TEST_F(WalletsTest, QueriesOverWalletsAndTheirTransactions) {
    auto other = std::make_shared<Wallet>("w-2", "البنك", WalletProvider::bank);
    other->active = false;
    inside(*store).saveWallet(other);
    inside(*store).saveWallet(wallet);  // known id: not added twice
    EXPECT_EQ(inside(*store).wallets.size(), 2u);
    EXPECT_EQ(inside(*store).activeWallets(), RecordList<Wallet>{wallet});
    EXPECT_EQ(inside(*store).walletById("w-2"), other);
    EXPECT_EQ(inside(*store).walletById("w-9"), nullptr);

    fund(1000, 10000);
    inside(*store).walletTx("adjust", "", *other, 700);
    // Puts an hour between the opening balances and the moves that follow, so a profit counted
    // from later has a clear starting point.
    clock.advanceSecs(3600);
    const DateTime later = clock.now();
    inside(*store).walletTx("send", "", *wallet, 500, {.fee = 10, .providerFee = 3});
    inside(*store).walletTx("receive", "", *wallet, 200, {.fee = 4});
    inside(*store).walletTx("topup", "", *wallet, 100);
    // A send takes the amount and the provider's fee out of the wallet, 500 + 3. The shop's own
    // fees of 10 and 4 are missing here because they are collected in cash.
    EXPECT_DOUBLE_EQ(store->walletBalance(*wallet), 1000 - 503 + 200 + 100);
    EXPECT_DOUBLE_EQ(store->walletsTotal(), 797 + 700);
    // Profit is the fee less the provider's fee: 10 - 3 = 7 for the send and 4 for the receive.
    // The starting moment is included, as these moves are dated exactly at later, and one second
    // on there is nothing left.
    EXPECT_DOUBLE_EQ(store->walletsProfit(later), 7 + 4);
    EXPECT_DOUBLE_EQ(store->walletsProfit(later.addSecs(1)), 0);
    const auto txs = inside(*store).txsOf(*wallet);
    // The adjustment of 700 belongs to the other wallet and is left out. The newest transaction
    // comes first, so the opening one is at the back.
    ASSERT_EQ(txs.size(), 4u);
    EXPECT_EQ(txs.front()->kind, "topup");
    EXPECT_EQ(txs.back()->kind, "adjust");
}

// The payment first enters the box as an ordinary sale of 1500. Moving it adds 1500 to the wallet
// and posts -1500 in cash, so the box ends at 0 and the sale is not counted twice.
TEST_F(WalletsTest, ASalePaymentMovedToAWallet) {
    auto customer = std::make_shared<Party>();
    customer->id = "cu-1";
    customer->name = "منى";
    inside(*store).customers.push_back(customer);
    auto invoice = std::make_shared<Invoice>();
    invoice->id = "inv-7";
    invoice->number = 7;
    invoice->type = "sale";
    invoice->partyId = "cu-1";
    invoice->partyName = "منى";
    invoice->lines = {Line("p", "هاتف", 1, 1500, 1000)};
    invoice->paid = 1500;
    invoice->date = DateTime(2026, 2, 28, 18, 0);
    inside(*store).invoices.push_back(invoice);
    inside(*store)._postCash(invoice->date, "sale", "", 1500, invoice->partyId);  // the sale's own cash

    store->moveSalePaymentToWallet(*invoice, *wallet, 0);  // nothing
    EXPECT_TRUE(inside(*store).walletTxs.empty());

    wallet->dailyLimit = 1;  // no checks of limits, balance or cash
    store->moveSalePaymentToWallet(*invoice, *wallet, 1500);
    ASSERT_EQ(inside(*store).walletTxs.size(), 1u);
    const auto& tx = *store->walletTxs.front();
    EXPECT_EQ(tx.kind, "sale");
    EXPECT_EQ(tx.amount, 1500);
    // Both sides take the invoice's date and not the current time, so the move falls on the day of
    // the sale.
    EXPECT_EQ(tx.date, invoice->date);
    EXPECT_EQ(tx.note, "فاتورة 7 — منى");
    EXPECT_EQ(tx.partyId, std::optional<QString>("cu-1"));
    EXPECT_EQ(tx.invoiceId, std::optional<QString>("inv-7"));
    EXPECT_EQ(tx.by, "المدير");
    const auto& m = *store->cash.front();
    EXPECT_EQ(m.kind, "wallet");
    EXPECT_EQ(m.amount, -1500);
    EXPECT_EQ(m.note, "فاتورة 7 اتدفعت على كاش المحل");
    EXPECT_EQ(m.partyId, std::optional<QString>("cu-1"));
    EXPECT_EQ(m.date, invoice->date);
    EXPECT_DOUBLE_EQ(store->cashBalance(), 0);
    EXPECT_DOUBLE_EQ(store->walletBalance(*wallet), 1500);
    ASSERT_TRUE(settle());
    EXPECT_EQ(saved()["walletTxs"][0]["invoiceId"], "inv-7");
}

// Recording works without a signed-in cashier, and the name is then left empty. The logout has to
// come after SetUp, which signs the manager in.
TEST_F(WalletsTest, NobodySignedInRecordsNoName) {
    store->logout();
    fund(100, 0);
    EXPECT_EQ(inside(*store).walletTxs.front()->by, "");
}

// The overview gathers in one pass what the separate queries compute wallet by wallet, so the
// queries serve as the expected values. Changing how either of them picks days, months or wallets
// makes this fail unless the other follows.
TEST_F(WalletsTest, TheOverviewInOnePassAgreesWithTheQueriesOfEachWallet) {
    auto other = std::make_shared<Wallet>("w-2", "البنك", WalletProvider::bank);
    other->active = false;
    inside(*store).saveWallet(other);
    // Without limits none of the 120 moves can be refused for passing one, and the large opening
    // balances cover the rest.
    wallet->dailyLimit = 0;
    wallet->monthlyLimit = 0;
    fund(1000000, 1000000);
    inside(*store).walletTx("adjust", "", *other, 5000);
    // With i % 3 choosing the wallet and i % 6 the kind, the inactive wallet gets the sends and
    // topups, and the main one gets the other four kinds.
    const char* kinds[] = {"send", "receive", "bill", "topup", "withdraw", "adjust"};
    // Moves from March to November, across both clock changes, on both wallets.
    for (int i = 0; i < 120; ++i) {
        // Steps of two days run from 20 March to 13 November, and the multiplier spreads the moves
        // over different times of day.
        const DateTime at = DateTime(2026, 3, 20).addDays(i * 2).addSecs((i * 7919) % 86400);
        const auto& w = i % 3 == 0 ? *other : *wallet;
        inside(*store).walletTx(kinds[i % 6], "", w, 10 + i,
                                {.date = at, .fee = double(i % 4), .providerFee = 1});
    }
    // Pushed straight into the list, because walletTx needs an existing wallet. The overview and
    // the queries must treat such a leftover alike in the total and the profits.
    auto gone = std::make_shared<WalletTx>(*store->walletTxs.front());  // of a wallet that is gone
    gone->walletId = QStringLiteral("w-gone");
    inside(*store).walletTxs.push_back(gone);
    // The moments include a day before the loop's first move, the short and the long day, the last
    // minute of a month, the first of a month and a day after the last move.
    const DateTime moments[] = {DateTime(2026, 3, 1, 10),       DateTime(2026, 4, 24, 12),
                                DateTime(2026, 4, 30, 23, 59),  DateTime(2026, 8, 1, 0),
                                DateTime(2026, 10, 29, 23, 30), DateTime(2026, 11, 20, 18)};
    for (const DateTime& now : moments) {
        SCOPED_TRACE(now.toIso().toStdString());
        // The queries called without a date take today and this month from the clock, so it has to
        // be set before the overview and the queries run.
        clock.set(now);
        const WalletsOverview o = store->walletsOverview();
        for (const auto& w : inside(*store).wallets) {
            const WalletFigures f = o.byWallet.value(w->id);
            EXPECT_DOUBLE_EQ(f.balance, store->walletBalance(*w));
            EXPECT_DOUBLE_EQ(f.usedToday, store->walletUsedToday(*w));
            EXPECT_DOUBLE_EQ(f.usedMonth, store->walletUsedMonth(*w));
        }
        EXPECT_DOUBLE_EQ(o.total, store->walletsTotal());
        const DateTime today = store->todayStart();
        EXPECT_DOUBLE_EQ(o.profitToday, store->walletsProfit(today));
        // Stepping back by the day of the month less one gives its first day: from 20 November, 1
        // - 20 = -19 days leads to 1 November.
        EXPECT_DOUBLE_EQ(o.profitMonth, store->walletsProfit(today.addDays(1 - today.date().day())));
    }
}

}  // namespace
}  // namespace zv
