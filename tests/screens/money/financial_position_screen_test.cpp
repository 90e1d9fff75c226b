/*
 * Checks the financial position page by placing shop data in the store by hand, opening the page
 * through the navigator and reading its rows and labels back by object name. The fixture's helpers
 * write into the store's inner lists, so the expected figures can be worked out from what a test
 * puts in. Some figures depend on the chosen period, such as sales and cash in; others state what
 * the shop has and owes now, whatever the period. An open page follows a commit or a newly chosen
 * period, and after a commit test::settle() has to run before the page is read.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/financial_position_screen.h"
#include "screens/office/dashboard_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "ui/bidi.h"
#include "ui/date_picker.h"
#include "ui/views.h"

namespace zv {
namespace {

// Looked for by name in the labels' style sheets: green goes with zero and above, red with a
// negative amount.
const QColor kGreen{0x16, 0xA3, 0x4A};
const QColor kRed{0xE5, 0x48, 0x4D};

class FinancialPositionTest : public ::testing::Test {
  protected:
    // Puts a one-line sale at the front of the invoices without moving stock or cash, so the other
    // figures stay independent of it: 2 at 1,000 adds 2,000 to the sales and leaves the phone's
    // stock of 10 alone. There is no commit here, so a page that is already open needs something
    // else to recompute it, such as a click on a preset.
    void sale(const DateTime& date, double qty, double price, double cost) {
        auto inv = std::make_shared<Invoice>();
        inv->id = f.store.newId();
        inv->type = QStringLiteral("sale");
        inv->date = date;
        inv->lines.push_back(Line(phone->id, phone->name, qty, price, cost));
        inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
    }
    // The kind stays "deposit" even for a negative amount: the sign alone decides the side, so
    // -200 lands in the cashOut row. Unlike sale(), this commits.
    void cash(const DateTime& date, double amount) {
        inside(f.store)._postCash(date, QStringLiteral("deposit"), QString(), amount, std::nullopt);
        inside(f.store).commit();
    }
    // A positive balance is what the shop owes the supplier, a negative one is money advanced to
    // them. The returned pointer lets a test change the balance later, which then needs a commit
    // of its own.
    std::shared_ptr<Party> supplier(const QString& name, double balance) {
        auto p = std::make_shared<Party>();
        p->id = f.store.newId();
        p->supplier = true;
        p->name = name;
        p->balance = balance;
        inside(f.store).upsertParty(p);
        return p;
    }
    FinancialPositionScreen* open() {
        auto* s = new FinancialPositionScreen(f.ctx);
        f.nav->push(s);
        test::settle();
        return s;
    }
    // There is no null check: a row name the page doesn't have crashes the test instead of failing
    // an expectation.
    static QString row(QWidget* s, const QString& name) { return s->findChild<RowKV*>(name)->value(); }
    // Labels may carry invisible direction marks around their numbers; they are taken out so that
    // the text compares equal to a plain literal.
    static QString shown(QWidget* s, const char* name) {
        return withoutBidiMarks(s->findChild<QLabel*>(name)->text());
    }
    // Returns the first checked chip, or an empty string when none is checked, which is the state
    // after a day is picked by hand.
    static QString checkedChip(QWidget* s) {
        for (auto* b : s->findChild<QWidget*>("presets")->findChildren<QPushButton*>())
            if (b->isChecked()) return b->objectName();
        return {};
    }

    // Must stay above phone: members are initialised in the order they are declared, and phone's
    // initialiser already calls f.product().
    test::CounterFixture f;
    std::shared_ptr<Product> phone = f.product(QStringLiteral("هاتف"), 1000, 10);
};

// A Sunday, 1 March 2026: the month, the week and the day begin within two days.
TEST_F(FinancialPositionTest, RowsOfAShopAndAWalletTopUpLeaveThePositionUnchanged) {
    const DateTime now = f.store.clock().now();
    QString sara;
    // The id of the cashier who isn't an admin is needed twice: to give them stock, and to find
    // their row, which is named "store_" plus that id.
    for (const auto& c : inside(f.store).cashiers)
        if (!c->admin) sara = c->id;
    phone->cashierStock[sara] = 2;
    f.product(QStringLiteral("جراب"), 100, -3);  // stock below zero is worth nothing
    f.customer(QStringLiteral("مدين"), 800);
    f.customer(QStringLiteral("دائن"), -150);
    supplier(QStringLiteral("مورد"), 2000);
    supplier(QStringLiteral("مورد سلف"), -300);
    cash(now, 10000);
    cash(now.addSecs(60), -200);
    cash(DateTime(2026, 2, 27, 12), 500);  // before the month
    sale(now, 2, 1000, 500);
    sale(DateTime(2026, 2, 28, 23, 59), 1, 700, 100);
    auto wallet =
        std::make_shared<Wallet>(f.store.newId(), QStringLiteral("فودافون"), WalletProvider::vodafone);
    inside(f.store).saveWallet(wallet);

    // Opened only after all the data is in place, since neither the sales nor the cashier's stock
    // were followed by a commit of their own.
    FinancialPositionScreen* s = open();
    EXPECT_EQ(s->preset(), QStringLiteral("month"));
    EXPECT_EQ(checkedChip(s), QStringLiteral("chip_month"));
    EXPECT_EQ(s->from(), DateTime(2026, 3, 1));
    // The end is exclusive: it is the midnight after the last day. The box therefore shows 1 March
    // while to() is 2 March.
    EXPECT_EQ(s->to(), DateTime(2026, 3, 2));
    EXPECT_EQ(shown(s->findChild<QWidget*>("fromBox"), "day"), QStringLiteral("2026/03/01"));
    EXPECT_EQ(shown(s->findChild<QWidget*>("toBox"), "day"), QStringLiteral("2026/03/01"));

    // Only March counts here. Cash in is 10,000 without February's 500, and 200 went out, leaving
    // 9,800. The sale of 2 at 1,000 with a cost of 500 gives 2,000 less 1,000; the one a minute
    // before March began is left out.
    const QList<std::pair<QString, QString>> period = {
        {"cashIn", "10,000 ج.م"}, {"cashOut", "200 ج.م"}, {"cashNet", "9,800 ج.م"},
        {"sales", "2,000 ج.م"},   {"cost", "1,000 ج.م"},
    };
    for (const auto& [name, value] : period) EXPECT_EQ(row(s, name), value) << name.toStdString();
    EXPECT_EQ(shown(s, "profit"), QStringLiteral("1,000 ج.م"));

    // These ignore the period, so February's 500 is in the cash: 10,000 - 200 + 500 = 10,300.
    // Stock is taken at 500 a phone, 10 in the main store and 2 with the cashier. The shop's side
    // is 6,000 + 800 + 10,300 + 0 + 300 = 17,400 and the other side 2,000 + 150 = 2,150.
    const QList<std::pair<QString, QString>> standing = {
        {"stockValue", "6,000 ج.م"},
        {"store_main", "5,000 ج.م"},
        {QStringLiteral("store_") + sara, "1,000 ج.م"},
        {"customersDebt", "800 ج.م"},
        {"cash", "10,300 ج.م"},
        {"wallets", "0 ج.م"},
        {"advances", "300 ج.م"},
        {"totalMine", "17,400 ج.م"},
        {"suppliersDebt", "2,000 ج.م"},
        {"customersCredit", "150 ج.م"},
        {"totalOwed", "2,150 ج.م"},
    };
    for (const auto& [name, value] : standing) EXPECT_EQ(row(s, name), value) << name.toStdString();
    EXPECT_EQ(s->findChild<RowKV*>("store_main")->key(), QStringLiteral("المخزن الرئيسي"));
    EXPECT_EQ(s->findChild<RowKV*>(QStringLiteral("store_") + sara)->key(),
              QStringLiteral("مخزن كاشير سارة"));
    // 17,400 - 2,150 = 15,250.
    EXPECT_EQ(shown(s, "net"), QStringLiteral("15,250 ج.م"));
    EXPECT_EQ(s->findChild<QLabel*>("pill")->text(), QStringLiteral("زائد"));

    // Cash moved from the box into a wallet is still the shop's.
    f.store.walletTx(WalletTxKind::topup, QString(), *wallet, 3000);
    test::settle();
    // 10,300 - 3,000. The same 3,000 appears under the wallets, so the total and the net stay put,
    // while the period's cash out grows from 200 to 3,200.
    EXPECT_EQ(row(s, "cash"), QStringLiteral("7,300 ج.م"));
    EXPECT_EQ(row(s, "wallets"), QStringLiteral("3,000 ج.م"));
    EXPECT_EQ(row(s, "totalMine"), QStringLiteral("17,400 ج.م"));
    EXPECT_EQ(shown(s, "net"), QStringLiteral("15,250 ج.م"));
    EXPECT_EQ(row(s, "cashOut"), QStringLiteral("3,200 ج.م"));
}

TEST_F(FinancialPositionTest, TheTotalReadsAsASurplusOrAShortfall) {
    // With no stock, only the cash and this one supplier are left to make up the net in each case.
    phone->stock = 0;
    auto debt = supplier(QStringLiteral("مورد"), 0);
    const struct {
        double cash;
        double supplier;  // below 0: an advance
        const char* net;
        bool surplus;
        bool advanceRow;
    } cases[] = {
        {1000, 1000, "0 ج.م", true, false},
        {1000, 1500.5, "-500.5 ج.م", false, false},
        {1000, -0.004, "1,000 ج.م", true, false},  // too small for its row, still counted
        {0, -0.02, "0.02 ج.م", true, true},
    };
    FinancialPositionScreen* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net);
        // The same page serves every case, so the cash of the case before has to go first.
        inside(f.store).cash.clear();
        if (c.cash) cash(f.store.clock().now(), c.cash);
        debt->balance = c.supplier;
        // Needed although cash() commits too: the balance changes after that commit, and a case
        // with no cash doesn't call cash() at all.
        inside(f.store).commit();
        test::settle();
        EXPECT_EQ(shown(s, "net"), QString::fromUtf8(c.net));
        EXPECT_EQ(s->findChild<QLabel*>("pill")->text(),
                  c.surplus ? QStringLiteral("زائد") : QStringLiteral("عجز"));
        EXPECT_EQ(s->findChild<QLabel*>("sentence")->text(),
                  c.surplus ? QStringLiteral("الموقف المالي زائد — ما لك يغطي ما عليك.")
                            : QStringLiteral("الموقف المالي عجز — ما عليك أكبر من ما لك."));
        EXPECT_TRUE(s->findChild<QLabel*>("net")->styleSheet().contains((c.surplus ? kGreen : kRed).name()));
        // isVisibleTo() asks whether the row would show if the page did, so the answer doesn't
        // depend on the state of the window.
        EXPECT_EQ(s->findChild<RowKV*>("advances")->isVisibleTo(s), c.advanceRow);
    }
    // A shop without a second cashier lists the main store alone.
    f.store.logout();
    // The user signed in from here on is an admin, one of those the erase below keeps. Anyone else
    // would get the lock instead of the rows.
    for (const auto& c : inside(f.store).cashiers)
        if (c->admin) f.store.login(c, QStringLiteral("1234"));
    erase_if(inside(f.store).cashiers, [](const auto& c) { return !c->admin; });
    inside(f.store).commit();
    test::settle();
    int stores = 0;
    // findChildren() also returns hidden widgets, so the removed cashier's row must be gone, not
    // just out of sight, for the count to be 1.
    for (auto* r : s->findChildren<RowKV*>())
        if (r->objectName().startsWith(QLatin1String("store_"))) ++stores;
    EXPECT_EQ(stores, 1);
}

TEST_F(FinancialPositionTest, PresetsCountCalendarDaysAndTheWeekStartsOnSaturday) {
    // Both ends are midnights and the end is exclusive. On Friday the 13th the week runs from the
    // 7th up to the 14th, seven full days; on Saturday the 7th it has only just begun and holds
    // one day. A preset name the page doesn't know gives the month so far.
    const struct {
        DateTime now;
        const char* preset;
        DateTime from;
        DateTime to;
    } cases[] = {
        {DateTime(2026, 3, 7, 9), "week", DateTime(2026, 3, 7), DateTime(2026, 3, 8)},    // a Saturday
        {DateTime(2026, 3, 13, 9), "week", DateTime(2026, 3, 7), DateTime(2026, 3, 14)},  // a Friday
        {DateTime(2026, 3, 1, 9), "month", DateTime(2026, 3, 1), DateTime(2026, 3, 2)},   // the 1st
        {DateTime(2026, 3, 1, 9), "today", DateTime(2026, 3, 1), DateTime(2026, 3, 2)},
        {DateTime(2026, 3, 13, 9), "other", DateTime(2026, 3, 1), DateTime(2026, 3, 14)},  // the month
    };
    FinancialPositionScreen* s = open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        // Set before apply(), which works out the period from the clock's present day. The page
        // was opened on another day, so both ends have to be replaced.
        f.fx.clock.set(c.now);
        s->apply(QString::fromUtf8(c.preset));
        EXPECT_EQ(s->from(), c.from);
        EXPECT_EQ(s->to(), c.to);
    }
    // Cairo's clocks go back an hour at the end of 29 October 2026: that day has 25 hours, and a
    // sale in its last hour is still today's.
    f.fx.clock.set(DateTime(2026, 10, 29, 23, 40));
    sale(DateTime(2026, 10, 29, 23, 30), 1, 400, 100);
    // Belongs to the next day: counted by mistake, it would turn 400 into 9,400. Ending the day 24
    // hours after its midnight would err the other way, stopping at 23:00 by the new clock.
    sale(DateTime(2026, 10, 30, 0, 0), 1, 9000, 100);
    f.click(s, "chip_today");
    EXPECT_EQ(s->preset(), QStringLiteral("today"));
    EXPECT_EQ(row(s, "sales"), QStringLiteral("400 ج.م"));
}

TEST_F(FinancialPositionTest, DaysPickedByHandMoveOneEndAndClearThePreset) {
    sale(DateTime(2024, 5, 10, 22), 1, 400, 100);
    sale(DateTime(2024, 5, 11, 0), 1, 9000, 100);
    FinancialPositionScreen* s = open();
    // True moves the start and false would move the end; here the end stays on the day the page
    // opened with.
    s->pickDay(true, QDate(2024, 5, 1));

    // The end through the date picker: the box opens it on the shown last day.
    QTest::mouseClick(s->findChild<QWidget*>("toBox"), Qt::LeftButton);
    test::settle();
    QWidget* dlg = f.openDialog("datePicker");
    ASSERT_TRUE(dlg);
    auto* cal = dlg->findChild<MonthCalendar*>();
    // The last day of the period, not the exclusive end, which is 2 March.
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 3, 1));
    cal->setSelectedDate(QDate(2024, 5, 10));
    f.click(dlg, "yes");
    // The picked day is included, so the end becomes the next midnight. The sale at 22:00 on the
    // 10th counts and the one at 00:00 on the 11th doesn't.
    EXPECT_EQ(s->to(), DateTime(2024, 5, 11));
    EXPECT_EQ(shown(s->findChild<QWidget*>("toBox"), "day"), QStringLiteral("2024/05/10"));
    EXPECT_EQ(s->preset(), QString());
    EXPECT_EQ(checkedChip(s), QString());
    EXPECT_EQ(row(s, "sales"), QStringLiteral("400 ج.م"));

    // Cancelling changes nothing.
    QTest::mouseClick(s->findChild<QWidget*>("fromBox"), Qt::LeftButton);
    test::settle();
    dlg = f.openDialog("datePicker");
    ASSERT_TRUE(dlg);
    f.click(dlg, "no");
    EXPECT_EQ(s->from(), DateTime(2024, 5, 1));

    // A start after the end is taken as it is: nothing falls in the period, and it reads green.
    s->pickDay(true, QDate(2024, 6, 1));
    EXPECT_EQ(row(s, "sales"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(row(s, "cashNet"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(shown(s, "profit"), QStringLiteral("0 ج.م"));
    EXPECT_TRUE(s->findChild<QLabel*>("profit")->styleSheet().contains(kGreen.name()));
}

TEST_F(FinancialPositionTest, TheDashboardsTileOpensIt) {
    const ScreenFactory make = dashboardScreenFactory(DashTarget::FinancialPosition);
    ASSERT_TRUE(make);
    // This screen isn't pushed on the navigator, so the test owns it and deletes it.
    std::unique_ptr<QWidget> screen(make(f.ctx));
    EXPECT_TRUE(qobject_cast<FinancialPositionScreen*>(screen.get()));
}

TEST_F(FinancialPositionTest, ACashierWhoIsNotAManagerSeesOnlyTheLock) {
    // Comes before open(), so the page is built with the cashier already signed in.
    f.signInCashier();
    FinancialPositionScreen* s = open();
    auto* lock = s->findChild<EmptyState*>("locked");
    EXPECT_TRUE(lock->isVisibleTo(s));
    EXPECT_EQ(lock->message(), QStringLiteral("متاح لمستخدمي الإدارة فقط"));
    EXPECT_FALSE(s->findChild<QWidget*>("position")->isVisibleTo(s));
    // An empty string, not "0 ج.م": the figures aren't filled in behind the lock, so hiding them
    // isn't the only thing that keeps them from the cashier.
    EXPECT_EQ(row(s, "totalMine"), QString());
}

}  // namespace
}  // namespace zv
