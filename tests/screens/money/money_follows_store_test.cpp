/*
 * Checks which store changes make the money screens refresh, and that a screen covered by another
 * one catches up once it is shown again. Some tests list the kinds of record a screen depends on
 * and count its refreshes; the others change the store behind a hidden screen and compare what it
 * shows before and after. A kind missing from a screen's list would leave old figures on display,
 * and one too many would cost needless refreshes.
 */
#include <gtest/gtest.h>

#include <QLabel>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/financial_position_screen.h"
#include "screens/money/reports_screen.h"
#include "screens/money/wallet_tx_sheet.h"
#include "screens/money/wallets_screen.h"
#include "support/counter_fixture.h"
#include "support/store_touch.h"
#include "ui/format.h"
#include "ui/store_follow.h"
#include "ui/views.h"

namespace zv {
namespace {

using test::expectFollowsOnly;

// Adds nothing of its own: f and open() come from the shared fixture, and the name groups these
// tests.
class MoneyFollowsStore : public test::FollowsStore {
  protected:
};

TEST_F(MoneyFollowsStore, EachScreenRefreshesOnTheKindsItShowsOnly) {
    // Each case is a name for failures, a way to make the screen, and the kinds it must follow.
    // The reports need categories for their pie but no wallets; the position needs wallets and no
    // categories.
    const std::vector<test::FollowCase> cases{
        {"financial position",
         [this] { return new FinancialPositionScreen(f.ctx); },
         {"Product", "Party", "Invoice", "CashMove", "Cashier", "Wallet", "WalletTx"}},
        {"reports",
         [this] { return new ReportsScreen(f.ctx); },
         {"ProductCategory", "Product", "Party", "Invoice", "CashMove", "Cashier"}},
        {"wallets", [this] { return new WalletsScreen(f.ctx); }, {"Wallet", "WalletTx"}},
        {"a wallet's move",
         [this]() -> QWidget* {
             // The sheet is opened by a function that doesn't hand it back, so it is looked up by
             // object name once it has settled. front() needs a wallet in the store beforehand.
             showWalletTxSheet(f.nav->window(), f.ctx, WalletTxKind::send, inside(f.store).wallets.front());
             test::settle();
             return f.nav->window()->findChild<WalletTxSheet*>(QStringLiteral("walletTxSheet"));
         },
         {"Wallet", "WalletTx"}},
    };
    test::expectEachFollowsOnly(f, cases);
}

// The wallet's own screen follows its wallet and the moves, not the other wallets.
TEST_F(MoneyFollowsStore, AWalletsScreenFollowsItsWalletOnly) {
    auto other =
        std::make_shared<Wallet>(f.store.newId(), QStringLiteral("اتصالات"), WalletProvider::etisalat);
    inside(f.store).saveWallet(other);
    const auto wallet = inside(f.store).wallets.front();
    auto* screen = open(new WalletDetailScreen(f.ctx, wallet));
    // Moves are followed as a kind, the wallet as one particular object.
    expectFollowsOnly(screen, f.store, {"WalletTx"}, {wallet.get()});
    // Read only now, because the check above may already have refreshed the screen. A commit that
    // names this wallet must then add exactly one refresh.
    const int before = storeRefreshes(screen);
    inside(f.store).commit(Changes{}.add(wallet));
    EXPECT_EQ(storeRefreshes(screen), before + 1);
}

// Hidden under another screen, the wallets skip their cards and catch up when shown again.
TEST_F(MoneyFollowsStore, HiddenWalletsCatchUpWhenShown) {
    auto* wallets = open(new WalletsScreen(f.ctx));
    open(new QWidget);
    // The rest proves nothing unless the wallets are really covered, so the test stops here if
    // they aren't.
    ASSERT_FALSE(wallets->isVisible());
    auto added = std::make_shared<Wallet>(f.store.newId(), QStringLiteral("أورنج"), WalletProvider::orange);
    inside(f.store).saveWallet(added);
    // findChild() finds hidden children too, so a null result means that the card hasn't been
    // built yet.
    EXPECT_FALSE(wallets->findChild<QWidget*>(QStringLiteral("walletCard_") + added->id));
    f.nav->pop();
    test::settle();
    EXPECT_TRUE(wallets->findChild<QWidget*>(QStringLiteral("walletCard_") + added->id));
}

// So is the financial position: a cash move made while it was hidden is in its figures once shown.
TEST_F(MoneyFollowsStore, HiddenPositionCatchesUpWhenShown) {
    auto* position = open(new FinancialPositionScreen(f.ctx));
    // Looks the row up on each call, so it reads whatever row the page holds at that moment.
    auto value = [position](const char* row) { return position->findChild<RowKV*>(row)->value(); };
    const QString cashBefore = value("cash"), inBefore = value("cashIn");
    open(new QWidget);
    ASSERT_FALSE(position->isVisible());
    f.store.addCash(QStringLiteral("deposit"), QString(), 1234);
    f.nav->pop();
    test::settle();
    // Shows that the figure moved at all; the next line then checks it against the store's own
    // balance, formatted the same way.
    EXPECT_NE(value("cash"), cashBefore);
    EXPECT_EQ(value("cash"), money(f.store.cashBalance()));
    EXPECT_NE(value("cashIn"), inBefore);
    EXPECT_EQ(value("cashIn"), money(f.store.cashIn(position->from(), position->to())));
}

}  // namespace
}  // namespace zv
