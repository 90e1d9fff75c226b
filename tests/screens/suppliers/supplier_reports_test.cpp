/*
 * Checks the report of remaining debts, the report of balances on both sides and the audit of
 * supplier balances. Each screen is opened before its suppliers are added, so the later checks
 * also show that an open screen keeps up with the store. The two reports are read back as lists of
 * joined strings, which lets one comparison cover the order, the names and the amounts. The audit
 * test then goes through a correction from the question to the changed balance.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <QUrlQuery>

#include "data/store_inside.h"
#include "screens/parties/parties_screen.h"
#include "screens/suppliers/supplier_reports.h"
#include "screens/suppliers/suppliers_test_kit.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/views.h"

namespace zv {
namespace {

class SupplierReportsTest : public ::testing::Test {
  protected:
    // "name | count | balance" of each shown row of the remaining report.
    QStringList remainingRows(QWidget* report) {
        QStringList out;
        for (QWidget* r : f.shown(report, "remainingRow"))
            out << f.text(r, "name") + u'|' + f.text(r, "count") + u'|' + f.text(r, "balance");
        return out;
    }
    // Both sections of the balances report use the same row names, so the search has to stay
    // inside the section passed in.
    QStringList sectionRows(QWidget* section) {
        QStringList out;
        for (QWidget* r : f.shown(section, "balanceRow"))
            out << f.text(r, "name") + u'|' + f.text(r, "amount");
        return out;
    }

    test::SuppliersFixture f;
};

TEST_F(SupplierReportsTest, RemainingReportOrderAndShareText) {
    // The store's name becomes the heading of the shared text below.
    inside(f.store).settings.storeName = QStringLiteral("موبايلات النور");
    auto* report = f.show(new SupplierRemainingReport(f.ctx));
    auto* share = report->findChild<QToolButton*>("share");
    // Nobody owed: no share action, the empty text.
    EXPECT_FALSE(share->isVisibleTo(report));
    EXPECT_FALSE(report->findChild<EmptyState*>("empty")->isHidden());

    auto a = f.supplier(QStringLiteral("الوكيل"));
    f.purchase(a, 600, 0, 3);
    f.purchase(a, 300, 0, 1);
    auto b = f.supplier(QStringLiteral("افتتاحي فقط"), 300);
    auto c = f.supplier(QStringLiteral("المستورد"));
    f.purchase(c, 1200.5);
    f.supplier(QStringLiteral("قرش"), 0.01);
    f.supplier(QStringLiteral("سلفة"), -400);
    EXPECT_TRUE(share->isVisibleTo(report));
    EXPECT_TRUE(report->findChild<EmptyState*>("empty")->isHidden());
    // Largest debt first, with the number of open invoices in the middle. A debt made up only of
    // an opening balance is listed with 0 invoices, while the debt of 0.01 and the advance of 400
    // are left out. The total is 1200.5 + 900 + 300 = 2400.5.
    EXPECT_EQ(remainingRows(report),
              (QStringList{QStringLiteral("المستورد|1|1,200.5 ج.م"), QStringLiteral("الوكيل|2|900 ج.م"),
                           QStringLiteral("افتتاحي فقط|0|300 ج.م")}));
    EXPECT_EQ(report->findChild<RowKV*>("total")->value(), QStringLiteral("2,400.5 ج.م"));

    // The day comes from the fixture's clock, so the expected text doesn't depend on when the test
    // runs.
    const QString expected = QStringLiteral(
                                 "*موبايلات النور*\n"
                                 "المبالغ المتبقية للموردين — ") +
                             fmtDay(f.fx.clock.now()) +
                             QStringLiteral(
                                 "\n"
                                 "• المستورد: 1,200.5 ج.م (1 فاتورة مفتوحة)\n"
                                 "• الوكيل: 900 ج.م (2 فاتورة مفتوحة)\n"
                                 "• افتتاحي فقط: 300 ج.م (0 فاتورة مفتوحة)\n"
                                 "*الإجمالي: 2,400.5 ج.م*\n");
    EXPECT_EQ(report->shareText(), expected);
    QTest::mouseClick(share, Qt::LeftButton);
    test::settle();
    ASSERT_EQ(f.fx.urls.opened().size(), 1);
    // The opened link is decoded and compared with the whole text, so the line breaks and Arabic
    // letters must survive the encoding.
    EXPECT_EQ(
        QUrlQuery(f.fx.urls.opened().front()).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
        expected);

    // Paid off, a supplier leaves the report at once.
    f.deposit(5000);
    f.store.settle(*c, 1200.5);
    EXPECT_EQ(remainingRows(report).size(), 2);
    // 2400.5 - 1200.5 leaves 1200, the sum of the two suppliers still listed.
    EXPECT_EQ(report->findChild<RowKV*>("total")->value(), QStringLiteral("1,200 ج.م"));
    (void)b;
}

TEST_F(SupplierReportsTest, BalancesReportSidesOrderAndTotals) {
    auto* report = f.show(new SupplierBalancesReport(f.ctx));
    auto* owed = report->findChild<QWidget*>("owed");
    auto* advances = report->findChild<QWidget*>("advances");
    // An empty section shows its placeholder and hides its total rather than showing a zero.
    EXPECT_FALSE(owed->findChild<QLabel*>("none")->isHidden());
    EXPECT_TRUE(owed->findChild<RowKV*>("total")->isHidden());

    f.supplier(QStringLiteral("أ"), 900);
    f.supplier(QStringLiteral("ب"), 300);
    f.supplier(QStringLiteral("ج"), 1200);
    f.supplier(QStringLiteral("د"), -50);
    auto e = f.supplier(QStringLiteral("هـ"), -400);
    // A hundredth in either direction is too small to be listed and adds nothing to either total.
    f.supplier(QStringLiteral("قرش"), 0.01);
    f.supplier(QStringLiteral("قرش سالب"), -0.01);
    // Positive balances are owed to the supplier and run from the largest down: 1200 + 900 + 300 =
    // 2400.
    EXPECT_EQ(sectionRows(owed),
              (QStringList{QStringLiteral("ج|له 1,200 ج.م"), QStringLiteral("أ|له 900 ج.م"),
                           QStringLiteral("ب|له 300 ج.م")}));
    EXPECT_EQ(owed->findChild<RowKV*>("total")->value(), QStringLiteral("2,400 ج.م"));
    EXPECT_TRUE(owed->findChild<QLabel*>("none")->isHidden());
    // Negative balances are advances, shown without their sign and ordered by size, so 400 comes
    // before 50 and the total is 450.
    EXPECT_EQ(sectionRows(advances),
              (QStringList{QStringLiteral("هـ|سلفة 400 ج.م"), QStringLiteral("د|سلفة 50 ج.م")}));
    EXPECT_EQ(advances->findChild<RowKV*>("total")->value(), QStringLiteral("450 ج.م"));

    // A row opens the supplier's account.
    QTest::mouseClick(f.shown(advances, "balanceRow").front(), Qt::LeftButton);
    test::settle();
    auto* detail = qobject_cast<PartyDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    // The row clicked was the first advance, the one of 400.
    EXPECT_EQ(detail->party(), e);
}

TEST_F(SupplierReportsTest, AuditFindsTheMismatchAndCorrectsItAfterConfirmation) {
    auto* audit = f.show(new SupplierAuditScreen(f.ctx));
    // With no suppliers at all the audit reports that everything matches, with a count of 0
    // checked.
    EXPECT_EQ(f.text(audit, "status"), QStringLiteral("كل الأرصدة مطابقة"));
    EXPECT_EQ(f.text(audit, "checked"), QStringLiteral("تم فحص 0 مورد"));

    auto good = f.supplier(QStringLiteral("مضبوط"), 100);
    auto near = f.supplier(QStringLiteral("قريب"));
    auto off = f.supplier(QStringLiteral("مختلف"), 200);
    f.purchase(off, 500, 100);
    // Stored balances that drifted from the movements: by 0.009 (still matched) and by 0.01.
    near->balance = 0.009;
    // The movements give 200 + 500 - 100 = 600, so the stored balance is a hundredth too high,
    // which already counts as a mismatch.
    off->balance = 600.01;
    inside(f.store).commit();

    auto rows = f.shown(audit, "auditRow");
    ASSERT_EQ(rows.size(), 3);  // newest first
    EXPECT_EQ(f.text(rows[0], "name"), QStringLiteral("مختلف"));
    EXPECT_EQ(f.text(rows[0], "detail"), QStringLiteral("المسجّل 600.01 ج.م — المحسوب 600 ج.م"));
    // isVisibleTo asks about visibility within the row, so the answer doesn't depend on whether
    // the row itself is on screen.
    EXPECT_TRUE(rows[0]->findChild<QPushButton*>("fix")->isVisibleTo(rows[0]));
    EXPECT_FALSE(rows[0]->findChild<QLabel*>("matched")->isVisibleTo(rows[0]));
    for (QWidget* r : {rows[1], rows[2]}) {
        EXPECT_FALSE(r->findChild<QPushButton*>("fix")->isVisibleTo(r));
        EXPECT_TRUE(r->findChild<QLabel*>("matched")->isVisibleTo(r));
    }
    EXPECT_EQ(f.text(audit, "status"), QStringLiteral("عدد الحسابات غير المتطابقة: 1"));
    EXPECT_EQ(f.text(audit, "checked"), QStringLiteral("تم فحص 3 مورد"));

    // The correction names both balances and waits for the answer.
    f.click(rows[0], "fix");
    auto* ask = f.openDialog("confirm");
    ASSERT_TRUE(ask);
    QStringList texts;
    // Direction marks are removed first, as they could sit inside an amount and break the search
    // for it.
    for (QLabel* l : ask->findChildren<QLabel*>()) texts << withoutBidiMarks(l->text());
    const QString all = texts.join(u'\n');
    EXPECT_TRUE(all.contains(QStringLiteral("600.01 ج.م"))) << all.toStdString();
    // This can't be met by the stored balance, because in 600.01 the 600 is followed by a point
    // and not by the currency.
    EXPECT_TRUE(all.contains(QStringLiteral("600 ج.م"))) << all.toStdString();
    f.click(ask, "no");
    // Declining must leave the stored balance as it is, not merely close the question.
    EXPECT_DOUBLE_EQ(off->balance, 600.01);
    EXPECT_EQ(f.text(audit, "status"), QStringLiteral("عدد الحسابات غير المتطابقة: 1"));

    // The row fetched earlier is used until the end of the test, so a refresh has to update the
    // row widgets in place and not replace them.
    f.click(rows[0], "fix");
    ASSERT_TRUE(f.answerDialog("confirm", {}));
    test::settle();
    EXPECT_DOUBLE_EQ(off->balance, 600);
    EXPECT_TRUE(rows[0]->findChild<QLabel*>("matched")->isVisibleTo(rows[0]));
    EXPECT_FALSE(rows[0]->findChild<QPushButton*>("fix")->isVisibleTo(rows[0]));
    EXPECT_EQ(f.text(audit, "status"), QStringLiteral("كل الأرصدة مطابقة"));
    // The correction re-allocated the payment: the invoice is still 400 short.
    EXPECT_DOUBLE_EQ(inside(f.store).invoices.front()->settled, 0);

    // A cashier sees the mismatch but no correction.
    off->balance = 10;
    // The balance was changed just above without a commit. The audit reads it again on the
    // sign-in, so one step shows both the new mismatch and the missing button.
    f.signInCashier();
    EXPECT_EQ(f.text(audit, "status"), QStringLiteral("عدد الحسابات غير المتطابقة: 1"));
    EXPECT_FALSE(rows[0]->findChild<QPushButton*>("fix")->isVisibleTo(rows[0]));
    (void)good;
}

}  // namespace
}  // namespace zv
