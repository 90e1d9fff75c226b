/*
 * Exercises the safe screen, where cash is deposited or spent through a dialog and the moves are
 * listed under the balance. The record helper plays the user: it opens the dialog from a button,
 * fills it and answers it, and the tests then compare the store's cash moves, the toast and the
 * labels. Expenses are stored as negative amounts and new moves go to the front of the list, which
 * is why the tests read the front entry after each recording.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/office/safe_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "ui/format.h"

namespace zv {
namespace {

class SafeScreenTest : public ::testing::Test {
  protected:
    SafeScreen* open() {
        auto* s = new SafeScreen(f.ctx);
        f.nav->push(s);
        test::settle();
        return s;
    }
    QString label(SafeScreen* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
    // Presses the button, fills the dialog and answers it ("yes", "no" or null to close it).
    void record(SafeScreen* s, const char* button, const QString& amount, const QString& note,
                const char* answer = "yes", int quickNote = -1) {
        QTest::mouseClick(s->findChild<QPushButton*>(button), Qt::LeftButton);
        auto* dlg = f.openDialog<QDialog>("cashMove");
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(dlg);
        dlg->findChild<QLineEdit*>("amount")->setText(amount);
        dlg->findChild<QLineEdit*>("note")->setText(note);
        // The quick note is pressed after the note has been typed, so a test can show that it
        // replaces the typed text. The default of -1 presses none.
        if (quickNote >= 0) dlg->findChild<QPushButton*>(QStringLiteral("quick_%1").arg(quickNote))->click();
        if (answer)
            dlg->findChild<QPushButton*>(answer)->click();
        else
            dlg->close();
        test::settle();
        test::settle();
    }
    test::CounterFixture f;
};

TEST_F(SafeScreenTest, ExpensesAreRefusedAboveTheBalanceAndDepositsNever) {
    f.store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 300);
    SafeScreen* s = open();
    EXPECT_EQ(label(s, "balance"), QStringLiteral("300 ج.م"));

    // Half a pound above the balance of 300 is refused and leaves the single opening deposit.
    // Exactly 300 is accepted below and brings the balance to 0, so the limit is inclusive.
    record(s, "expense", QStringLiteral("300.5"), QString());
    EXPECT_EQ(f.toastText(), QStringLiteral("رصيد الخزنة غير كافٍ"));
    EXPECT_EQ(inside(f.store).cash.size(), 1u);

    record(s, "expense", QStringLiteral("300"), QString());
    ASSERT_EQ(inside(f.store).cash.size(), 2u);
    EXPECT_EQ(inside(f.store).cash.front()->kind, QStringLiteral("expense"));
    EXPECT_EQ(inside(f.store).cash.front()->amount, -300);
    // With no note typed, the move gets a default one that depends on its kind: one word for
    // expenses and another for deposits.
    EXPECT_EQ(inside(f.store).cash.front()->note, QStringLiteral("مصروف"));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم التسجيل"));
    EXPECT_EQ(label(s, "balance"), QStringLiteral("0 ج.م"));

    // A deposit with an empty box and no note.
    record(s, "deposit", QStringLiteral("1,250"), QStringLiteral("  "));
    EXPECT_EQ(inside(f.store).cash.front()->kind, QStringLiteral("deposit"));
    EXPECT_EQ(inside(f.store).cash.front()->amount, 1250);
    EXPECT_EQ(inside(f.store).cash.front()->note, QStringLiteral("إيداع"));
    EXPECT_EQ(label(s, "balance"), QStringLiteral("1,250 ج.م"));
    // Today's incoming sum is 300 + 1,250 = 1,550 and the outgoing sum is 300, shown without its
    // sign. The balance is the difference, 1,250.
    EXPECT_EQ(label(s, "today"), QStringLiteral("وارد اليوم: 1,550 ج.م     منصرف اليوم: 300 ج.م"));
    EXPECT_EQ(s->model()->index(0).data(CashMoveModel::SubtitleRole).toString(),
              QStringLiteral("إيداع  •  ") + fmtDate(f.store.clock().now()));
}

TEST_F(SafeScreenTest, QuickNotesAndTypedNotes) {
    f.store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 1000);
    SafeScreen* s = open();
    record(s, "expense", QStringLiteral("50"), QStringLiteral("شيء"), "yes", 0);
    EXPECT_EQ(inside(f.store).cash.front()->note, QStringLiteral("كهرباء"));
    record(s, "expense", QStringLiteral("20"), QStringLiteral("  شاي للزباين "));
    EXPECT_EQ(inside(f.store).cash.front()->note, QStringLiteral("شاي للزباين"));
}

TEST_F(SafeScreenTest, NothingIsRecordedForAnEmptyOrNonPositiveAmountOrACancel) {
    f.store.addCash(QStringLiteral("deposit"), QString(), 500);
    SafeScreen* s = open();
    const struct {
        const char* button;
        const char* amount;
        const char* answer;
    } cases[] = {
        {"expense", "0", "yes"},   {"expense", "-20", "yes"}, {"deposit", "", "yes"},
        {"deposit", "abc", "yes"}, {"expense", "50", "no"},   {"deposit", "50", nullptr},
    };
    // Refused amounts and both ways of cancelling behave alike: the opening deposit stays the only
    // move and no toast appears. The null answer closes the dialog without pressing a button.
    for (const auto& c : cases) {
        record(s, c.button, QString::fromUtf8(c.amount), QString(), c.answer);
        EXPECT_EQ(inside(f.store).cash.size(), 1u) << c.button << " " << c.amount;
        EXPECT_EQ(f.toastText(), QString()) << c.button << " " << c.amount;
    }
}

TEST_F(SafeScreenTest, ListsTheLatestHundredButCountsEveryMove) {
    // 150 moves of 10 each, the first 30 of them yesterday.
    const DateTime now = f.store.clock().now();
    // Moves are posted directly because they need a date of their own. Every third one, starting
    // with move 0, is money out, and odd numbers are wallet moves. One commit after the loop
    // announces them all.
    for (int i = 0; i < 150; ++i)
        inside(f.store)._postCash(i < 30 ? now.addDays(-1) : now,
                                  i % 2 ? QStringLiteral("wallet") : QStringLiteral("sale"),
                                  QStringLiteral("حركة %1").arg(i), i % 3 ? 10 : -10, std::nullopt);
    inside(f.store).commit();
    SafeScreen* s = open();
    ASSERT_EQ(s->model()->rowCount(), 100);
    EXPECT_EQ(s->model()->index(0).data(CashMoveModel::NoteRole).toString(), QStringLiteral("حركة 149"));
    EXPECT_EQ(s->model()->index(0).data(CashMoveModel::SubtitleRole).toString().section(u' ', 0, 0),
              QStringLiteral("محافظ"));
    // Rows run from newest to oldest, so 100 rows cover moves 149 down to 50. Row 1 is move 148,
    // money in; row 2 is move 147, which divides by 3 and is money out.
    EXPECT_EQ(s->model()->index(99).data(CashMoveModel::NoteRole).toString(), QStringLiteral("حركة 50"));
    EXPECT_EQ(s->model()->index(1).data(CashMoveModel::AmountRole).toString(), QStringLiteral("10 ج.م"));
    EXPECT_EQ(s->model()->index(2).data(CashMoveModel::AmountRole).toString(), QStringLiteral("-10 ج.م"));
    EXPECT_TRUE(s->model()->index(2).data(CashMoveModel::OutRole).toBool());
    // 100 in, 50 out in all: balance 500; today (moves 30..149): 80 in, 40 out.
    EXPECT_EQ(label(s, "balance"), QStringLiteral("500 ج.م"));
    EXPECT_EQ(label(s, "today"), QStringLiteral("وارد اليوم: 800 ج.م     منصرف اليوم: 400 ج.م"));
}

}  // namespace
}  // namespace zv
