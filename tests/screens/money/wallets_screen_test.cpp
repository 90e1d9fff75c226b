/*
 * Puts the wallet overview, the detail screen of one wallet and the wallet form on the navigator
 * and compares what they show with moves written straight to the store. Changes made while a
 * screen is open are followed by a settle before its widgets are read again. Money enters a wallet
 * as an opening adjustment, which is itself a move of today, so it counts in the lists and totals
 * the tests expect. The form is checked the other way round: its fields are filled in and the
 * stored wallet is read back.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/wallet_form_screen.h"
#include "screens/money/wallet_tx_list.h"
#include "screens/money/wallet_tx_sheet.h"
#include "screens/money/wallets_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/theme_in_force.h"
#include "ui/bidi.h"
#include "ui/choices.h"
#include "ui/format.h"
#include "ui/views.h"

namespace zv {
namespace {

class WalletsScreenTest : public ::testing::Test {
  protected:
    // A receive pays cash out of the box, so the box is filled before any test records one.
    WalletsScreenTest() { f.store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 50000); }
    // A balance above 0 is recorded as an adjustment, so such a wallet starts with one move dated
    // now, and one with balance 0 starts with none. A daily limit of 0 means no limit. The
    // returned pointer is the stored wallet itself: tests change its fields and then save it
    // again.
    std::shared_ptr<Wallet> wallet(const QString& name, double balance = 0, double daily = 10000) {
        auto w = std::make_shared<Wallet>(f.store.newId(), name, WalletProvider::vodafone);
        w->dailyLimit = daily;
        w->number = QStringLiteral("01000000001");
        inside(f.store).saveWallet(w);
        if (balance > 0) f.store.walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *w, balance);
        return w;
    }
    // Gives back the pointer with its own type, so a test can create a screen, show it and go on
    // using its methods in one line.
    template <class S>
    S* push(S* s) {
        f.nav->push(s);
        test::settle();
        return s;
    }
    static QString stat(QWidget* s, const char* name) { return s->findChild<StatCard*>(name)->value(); }
    static QString row(QWidget* s, const char* name) { return s->findChild<RowKV*>(name)->value(); }
    // Null when the screen has no card for this wallet. Looked up afresh after each store change,
    // so no test relies on a card widget surviving a refresh.
    QWidget* card(QWidget* s, const Wallet& w) {
        return s->findChild<QWidget*>(QStringLiteral("walletCard_") + w.id);
    }
    test::CounterFixture f;
};

TEST_F(WalletsScreenTest, AShopWithoutActiveWalletsHasNoNewTransactionButton) {
    auto* s = push(new WalletsScreen(f.ctx));
    EXPECT_EQ(stat(s, "total"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(stat(s, "todayProfit"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(stat(s, "monthProfit"), QStringLiteral("0 ج.م"));
    EXPECT_TRUE(s->findChild<QPushButton*>("newTx")->isHidden());
    EXPECT_TRUE(s->findChild<QWidget*>("todayBox")->isHidden());

    // The money is put in while the wallet is active and the wallet is stopped afterwards. Its 700
    // stays in the total and its card stays on the screen, but the card loses its quick buttons,
    // and a stopped wallet is not enough to bring back the new transaction button.
    auto off = wallet(QStringLiteral("قديمة"), 700);
    off->active = false;
    inside(f.store).saveWallet(off);
    test::settle();
    EXPECT_EQ(stat(s, "total"), QStringLiteral("700 ج.م"));
    QWidget* c = card(s, *off);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->findChild<QLabel*>("stopped"));
    EXPECT_FALSE(c->findChild<QToolButton*>("quick_send"));
    EXPECT_TRUE(s->findChild<QPushButton*>("newTx")->isHidden());
}

// The screen is refreshed before it first shows; what it hides then comes back when the store
// gives it something to show, and goes again.
TEST_F(WalletsScreenTest, TodaysListAndTheNewTransactionButtonFollowTheStore) {
    auto* s = push(new WalletsScreen(f.ctx));
    auto* box = s->findChild<QWidget*>("todayBox");
    auto* fab = s->findChild<QPushButton*>("newTx");
    // isVisible() is true only when the widget and all its parents are really shown, which is
    // stricter than the isHidden() checks of the test before.
    EXPECT_FALSE(box->isVisible());
    EXPECT_FALSE(fab->isVisible());

    auto w = wallet(QStringLiteral("أ"), 500);  // an active wallet with today's opening move
    test::settle();
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(fab->isVisible());

    // Stopping the only wallet takes away the button but not the list: the opening move still
    // belongs to today.
    w->active = false;
    inside(f.store).saveWallet(w);
    test::settle();
    EXPECT_FALSE(fab->isVisible());
    EXPECT_TRUE(box->isVisible());

    // One in the morning of the next day. The commit brings no new data, so the list can only go
    // because the opening move is no longer one of today.
    f.fx.clock.set(f.store.todayStart().addDays(1).addSecs(3600));
    inside(f.store).commit();
    test::settle();
    EXPECT_FALSE(box->isVisible());
}

TEST_F(WalletsScreenTest, CardsShowTheDailyLimitsUseAndTodaysCommission) {
    // 30,000 each, so that the sends below are limited by the daily limit and never by the
    // balance.
    auto a = wallet(QStringLiteral("أ"), 30000);
    auto b = wallet(QStringLiteral("ب"), 30000);
    auto none = wallet(QStringLiteral("بلا حد"), 0, 0);
    WalletTxOptions fee10;
    fee10.fee = 10;
    fee10.providerFee = 0;
    f.store.walletTx(WalletTxKind::send, QString(), *a, 8600, fee10);
    f.store.walletTx(WalletTxKind::send, QString(), *b, 8500, fee10);
    f.store.walletTx(WalletTxKind::receive, QString(), *b, 500, fee10);
    auto* s = push(new WalletsScreen(f.ctx));
    // The bar turns red above 85% of the limit, not at it: 8,600 of 10,000 is red and 8,500 is
    // not. The receive of 500 on the second wallet adds nothing to its use, and neither do the
    // opening adjustments.
    const struct {
        std::shared_ptr<Wallet> w;
        double share;
        bool red;
    } cases[] = {{a, 0.86, true}, {b, 0.85, false}};
    for (const auto& c : cases) {
        auto* bar = card(s, *c.w)->findChild<LimitBar*>("limitBar");
        ASSERT_TRUE(bar);
        EXPECT_NEAR(bar->share(), c.share, 1e-9);
        EXPECT_EQ(bar->color() == QColor(0xE5, 0x48, 0x4D), c.red) << c.share;
    }
    EXPECT_EQ(card(s, *a)->findChild<QLabel*>("usedToday")->text(),
              QStringLiteral("الخارج النهارده 8,600 ج.م من حد 10,000 ج.م"));
    EXPECT_FALSE(card(s, *none)->findChild<LimitBar*>());
    EXPECT_FALSE(card(s, *none)->findChild<QLabel*>("usedToday"));
    // Three moves with a fee of 10 and no provider fee.
    EXPECT_EQ(stat(s, "todayProfit"), QStringLiteral("30 ج.م"));
    EXPECT_FALSE(s->findChild<QWidget*>("todayBox")->isHidden());
    // Two opening adjustments, two sends and one receive; the wallet without a limit was created
    // empty and has no move.
    EXPECT_EQ(s->todayModel()->transactionRows(), 5);

    // Above the limit the bar stays full.
    WalletTxOptions over;
    // 8,600 + 5,000 is past the limit of 10,000, so the store would refuse the send without this.
    // The share would come to 1.36 and is held at 1.
    over.ignoreLimits = true;
    f.store.walletTx(WalletTxKind::send, QString(), *a, 5000, over);
    test::settle();
    EXPECT_DOUBLE_EQ(card(s, *a)->findChild<LimitBar*>("limitBar")->share(), 1.0);

    // A quick button opens the sheet on its wallet and kind.
    card(s, *b)->findChild<QToolButton*>("quick_receive")->click();
    test::settle();
    auto* sheet = f.nav->window()->findChild<WalletTxSheet*>("walletTxSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->kind(), WalletTxKind::receive);
    EXPECT_EQ(sheet->wallet(), b);
    sheet->dismiss();
}

// Hidden under another screen the overview waits; shown again it has every change made meanwhile:
// a move added, a wallet edited in place, a wallet stopped.
TEST_F(WalletsScreenTest, TheOverviewShownAgainHasWhatChangedWhileItWasHidden) {
    auto a = wallet(QStringLiteral("أ"), 500);
    auto b = wallet(QStringLiteral("ب"), 300);
    auto* s = push(new WalletsScreen(f.ctx));
    auto tiles = [&] { return s->todayModel()->transactionRows(); };
    ASSERT_EQ(tiles(), 2);
    EXPECT_EQ(stat(s, "total"), QStringLiteral("800 ج.م"));

    // Any screen on top will do; the assertion after it makes sure the overview is really hidden,
    // otherwise the rest would only test an ordinary live refresh.
    push(new QWidget());
    ASSERT_FALSE(s->isVisible());
    WalletTxOptions fee;
    fee.fee = 10;
    f.store.walletTx(WalletTxKind::receive, QString(), *a, 200, fee);
    a->name = QStringLiteral("أ الجديدة");
    inside(f.store).saveWallet(a);
    b->active = false;
    inside(f.store).saveWallet(b);
    test::settle();

    f.nav->pop();
    test::settle();
    ASSERT_TRUE(s->isVisible());
    // Two openings and the receive. The total is 500 + 300 + 200: the stopped wallet still counts,
    // and the fee of 10 shows as profit without changing the wallet's balance.
    EXPECT_EQ(tiles(), 3);
    EXPECT_EQ(stat(s, "total"), QStringLiteral("1,000 ج.م"));
    EXPECT_EQ(stat(s, "todayProfit"), QStringLiteral("10 ج.م"));
    EXPECT_EQ(card(s, *a)->findChild<QLabel*>("name")->text(), QStringLiteral("أ الجديدة"));
    EXPECT_TRUE(card(s, *b)->findChild<QLabel*>("stopped"));
}

TEST_F(WalletsScreenTest, TilesShowTheSignedAmountAndOnlyAPositiveCommission) {
    auto w = wallet(QStringLiteral("المحل"), 1000);
    WalletTxOptions recv;
    recv.fee = 10;
    f.store.walletTx(WalletTxKind::receive, QString(), *w, 200, recv);
    // A provider fee equal to the fee leaves a profit of 0, which the tile must leave blank. The
    // tile's amount is what the wallet loses, 100 + 10, and not the amount sent.
    WalletTxOptions send;
    send.fee = 10;
    send.providerFee = 10;
    send.phone = QStringLiteral("01111111111");
    f.store.walletTx(WalletTxKind::send, QString(), *w, 100, send);
    auto* s = push(new WalletDetailScreen(f.ctx, w));
    const WalletTxModel* m = s->model();
    ASSERT_EQ(m->rowCount(), 4);  // one day heading, then newest first: the send, the receive, the opening
    auto at = [m](int row, int role) { return m->index(row, 0).data(role); };
    EXPECT_EQ(at(0, WalletTxModel::HeadingRole).toString(), fmtDay(f.store.clock().now()));
    EXPECT_EQ(at(1, WalletTxModel::AmountRole).toString(), ltr(QStringLiteral("-110")));
    EXPECT_EQ(at(1, WalletTxModel::ColorRole).value<QColor>(), QColor(0xE5, 0x48, 0x4D));
    EXPECT_EQ(at(1, WalletTxModel::ProfitRole).toString(), QString());
    EXPECT_TRUE(at(1, WalletTxModel::SubtitleRole).toString().contains(QStringLiteral("01111111111")));
    EXPECT_EQ(at(2, WalletTxModel::AmountRole).toString(), ltr(QStringLiteral("+200")));
    EXPECT_EQ(at(2, WalletTxModel::ColorRole).value<QColor>(), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(at(2, WalletTxModel::ProfitRole).toString(), QStringLiteral("عمولة 10"));

    // The overview's rows of today show the same, with the wallet's name and without a day
    // heading; yesterday's move is not among them, and the list is as tall as its rows.
    WalletTxOptions yesterday;
    // One minute before midnight, the nearest a move can sensibly come to today without being part
    // of it.
    yesterday.date = f.store.todayStart().addSecs(-60);
    f.store.walletTx(WalletTxKind::adjust, QString(), *w, 5, yesterday);
    auto* overview = push(new WalletsScreen(f.ctx));
    const WalletTxModel* today = overview->todayModel();
    // The same three moves as on the detail screen, each one row higher because there is no
    // heading above them.
    ASSERT_EQ(today->rowCount(), 3);
    EXPECT_EQ(today->headingRows(), 0);
    auto tile = [today](int row, int role) { return today->index(row, 0).data(role); };
    EXPECT_EQ(tile(0, WalletTxModel::AmountRole).toString(), ltr(QStringLiteral("-110")));
    EXPECT_EQ(tile(0, WalletTxModel::ProfitRole).toString(), QString());
    EXPECT_TRUE(tile(0, WalletTxModel::SubtitleRole).toString().contains(QStringLiteral("المحل")));
    EXPECT_EQ(tile(1, WalletTxModel::ProfitRole).toString(), QStringLiteral("عمولة 10"));
    EXPECT_EQ(tile(2, WalletTxModel::AmountRole).toString(), ltr(QStringLiteral("+1,000")));
    auto* list = overview->findChild<QWidget*>("todayBox")->findChild<QListView*>(QStringLiteral("txList"));
    ASSERT_TRUE(list);
    EXPECT_EQ(list->height(), 3 * WalletTxDelegate::kTileHeight);
}

// The theme pads lists: the moves' lists, which never scroll, still show their last row whole.
TEST_F(WalletsScreenTest, MoveListsShowTheirLastRowWholeUnderTheTheme) {
    test::ThemeInForce theme;
    auto w = wallet(QStringLiteral("المحل"), 1000);
    f.store.walletTx(WalletTxKind::receive, QString(), *w, 200);
    auto* detail = push(new WalletDetailScreen(f.ctx, w));
    auto* overview = push(new WalletsScreen(f.ctx));
    const std::pair<const char*, QWidget*> screens[] = {{"detail", detail}, {"overview", overview}};
    for (const auto& [name, screen] : screens) {
        const auto* list = screen->findChild<QListView*>(QStringLiteral("txList"));
        ASSERT_TRUE(list) << name;
        const QModelIndex last = list->model()->index(list->model()->rowCount() - 1, 0);
        // visualRect() is in viewport coordinates, so a last row reaching below the viewport means
        // that padding has eaten into the height set for the rows.
        EXPECT_LE(list->visualRect(last).bottom(), list->viewport()->rect().bottom()) << name;
    }
}

TEST_F(WalletsScreenTest, DetailShowsFiguresReconcilesAndListsTwoHundred) {
    // With a daily limit of 0 the row of today's use shows the sum alone, while the monthly row
    // keeps its "/ 200,000" because that limit was left at its default.
    auto w = wallet(QStringLiteral("المحل"), 1000, 0);
    w->providerFeePct = 0.5;
    w->providerFeeMax = 15;
    inside(f.store).saveWallet(w);
    auto* s = push(new WalletDetailScreen(f.ctx, w));
    EXPECT_EQ(row(s, "balance"), QStringLiteral("1,000 ج.م"));
    EXPECT_EQ(row(s, "usedToday"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(row(s, "usedMonth"), QStringLiteral("0 ج.م / 200,000 ج.م"));
    EXPECT_EQ(row(s, "rates"), QStringLiteral("تحويل 1% • سحب 1% • أقل حاجة 5 ج.م"));
    EXPECT_EQ(row(s, "providerFee"), QStringLiteral("0.5% (بحد 15 ج.م)"));

    // Reconciling: a difference under 0.01 records nothing, a cancel nothing, 1,250.5 an adjustment.
    const struct {
        const char* typed;
        bool accept;
        // The number of moves after the case, not the number added; the opening balance is the
        // first. 1000.005 is accepted in the dialog but differs from 1,000 by only 0.005, so it
        // still records nothing.
        size_t txs;
    } cases[] = {{"1000.005", true, 1}, {"900", false, 1}, {"1,250.5", true, 2}};
    for (const auto& c : cases) {
        // The task is kept in the loop body while the dialog waits for its answer and until the
        // result has settled.
        auto task = s->reconcile();
        test::settle();
        ASSERT_TRUE(f.answerDialog("askAmount", {{"field", QString::fromUtf8(c.typed)}}, c.accept))
            << c.typed;
        test::settle();
        EXPECT_EQ(inside(f.store).walletTxs.size(), c.txs) << c.typed;
    }
    // The note has two decimals and no thousands separator, unlike the figures on the screen.
    EXPECT_EQ(inside(f.store).walletTxs.front()->note, QStringLiteral("ضبط على الرصيد الفعلي 1250.50 ج.م"));
    EXPECT_EQ(row(s, "balance"), QStringLiteral("1,250.5 ج.م"));

    f.nav->pop();
    test::settle();
    // 250 moves over two days: all counted, 200 listed under two day headings.
    const DateTime now = f.store.clock().now();
    WalletTxOptions opt;
    for (int i = 0; i < 248; ++i) {
        // The list keeps the order of recording, newest first, and does not sort by date. So the
        // 148 moves of today come first, then the 100 of yesterday, and the opening and the
        // adjustment, recorded earliest, fall beyond the 200 listed. That puts the headings at row
        // 0 and at row 149 (1 + 148), with 52 moves of yesterday under the second.
        opt.date = i < 100 ? now.addDays(-1) : now;
        f.store.walletTx(WalletTxKind::adjust, QString(), *w, 1, opt);
    }
    s = push(new WalletDetailScreen(f.ctx, w));
    EXPECT_EQ(s->findChild<SectionTitle*>("txHeading")->title(), QStringLiteral("الحركة (250)"));
    EXPECT_EQ(s->model()->transactionRows(), 200);
    EXPECT_EQ(s->model()->headingRows(), 2);
    EXPECT_EQ(s->model()->index(0, 0).data(WalletTxModel::HeadingRole).toString(), fmtDay(now));
    EXPECT_EQ(s->model()->index(149, 0).data(WalletTxModel::HeadingRole).toString(), fmtDay(now.addDays(-1)));
}

TEST_F(WalletsScreenTest, FormCreatesWithDefaultsAndAnOpeningBalanceAndEditsInPlace) {
    auto* form = push(new WalletFormScreen(f.ctx));
    // Saved untouched, to pin the values the form proposes by itself. An empty opening balance
    // records no move.
    f.click(form, "save");
    ASSERT_EQ(inside(f.store).wallets.size(), 1u);
    const Wallet& w = *f.store.wallets.front();
    EXPECT_EQ(w.name, QStringLiteral("فودافون كاش"));
    EXPECT_EQ(w.provider, WalletProvider::vodafone);
    EXPECT_EQ(w.number, QString());
    EXPECT_EQ(w.dailyLimit, 60000);
    EXPECT_EQ(w.monthlyLimit, 200000);
    EXPECT_EQ(w.sendFeePct, 1);
    EXPECT_EQ(w.receiveFeePct, 1);
    EXPECT_EQ(w.minFee, 5);
    EXPECT_EQ(w.providerFeePct, 0);
    EXPECT_TRUE(w.active);
    EXPECT_TRUE(inside(f.store).walletTxs.empty());

    // An opening balance that is zero, negative or not a number does not stop the form from
    // saving: the wallet is created and just gets no opening move. Each pass therefore adds a
    // wallet, four in all besides the first.
    const struct {
        const char* opening;
        size_t txs;
    } openings[] = {{"0", 0}, {"-50", 0}, {"abc", 0}, {"2,500", 1}};
    for (const auto& o : openings) {
        const size_t before = inside(f.store).walletTxs.size();
        form = push(new WalletFormScreen(f.ctx));
        f.click(form, "chip_we");
        // The spaces around the number are trimmed on saving, and the emptied daily limit is
        // stored as 0.
        f.type(form, "number", QStringLiteral(" 01500000000 "));
        f.type(form, "opening", QString::fromUtf8(o.opening));
        f.type(form, "daily", QString());
        f.click(form, "save");
        EXPECT_EQ(inside(f.store).walletTxs.size() - before, o.txs) << o.opening;
    }
    // Wallets are added at the back of their list, moves at the front of theirs. This is the
    // wallet of the last pass, the one with 2,500.
    const auto& we = inside(f.store).wallets.back();
    EXPECT_EQ(we->provider, WalletProvider::we);
    EXPECT_EQ(we->number, QStringLiteral("01500000000"));
    EXPECT_EQ(we->dailyLimit, 0);
    EXPECT_EQ(inside(f.store).walletTxs.front()->kind, WalletTxKind::adjust);
    EXPECT_EQ(inside(f.store).walletTxs.front()->note, QStringLiteral("رصيد افتتاحي"));
    EXPECT_DOUBLE_EQ(f.store.walletBalance(*we), 2500);

    // Editing: no opening field, the numbers as shown, the switch turns it off.
    we->sendFeePct = 1.256;
    inside(f.store).saveWallet(we);
    form = push(new WalletFormScreen(f.ctx, we));
    EXPECT_FALSE(form->findChild<QLineEdit*>("opening"));
    EXPECT_EQ(form->findChild<QLineEdit*>("sendPct")->text(), QStringLiteral("1.26"));
    form->findChild<ToggleSwitch*>("active")->click();
    f.click(form, "save");
    EXPECT_EQ(we->sendFeePct, 1.26);
    EXPECT_FALSE(we->active);
    EXPECT_DOUBLE_EQ(f.store.walletBalance(*we), 2500);
    // Five wallets were created and one of them is now stopped.
    EXPECT_EQ(f.store.activeWallets().size(), 4u);
}

}  // namespace
}  // namespace zv
