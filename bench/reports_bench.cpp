// The manager's figures in a big shop: 1,000, 10,000, 100,000 and 300,000 invoices (or the count
// given on the command line) with their cash moves and 20,000 wallet moves. Prints the UI-thread
// time of the sales reports and of the financial position for a month and for a year, of the
// reports taking in a new sale, of the wallets overview opening and of a wallet's detail with all
// its moves opening, each until painted. Target: 50 ms each on the reference machine, scaled to
// this one by Python's json.load of the same document.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "platform/url_launcher.h"
#include "screen_bench_util.h"
#include "screens/app_context.h"
#include "screens/money/financial_position_screen.h"
#include "screens/money/reports_screen.h"
#include "screens/money/wallets_screen.h"
#include "ui/navigator.h"

using namespace zv;
using zv::bench::addCash;
using zv::bench::Figures;
using zv::bench::ms;

namespace {

constexpr int kProducts = 20000;
constexpr int kWalletMoves = 20000;
constexpr int kRounds = 10;
constexpr double kTarget = 50;

// Four wallets, each opened with an adjustment; the first then takes every move, spread over the
// invoices' year, newest first, each with its cash side in the box.
void addWallets(AppStore& s, const DateTime& newest, const DateTime& oldest) {
    const WalletProvider providers[] = {WalletProvider::vodafone, WalletProvider::etisalat,
                                        WalletProvider::orange, WalletProvider::instapay};
    for (int w = 0; w < 4; ++w) {
        auto wallet = std::make_shared<Wallet>(QStringLiteral("w-%1").arg(w),
                                               QStringLiteral("محفظة %1").arg(w), providers[w]);
        wallet->number = QStringLiteral("0100000000%1").arg(w);
        inside(s).wallets.push_back(wallet);
    }
    const QString kinds[] = {WalletTxKind::send, WalletTxKind::receive, WalletTxKind::bill,
                             WalletTxKind::topup};
    const qint64 span = newest.toEpochMicros() - oldest.toEpochMicros();
    for (int i = 0; i < kWalletMoves; ++i) {
        const bool opening = i >= kWalletMoves - 4;
        auto tx = std::make_shared<WalletTx>();
        tx->id = QStringLiteral("wt-%1").arg(i);
        tx->walletId = QStringLiteral("w-%1").arg(opening ? kWalletMoves - 1 - i : 0);
        tx->date = DateTime::fromEpochMicros(newest.toEpochMicros() - span * i / kWalletMoves);
        tx->kind = opening ? WalletTxKind::adjust : kinds[i % 4];
        tx->amount = opening ? 1000000 : 100 + i % 900;
        tx->fee = tx->kind == WalletTxKind::topup || opening ? 0 : 5;
        tx->phone = QStringLiteral("0111%1").arg(i, 7, 10, QLatin1Char('0'));
        inside(s).walletTxs.push_back(tx);
        if (std::abs(tx->cashDelta()) > 0.009)
            addCash(s, tx->date, QStringLiteral("wallet"), tx->cashDelta());
    }
}

// Opens a screen over the home screen and paints it.
template <class Make>
void timeOpening(Navigator& nav, Make make, Figures& figures) {
    for (int r = 0; r < kRounds; ++r) {
        QElapsedTimer t;
        t.start();
        QWidget* screen = make();
        nav.push(screen);
        screen->repaint();
        figures.add(ms(t));
        nav.pop();
        QApplication::processEvents();
        // The popped screen goes now, as the event loop would delete it, so that the next round
        // finds only its own screen in the stack and listening to the store.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Sets the period away (not timed), then times the change to the period and the paint.
template <class Away, class Change>
void timeChange(QWidget* screen, Away away, Change change, Figures& figures) {
    for (int r = 0; r < kRounds; ++r) {
        away();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        change();
        screen->repaint();
        figures.add(ms(t));
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::BenchApp app(argc, argv);
    if (argc < 2) return bench::runEverySize() ? 0 : 1;
    const int invoices = std::max(1, std::atoi(argv[1]));
    QTemporaryDir dir;
    FilePreferences prefs(dir.filePath(QStringLiteral("prefs")));
    FakeClock clock;
    StoreOptions options;
    options.pinIterations = 2;
    AppStore store(prefs, clock, options);
    bench::openShop(store);
    bench::fillShop(store, kProducts, invoices);
    // Every sale paid in cash; the clock stands an hour after the last sale, a year after the first.
    for (const auto& inv : inside(store).invoices)
        addCash(store, inv->date, QStringLiteral("sale"), inv->paid);
    const DateTime last = inside(store).invoices.front()->date, first = inside(store).invoices.back()->date;
    clock.set(last.addSecs(3600));
    addWallets(store, last, first);
    std::stable_sort(inside(store).cash.begin(), inside(store).cash.end(),
                     [](const auto& a, const auto& b) { return a->date > b->date; });
    inside(store).commit();
    QCoro::waitFor(bench::awaited(store.lastSave()));
    std::printf("shop: %zu products, %zu invoices, %zu cash moves, %zu wallet moves, from %s to %s\n",
                inside(store).products.size(), inside(store).invoices.size(), inside(store).cash.size(),
                inside(store).walletTxs.size(), qPrintable(first.toIso()), qPrintable(last.toIso()));
    bench::measureScale(store);

    FakeUrlLauncher urls;
    AppContext ctx{store, urls};
    Navigator nav;
    nav.resize(1280, 720);
    auto* home = new QWidget();
    nav.setHome(home);
    nav.show();
    QApplication::processEvents();

    Figures reportsOpen, reportsMonth, reportsYear, reportsSale;
    timeOpening(
        nav, [&] { return new ReportsScreen(ctx); }, reportsOpen);
    {
        auto* reports = new ReportsScreen(ctx);
        nav.push(reports);
        QApplication::processEvents();
        auto week = [&] { reports->setPeriod(1); };
        timeChange(
            reports, week, [&] { reports->setPeriod(2); }, reportsMonth);
        timeChange(
            reports, week, [&] { reports->setPeriod(3); }, reportsYear);
        // The newest invoice's lines sold again, as the checkout saves a sale: its commit tells the
        // screen, which refreshes.
        reports->setPeriod(2);
        const std::vector<Line> sold = inside(store).invoices.front()->lines;
        for (int r = 0; r < kRounds; ++r) {
            std::vector<Line> lines = sold;
            double total = 0;
            for (const Line& l : lines) total += l.qty * l.price;
            QElapsedTimer t;
            t.start();
            store.saveSale(lines, total);
            reports->repaint();
            reportsSale.add(ms(t));
            QCoro::waitFor(bench::awaited(store.lastSave()));
        }
        nav.pop();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Figures positionMonth, positionYear;
    timeOpening(
        nav, [&] { return new FinancialPositionScreen(ctx); }, positionMonth);
    {
        auto* position = new FinancialPositionScreen(ctx);
        nav.push(position);
        QApplication::processEvents();
        timeChange(
            position, [&] { position->apply(QStringLiteral("month")); },
            [&] { position->pickDay(true, first.date()); }, positionYear);
        nav.pop();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    Figures walletsOpen, detailOpen;
    timeOpening(
        nav, [&] { return new WalletsScreen(ctx); }, walletsOpen);
    const auto busy = inside(store).wallets.front();
    timeOpening(
        nav, [&] { return new WalletDetailScreen(ctx, busy); }, detailOpen);

    reportsOpen.print("reports screen opened (7 days)", kTarget);
    reportsMonth.print("reports for a month (30 days)", kTarget);
    reportsYear.print("reports for a year (all)", kTarget);
    reportsSale.print("reports after a new sale (30 days)", kTarget);
    positionMonth.print("financial position opened (this month)", kTarget);
    positionYear.print("financial position for a year", kTarget);
    walletsOpen.print("wallets overview opened", kTarget);
    detailOpen.print("wallet detail opened (20,000 moves)", kTarget);
    return 0;
}
