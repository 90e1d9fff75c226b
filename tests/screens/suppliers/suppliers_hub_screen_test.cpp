/*
 * Drives the supplier screens with clicks and typed text on a shop built in memory, then checks
 * both what the widgets show and what the store holds. The fixture adds suppliers, purchases and
 * cash straight to the store, and the screens are pushed onto its navigator before they are used.
 * A positive balance is money owed to the supplier and a negative one is an advance paid to them.
 * Amounts build up within a test, so a changed payment or deposit shifts the figures expected
 * after it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "data/store_inside.h"
#include "screens/counter/invoices_screen.h"
#include "screens/office/dashboard_screen.h"
#include "screens/parties/parties_screen.h"
#include "screens/shell/more_screen.h"
#include "screens/stock/product_movement_screen.h"
#include "screens/suppliers/supplier_reports.h"
#include "screens/suppliers/suppliers_hub_screen.h"
#include "screens/suppliers/suppliers_test_kit.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/dialogs.h"
#include "ui/format.h"
#include "ui/tap_frame.h"
#include "ui/views.h"

namespace zv {
namespace {

// Googletest makes a new object for each test, so no cash, party or open screen carries over from
// one to the next. The two readers use the found row without a null check, so they must be given a
// widget that has a child of that name.
class SuppliersHubTest : public ::testing::Test {
  protected:
    QString balanceOf(QWidget* row) { return row->findChild<RowKV*>("balance")->value(); }
    QString openingOf(QWidget* row) { return row->findChild<RowKV*>("opening")->value(); }
    // Pays from the row's or section's button, typing the amount (none: leave the prefill).
    void pay(QWidget* from, std::optional<QString> amount) {
        // The click opens the dialog without blocking, so the test can go on and answer it. A
        // failed ASSERT below leaves only this helper, not the test that called it.
        f.click(from, "pay");
        ASSERT_TRUE(f.openDialog("askAmount"));
        QList<std::pair<const char*, QString>> fields;
        // No amount means no entry in the list, so answerDialog types nothing and the prefill
        // stays. An empty string would be typed and wipe it.
        if (amount) fields.push_back({"field", *amount});
        ASSERT_TRUE(f.answerDialog("askAmount", fields));
        // answerDialog has already settled once after its click; this second round gives a turn to
        // events posted during the first.
        test::settle();
    }

    test::SuppliersFixture f;
};

TEST_F(SuppliersHubTest, HeaderAndTheSevenEntries) {
    auto a = f.supplier(QStringLiteral("الوكيل"), 900);
    // The tiny advance must not be netted off the debt: the hub shows 900, not 899.99.
    auto b = f.supplier(QStringLiteral("المستورد"), -0.01);
    auto* hub = f.show(new SuppliersHubScreen(f.ctx));
    EXPECT_EQ(f.text(hub, "debt"), QStringLiteral("900 ج.م"));
    EXPECT_EQ(f.text(hub, "count"), QStringLiteral("2"));
    // Advances of 0.01 or less are not shown; the line follows the store.
    EXPECT_TRUE(hub->findChild<QLabel*>("advance")->isHidden());
    // The hub is already on screen, so this checks that it follows a change in the store. The new
    // opening replaces the old -0.01, which is why the line reads 250 and not 250.01.
    f.store.setOpening(*b, -250);
    EXPECT_FALSE(hub->findChild<QLabel*>("advance")->isHidden());
    EXPECT_EQ(f.text(hub, "advance"), QStringLiteral("سلف مدفوعة لهم: 250 ج.م"));

    struct Entry {
        const char* title;
        const char* screen;  // the object name of what it opens
    };
    const Entry entries[] = {
        {"اضافة مورد جديد", "partyFormScreen"},
        {"الأرصدة الافتتاحية والمبالغ النقدية للموردين", "supplierOpeningScreen"},
        {"المبالغ المتبقية للموردين من الفواتير الآجل", "supplierOpenInvoicesScreen"},
        {"المبالغ المتبقية للموردين - تقرير", "supplierRemainingReport"},
        {"الموردين المتبقي عندهم أرصدة - تقرير", "supplierBalancesReport"},
        {"فحص ارصدة الموردين", "supplierAuditScreen"},
        {"عرض الموردين", "partiesScreen"},
    };
    // Looking the cards up by number puts them in the order of the table above, whatever order the
    // hub made them in. A hidden or missing card shortens the list.
    const auto cards = f.shown<LinkCard>(hub, "entry_1") + f.shown<LinkCard>(hub, "entry_2") +
                       f.shown<LinkCard>(hub, "entry_3") + f.shown<LinkCard>(hub, "entry_4") +
                       f.shown<LinkCard>(hub, "entry_5") + f.shown<LinkCard>(hub, "entry_6") +
                       f.shown<LinkCard>(hub, "entry_7");
    // This has to stop the test, since the loop and the clicks after it index up to 6.
    ASSERT_EQ(cards.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(cards[i]->title(), QString::fromUtf8(entries[i].title));
        QTest::mouseClick(cards[i], Qt::LeftButton);
        test::settle();
        QWidget* top = f.nav->top();
        EXPECT_EQ(top->objectName(), QLatin1String(entries[i].screen)) << i;
        // popTo takes the given screen itself off the stack, which the check for the hub below
        // depends on. The hub stays underneath all along, so the card pointers remain good for the
        // next round.
        f.nav->popTo(top);
        test::settle();
        EXPECT_EQ(f.nav->top(), hub);
    }
    // The new party is a supplier, the list lists suppliers.
    QTest::mouseClick(cards[0], Qt::LeftButton);
    test::settle();
    f.type(f.nav->top(), "name", QStringLiteral("جديد"));
    f.click(f.nav->top(), "save");
    // A new party goes to the front of the list, so the one just saved is found there. It joins
    // the two made at the start, hence the count of 3.
    EXPECT_EQ(inside(f.store).suppliers.front()->name, QStringLiteral("جديد"));
    EXPECT_EQ(f.text(hub, "count"), QStringLiteral("3"));
    QTest::mouseClick(cards[6], Qt::LeftButton);
    test::settle();
    auto* list = qobject_cast<PartiesScreen*>(f.nav->top());
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->suppliers());
}

// Calls the factories directly instead of clicking the cards, which is enough to prove which
// screen a target leads to.
TEST_F(SuppliersHubTest, TheMoreCardAndTheDashboardOpenTheHub) {
    for (const ScreenFactory& make :
         {moreScreenFactory(MoreTarget::Suppliers), dashboardScreenFactory(DashTarget::Suppliers)}) {
        // Calling an empty factory would not give a usable failure, so the test stops here first.
        ASSERT_TRUE(make);
        // No navigator takes this screen over, so the test owns it and deletes it at the end of
        // the round.
        std::unique_ptr<QWidget> screen(make(f.ctx));
        EXPECT_TRUE(qobject_cast<SuppliersHubScreen*>(screen.get()));
    }
    // The dashboard's product movement tile opens the screen without a product, to pick one.
    const ScreenFactory movement = dashboardScreenFactory(DashTarget::ProductMovement);
    ASSERT_TRUE(movement);
    std::unique_ptr<QWidget> screen(movement(f.ctx));
    auto* picked = qobject_cast<ProductMovementScreen*>(screen.get());
    ASSERT_TRUE(picked);
    EXPECT_FALSE(picked->product());
}

// Follows one supplier from a debt of 550 to an advance of 250. The debt is the opening 100, the
// first purchase's 300 and the 150 left on the second (200 less the 50 paid at once).
TEST_F(SuppliersHubTest, CashPaymentIsCheckedAgainstTheBoxAndTellsWhereItWent) {
    auto s = f.supplier(QStringLiteral("الوكيل"), 100);
    f.purchase(s, 300, 0, 5);   // فاتورة شراء 1, older
    f.purchase(s, 200, 50, 2);  // فاتورة شراء 2, 150 open
    // Recording a purchase may take the box below zero: 0 - 50 = -50. A payment made from the
    // screen may not, as the refusals below show.
    ASSERT_DOUBLE_EQ(f.store.cashBalance(), -50);
    f.deposit(50);  // the box is empty
    ASSERT_DOUBLE_EQ(s->balance, 550);
    auto* screen = f.show(new SupplierOpeningScreen(f.ctx));
    // The same row widget is read after each payment, so the screen has to update its rows in
    // place rather than build new ones.
    auto rows = f.shown(screen, "supplierRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(balanceOf(rows[0]), QStringLiteral("له 550 ج.م"));

    // 1 pound from an empty box is refused; nothing is recorded.
    const size_t moves = inside(f.store).cash.size();
    pay(rows[0], QStringLiteral("1"));
    EXPECT_EQ(f.toastText(), QStringLiteral("رصيد الصندوق غير كافٍ (0 ج.م)"));
    EXPECT_EQ(inside(f.store).cash.size(), moves);
    EXPECT_DOUBLE_EQ(s->balance, 550);

    // The dialog offers the whole balance even above the box; taking it unchanged is refused.
    f.deposit(400);
    f.click(rows[0], "pay");
    EXPECT_EQ(f.openDialog("askAmount")->findChild<QLineEdit*>("field")->text(), QStringLiteral("550"));
    // An empty list types nothing, so the prefilled 550 is what gets submitted against a box of
    // 400.
    ASSERT_TRUE(f.answerDialog("askAmount", {}));
    EXPECT_EQ(f.toastText(), QStringLiteral("رصيد الصندوق غير كافٍ (400 ج.م)"));
    EXPECT_DOUBLE_EQ(s->balance, 550);

    // Exactly the box goes through, oldest debt first: the opening, then invoice 1.
    pay(rows[0], QStringLiteral("400"));
    EXPECT_EQ(f.toastText(),
              QStringLiteral("تم السداد — اتوزّع على: الرصيد الافتتاحي: 100 ج.م • فاتورة شراء 1: 300 ج.م"));
    EXPECT_DOUBLE_EQ(s->balance, 150);
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), 0);
    EXPECT_EQ(balanceOf(rows[0]), QStringLiteral("له 150 ج.م"));

    // More than everything owed leaves an advance.
    f.deposit(1000);
    // Only 150 is still owed, so 250 of the 400 is left over and the balance becomes 150 - 400 =
    // -250.
    pay(rows[0], QStringLiteral("400"));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم السداد — اتوزّع على: فاتورة شراء 2: 150 ج.م • "
                                            "رصيد مقدم (سلفة): 250 ج.م"));
    EXPECT_DOUBLE_EQ(s->balance, -250);
    EXPECT_EQ(balanceOf(rows[0]), QStringLiteral("سلفة 250 ج.م"));

    // Cancelled or not above zero: nothing, and no message.
    f.click(rows[0], "pay");
    EXPECT_EQ(f.openDialog("askAmount")->findChild<QLineEdit*>("field")->text(), QString());
    ASSERT_TRUE(f.answerDialog("askAmount", {{"field", QStringLiteral("0")}}));
    f.click(rows[0], "pay");
    // The box holds 600 by now, so a payment of 50 would pass the cash check. The unchanged
    // balance therefore comes from the cancel alone.
    ASSERT_TRUE(f.answerDialog("askAmount", {{"field", QStringLiteral("50")}}, false));
    EXPECT_DOUBLE_EQ(s->balance, -250);
}

// The opening amount is edited as a size and a side, while the store keeps one signed number.
// Saving replaces the old opening and moves the balance by the difference, so the purchase of
// 1,000 stays in it throughout.
TEST_F(SuppliersHubTest, OpeningEditorSidesAndClears) {
    auto s = f.supplier(QStringLiteral("الوكيل"));
    // Half a hundredth is too small to show, so this row reads as a dash just like the supplier
    // with no opening at all.
    auto t = f.supplier(QStringLiteral("صغير"), 0.005);
    f.purchase(s, 1000);
    auto* screen = f.show(new SupplierOpeningScreen(f.ctx));
    auto rows = f.shown(screen, "supplierRow");
    ASSERT_EQ(rows.size(), 2);  // newest first
    EXPECT_EQ(rows[0]->findChild<QLabel*>("name")->text(), QStringLiteral("صغير"));
    EXPECT_EQ(openingOf(rows[0]), QStringLiteral("—"));
    EXPECT_EQ(openingOf(rows[1]), QStringLiteral("—"));
    EXPECT_EQ(balanceOf(rows[1]), QStringLiteral("له 1,000 ج.م"));

    auto edit = [&](QWidget* row, int side, const QString& amount, bool save = true) {
        f.click(row, "editOpening");
        auto* dlg = f.openDialog("openingDialog");
        ASSERT_TRUE(dlg);
        // Side 0 is owed to the supplier and 1 is an advance; -1 leaves the choice as the dialog
        // opened it.
        if (side >= 0) dlg->findChild<SegmentedButtons*>("side")->setSelected(side);
        f.type(dlg, "field", amount);
        f.click(dlg, save ? "yes" : "no");
        test::settle();
    };
    // An advance of 200: stored as -200, the balance moves with it.
    edit(rows[1], 1, QStringLiteral("200"));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم حفظ الرصيد الافتتاحي"));
    EXPECT_DOUBLE_EQ(s->opening, -200);
    EXPECT_DOUBLE_EQ(s->balance, 800);
    EXPECT_EQ(openingOf(rows[1]), QStringLiteral("سلفة 200 ج.م"));

    // The editor opens on what is stored; cancelling changes nothing.
    f.click(rows[1], "editOpening");
    auto* dlg = f.openDialog("openingDialog");
    // The stored -200 is shown without its sign, since the side carries it. Showing both would
    // flip the amount when saved unchanged.
    EXPECT_EQ(dlg->findChild<QLineEdit*>("field")->text(), QStringLiteral("200"));
    EXPECT_EQ(dlg->findChild<SegmentedButtons*>("side")->selected(), 1);
    f.type(dlg, "field", QStringLiteral("5000"));
    f.click(dlg, "no");
    EXPECT_DOUBLE_EQ(s->opening, -200);

    // A typed minus with the advance side gives an amount owed to the supplier.
    edit(rows[1], -1, QStringLiteral("-1,250.5"));
    EXPECT_DOUBLE_EQ(s->opening, 1250.5);
    EXPECT_DOUBLE_EQ(s->balance, 2250.5);
    EXPECT_EQ(openingOf(rows[1]), QStringLiteral("له 1,250.5 ج.م"));
    // An empty field clears it.
    edit(rows[1], 0, QString());
    EXPECT_DOUBLE_EQ(s->opening, 0);
    EXPECT_DOUBLE_EQ(s->balance, 1000);
    EXPECT_EQ(openingOf(rows[1]), QStringLiteral("—"));
    (void)t;
}

TEST_F(SuppliersHubTest, OpenInvoicesOldestFirstAndPaidFromTheSection) {
    // The screen is opened while the shop has no suppliers, so everything below also checks that
    // it follows the store.
    auto* screen = f.show(new SupplierOpenInvoicesScreen(f.ctx));
    EXPECT_FALSE(screen->findChild<EmptyState*>("empty")->isHidden());

    auto a = f.supplier(QStringLiteral("الوكيل"));
    auto b = f.supplier(QStringLiteral("المسدد"));
    auto c = f.supplier(QStringLiteral("قرش"));
    // This one is recorded first but dated later than the next, so only sorting by date, not by
    // number or order of entry, puts the other row first.
    const auto newer = f.purchase(a, 500, 100, 1);
    const auto older = f.purchase(a, 300, 0, 10);
    f.purchase(b, 200, 200);        // paid in full
    f.purchase(c, 100.01, 100, 3);  // 0.01 left: not open
    EXPECT_TRUE(screen->findChild<EmptyState*>("empty")->isHidden());
    // 400 left on one invoice and 300 on the other. The leftover 0.01 of the third supplier is not
    // added in.
    EXPECT_EQ(f.text(screen, "total"), QStringLiteral("700 ج.م"));
    auto sections = f.shown(screen, "supplierSection");
    ASSERT_EQ(sections.size(), 1);
    EXPECT_EQ(sections[0]->findChild<SectionTitle*>()->title(), QStringLiteral("الوكيل"));
    auto rows = f.shown(sections[0], "invoiceRow");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(f.text(rows[0], "title"), QStringLiteral("فاتورة شراء ") + QString::number(older->number) +
                                            QStringLiteral("  •  ") + fmtDay(older->date));
    EXPECT_EQ(f.text(rows[0], "remaining"), QStringLiteral("300 ج.م"));
    EXPECT_EQ(f.text(rows[1], "subtitle"), QStringLiteral("الإجمالي 500 ج.م — المدفوع 100 ج.م"));

    // A payment covers the oldest first; a covered invoice leaves the screen.
    f.deposit(2000);
    // 300 closes the older invoice and the remaining 50 goes to the newer one, raising its paid
    // part from 100 to 150.
    pay(sections[0], QStringLiteral("350"));
    // The rows are looked up again because the covered one is gone, while the section itself is
    // expected to survive the payment.
    rows = f.shown(sections[0], "invoiceRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(f.text(rows[0], "subtitle"), QStringLiteral("الإجمالي 500 ج.م — المدفوع 150 ج.م"));
    EXPECT_EQ(f.text(rows[0], "remaining"), QStringLiteral("350 ج.م"));
    EXPECT_EQ(f.text(screen, "total"), QStringLiteral("350 ج.م"));

    // A tap opens the invoice.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    test::settle();
    auto* detail = qobject_cast<InvoiceDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    f.nav->popTo(detail);
    test::settle();

    // The prefill is the 350 still owed. The box can cover it: 2,000 less 400 paid with the
    // purchases and 350 just now leaves 1,250.
    pay(sections[0], std::nullopt);  // the whole balance
    EXPECT_TRUE(f.shown(screen, "supplierSection").isEmpty());
    EXPECT_FALSE(screen->findChild<EmptyState*>("empty")->isHidden());
    (void)newer;
}

}  // namespace
}  // namespace zv
