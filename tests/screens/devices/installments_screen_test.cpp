/*
 * Checks installment plans from three sides: the list screen with its totals and tabs, the detail
 * screen that takes payments, and the reminder and contract texts. Test data comes in two ways:
 * plan() puts a hand-made schedule straight into the store, while sale() goes through the store's
 * own sale call and so also yields an invoice. Widgets are then found by object name, read with
 * row(), and dialogs are driven through answer(). The dates in the expected texts are counted from
 * the fixture's clock, which stands at 2026/03/01 until a test moves it.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QUrlQuery>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/bluetooth_link.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "screens/counter/invoices_screen.h"
#include "screens/devices/contract_screen.h"
#include "screens/devices/device_openers.h"
#include "screens/devices/installments_screen.h"
#include "screens/devices/plan_detail_screen.h"
#include "support/counter_fixture.h"
#include "support/pdf_probe.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/choices.h"
#include "ui/tafqeet.h"
#include "ui/views.h"

namespace zv {
namespace {

// Holds what the tests share: the counter fixture with its store, clock and navigator, and one
// customer made anew by SetUp for each test. The two builders depend on that order, since sale()
// sells to mona and needs her to exist.
class InstallmentsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The exact-text tests rely on these two values: the name signs the reminders, and name
        // and phone together fill the seller's line of the contract.
        inside(f.store).settings.storeName = QStringLiteral("موبايلات النور");
        inside(f.store).settings.phone = QStringLiteral("0222223333");
        mona = f.customer(QStringLiteral("منى"));
    }
    // A plan put straight into the store: one installment per (days from today, amount, paid).
    std::shared_ptr<InstallmentPlan> plan(const std::shared_ptr<Party>& customer,
                                          std::vector<std::tuple<int, double, double>> dues,
                                          double lateFee = 0) {
        auto p = std::make_shared<InstallmentPlan>();
        p->id = f.store.newId();
        // Numbers follow creation order, so in a new store the first plan is T-1, the second T-2.
        // The expected titles count on it.
        p->number = int(inside(f.store)._nextPlanNumber());
        p->createdAt = f.fx.clock.now();
        // The id "gone" belongs to no customer in the store, which stands for a plan whose
        // customer has been removed.
        p->customerId = customer ? customer->id : QStringLiteral("gone");
        p->lateFee = lateFee;
        int index = 1;
        for (auto [days, amount, paid] : dues) {
            Installment i;
            i.index = index++;
            // Counted from the start of the day, so the hour on the clock cannot shift an
            // installment by a day: -3 is due on 2026/02/26.
            i.due = f.fx.clock.now().startOfDay().addDays(days);
            i.amount = amount;
            i.paid = paid;
            // The installment itself decides whether it is paid, which lets a rest of a fraction
            // of a piastre count as settled. The due date then serves as the payment date.
            if (i.isPaid()) i.paidAt = i.due;
            p->schedule.push_back(i);
        }
        // Inserted at the front, so the newest plan comes first. The row numbers in the list tests
        // depend on this order.
        inside(f.store).plans.insert(inside(f.store).plans.begin(), p);
        inside(f.store).commit();
        return p;
    }
    // A sale of a serialised phone in six installments from 2026-04-01, with a guarantor.
    std::shared_ptr<InstallmentPlan> sale(bool guarantor = true) {
        // The product starts with a stock of 0; its one unit is the device added next, and the
        // sale line below has to name the same IMEI.
        auto galaxy = f.product(QStringLiteral("Galaxy A15"), 12000, 0, true);
        f.device(QStringLiteral("356938035643809"), *galaxy);
        // Stays empty when no guarantor is wanted; the contract then leaves out the third party.
        Guarantor g;
        if (guarantor) {
            g.name = QStringLiteral("كريم");
            g.idNo = QStringLiteral("28801011234567");
            g.phone = QStringLiteral("01155556666");
        }
        InstallmentSaleOptions opt;
        opt.customerIdNo = QStringLiteral("29901011234567");
        std::vector<Line> lines{
            Line(galaxy->id, galaxy->name, 1, 12000, 0, {QStringLiteral("356938035643809")})};
        // Six months, 2,000 down, a late fee of 50 and a markup of 15%. The markup is taken on
        // what is left after the down payment: 12,000 - 2,000 = 10,000, plus 1,500 gives 11,500.
        // Five installments of 1,915 make 9,575, and the sixth takes the remaining 1,925.
        return inside(f.store)
            .saveInstallmentSale(mona, DateTime(2026, 4, 1), g, lines, 6, 2000, 50, 15, opt)
            .second;
    }
    // Null text presses "no", while an empty string still presses "yes". Dialogs without a "field"
    // are answered too, since the text is set only if that widget is found. A failed ASSERT here
    // leaves this helper, not the test that called it.
    void answer(const char* dialogName, const char* text) {
        auto* dlg = f.openDialog<QDialog>(dialogName);
        ASSERT_NE(dlg, nullptr) << dialogName;
        if (auto* field = dlg->findChild<QLineEdit*>("field"); field && text)
            field->setText(QString::fromUtf8(text));
        QTest::mouseClick(dlg->findChild<QPushButton*>(text ? "yes" : "no"), Qt::LeftButton);
        test::settle();
    }
    // Asks isHidden() and not isVisible(), because a widget in a window that was not shown is
    // invisible even when nobody hid it. The marker keeps a hidden row apart from one with an
    // empty value. The name must belong to an existing row.
    static QString row(QWidget& s, const char* name) {
        auto* r = s.findChild<RowKV*>(name);
        return r->isHidden() ? QStringLiteral("<hidden>") : r->value();
    }
    test::CounterFixture f;
    std::shared_ptr<Party> mona;
};

// With no plans the cards and tabs still show their zeros, and the due tab shows its placeholder.
TEST_F(InstallmentsTest, EmptyScreen) {
    InstallmentsScreen s(f.ctx);
    EXPECT_EQ(s.findChild<StatCard*>("lateCard")->value(), QStringLiteral("0 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("soonCard")->value(), QStringLiteral("0 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("owedCard")->value(), QStringLiteral("0 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("owedCard")->title(),
              QStringLiteral("إجمالي المتبقي على العملاء (0 خطة)"));
    auto* tabs = s.findChild<SegmentedButtons*>("tabs");
    EXPECT_EQ(tabs->segment(0)->text(), QStringLiteral("مستحق (0)"));
    EXPECT_EQ(tabs->segment(1)->text(), QStringLiteral("شغالة (0)"));
    EXPECT_EQ(tabs->segment(2)->text(), QStringLiteral("خلصت (0)"));
    EXPECT_FALSE(s.findChild<EmptyState*>("noDue")->isHidden());
}

// The late card holds 1,000 - 400 = 600. The soon card adds today's 1,000 and the 500 due in three
// days, 1,500 in all. What customers owe is 2,600 on the first plan and 1,000 on the second, 3,600
// over two running plans.
TEST_F(InstallmentsTest, DueLateSoonRunningAndFinished) {
    auto karim = f.customer(QStringLiteral("كريم"));
    // Without a phone there is nobody to send a chat to, so this customer's row must not be
    // remindable.
    karim->phone.clear();
    auto a = plan(mona, {{-3, 1000, 400}, {0, 1000, 0}, {30, 1000, 0}}, 50);  // late (partly paid), today
    auto b = plan(karim, {{3, 500, 0}, {4, 500, 0}});  // soon; the fourth day is not due
    auto c = plan(nullptr, {{-10, 300, 300}});         // paid up, customer gone
    auto d = plan(mona, {{-40, 100, 99.995}});         // 0.005 left: finished
    inside(f.store).commit();
    InstallmentsScreen s(f.ctx);
    EXPECT_EQ(s.findChild<StatCard*>("lateCard")->value(), QStringLiteral("600 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("soonCard")->value(), QStringLiteral("1,500 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("owedCard")->value(), QStringLiteral("3,600 ج.م"));
    EXPECT_EQ(s.findChild<StatCard*>("owedCard")->title(),
              QStringLiteral("إجمالي المتبقي على العملاء (2 خطة)"));
    auto* tabs = s.findChild<SegmentedButtons*>("tabs");
    // Counts installments, not plans: the late one, today's and the one three days ahead. Those
    // due in 4 and 30 days stay out.
    EXPECT_EQ(tabs->segment(0)->text(), QStringLiteral("مستحق (3)"));
    EXPECT_EQ(tabs->segment(1)->text(), QStringLiteral("شغالة (2)"));
    EXPECT_EQ(tabs->segment(2)->text(), QStringLiteral("خلصت (2)"));

    // Expected rows run from the oldest due date to the newest. An installment due today is not
    // late yet, so it has a colour and a wording of its own.
    const struct {
        const char* title;
        const char* subtitle;
        const char* amount;
        QColor color;
        bool chat;
    } due[] = {
        {"منى", "T-1 • 2026/02/26 • متأخر 3 يوم", "600 ج.م", QColor(0xE5, 0x48, 0x4D), true},
        {"منى", "T-1 • 2026/03/01 • النهارده", "1,000 ج.م", QColor(0xF7, 0x93, 0x1E), true},
        {"كريم", "T-2 • 2026/03/04 • قريب", "500 ج.م", QColor(0x2F, 0x6B, 0xFF), false},
    };
    auto* m = s.dueModel();
    ASSERT_EQ(m->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const QModelIndex i = m->index(r);
        EXPECT_EQ(i.data(CardRole::Title).toString(), QString::fromUtf8(due[r].title)) << r;
        EXPECT_EQ(i.data(CardRole::Subtitle).toString(), QString::fromUtf8(due[r].subtitle)) << r;
        EXPECT_EQ(i.data(CardRole::Trailing).toString(), QString::fromUtf8(due[r].amount)) << r;
        EXPECT_EQ(i.data(CardRole::LeadColor).value<QColor>(), due[r].color) << r;
        EXPECT_EQ(bool(m->remindable(r)), due[r].chat) << r;
    }

    s.setTab(1);
    auto* running = s.planModel(1);
    ASSERT_EQ(running->rowCount(), 2);
    // The second plan was inserted in front of the first, so it takes row 0 and the first plan row
    // 1.
    EXPECT_EQ(running->planAt(0), b);
    EXPECT_EQ(running->index(1).data(CardRole::Title).toString(), QStringLiteral("منى • T-1"));
    // A partly paid installment does not count as paid, hence 0 of 3, yet its 400 does lower the
    // remaining amount from 3,000 to 2,600.
    EXPECT_EQ(running->index(1).data(CardRole::Subtitle).toString(),
              QStringLiteral("0/3 قسط • المتبقي 2,600 ج.م • 1 متأخر"));
    EXPECT_EQ(running->index(1).data(CardRole::EndIcon).toInt(), int(Icon::Warning));
    // Progress goes by money and not by installments: 400 of 3,000 is about 0.13, although no
    // installment is complete.
    EXPECT_NEAR(running->index(1).data(CardRole::Progress).toDouble(), 400.0 / 3000, 1e-9);
    EXPECT_FALSE(running->index(0).data(CardRole::EndIcon).isValid());
    s.setTab(2);
    auto* finished = s.planModel(2);
    ASSERT_EQ(finished->rowCount(), 2);
    EXPECT_EQ(finished->planAt(0), d);
    // A dash takes the place of the name when the customer id leads nowhere; the row itself is
    // kept.
    EXPECT_EQ(finished->index(1).data(CardRole::Title).toString(), QStringLiteral("— • T-3"));
    EXPECT_EQ(finished->index(0).data(CardRole::EndIcon).toInt(), int(Icon::Check));

    // A tap on the row opens the plan; the chat of a customer without phone does nothing.
    s.setTab(0);
    // Row 2 is the customer without a phone, so no link may open. Row 0 follows and must open
    // exactly one, which shows that the first call left nothing behind.
    s.remind(2);
    EXPECT_TRUE(f.fx.urls.opened().isEmpty());
    s.remind(0);
    test::settle();
    ASSERT_EQ(f.fx.urls.opened().size(), 1);
    (void)c;
}

TEST_F(InstallmentsTest, ReminderTextExactly) {
    // All three installments are open, so the remaining amount is 1,915 + 1,915 + 1,925 = 5,755.
    // The first is 32 days late, which puts its due date on 2026/01/28.
    auto p = plan(mona, {{-32, 1915, 0}, {0, 1915, 0}, {30, 1925, 0}}, 50);
    EXPECT_EQ(installmentReminder(f.store, *p, p->schedule[0], *mona),
              QStringLiteral("أهلًا منى 👋\n"
                             "بنفكّرك إن القسط رقم 1 (1,915 ج.م) كان مستحق يوم 2026/01/28 ومتأخر 32 يوم.\n"
                             "خطة التقسيط T-1 — المتبقي 5,755 ج.م (3 قسط).\n"
                             "غرامة التأخير: 50 ج.م لكل قسط متأخر.\n"
                             "*موبايلات النور*\n"));
    // Not late: no fee line, even with a late fee.
    EXPECT_EQ(installmentReminder(f.store, *p, p->schedule[1], *mona),
              QStringLiteral("أهلًا منى 👋\n"
                             "بنفكّرك إن القسط رقم 2 بقيمة 1,915 ج.م مستحق يوم 2026/03/01.\n"
                             "خطة التقسيط T-1 — المتبقي 5,755 ج.م (3 قسط).\n"
                             "*موبايلات النور*\n"));
}

// An installment sale's plan, opened from its invoice: two installments and a late fee collected.
TEST_F(InstallmentsTest, PlanFromItsInvoiceCollectsInstallmentsAndALateFee) {
    DeviceOpeners openers(f.ctx);
    auto p = sale();
    // Moved only after the sale, so the schedule still starts on 2026/04/01. By 3 May the
    // installments of 1 April and 1 May are past due and the one of 1 June is not, which makes the
    // fees 2 × 50 = 100.
    f.fx.clock.set(DateTime(2026, 5, 3, 12, 0));  // the first two are late
    std::shared_ptr<Invoice> inv;
    for (const auto& i : inside(f.store).invoices)
        if (i->id == p->invoiceId) inv = i;
    ASSERT_TRUE(inv);
    auto* invoiceScreen = new InvoiceDetailScreen(f.ctx, inv);
    f.nav->push(invoiceScreen);
    QTest::mouseClick(invoiceScreen->findChild<QPushButton*>("planButton"), Qt::LeftButton);
    auto* detail = qobject_cast<PlanDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->plan(), p);
    EXPECT_EQ(row(*detail, "r_goods"), QStringLiteral("12,000 ج.م"));
    EXPECT_EQ(row(*detail, "r_down"), QStringLiteral("2,000 ج.م"));
    EXPECT_EQ(detail->findChild<RowKV*>("r_markup")->key(), QStringLiteral("الزيادة (15%)"));
    EXPECT_EQ(row(*detail, "r_markup"), QStringLiteral("1,500 ج.م"));
    // The total is what is paid in installments: 12,000 - 2,000 + 1,500. The down payment is not
    // part of it.
    EXPECT_EQ(row(*detail, "r_total"), QStringLiteral("11,500 ج.م"));
    EXPECT_EQ(row(*detail, "r_feesDue"), QStringLiteral("100 ج.م"));
    auto* collect = detail->findChild<QPushButton*>("collect");
    EXPECT_EQ(collect->text(), QStringLiteral("تحصيل القسط 1 • 1,915 ج.م"));
    // Read after the sale, so the down payment is already outside the comparison at the end. From
    // here on come 2 × 1,915 + 100 = 3,930.
    const double cash0 = f.store.cashBalance();

    // The same button serves both rounds; its text moves on to the next open installment after
    // each payment.
    for (int k = 0; k < 2; ++k) {
        QTest::mouseClick(collect, Qt::LeftButton);
        auto* dlg = f.openDialog<QDialog>("askAmount");
        ASSERT_TRUE(dlg);
        EXPECT_EQ(dlg->findChild<QLineEdit*>("field")->text(), QStringLiteral("1915"));  // the open amount
        answer("askAmount", "1915");
    }
    EXPECT_EQ(p->paidCount(), 2);
    EXPECT_EQ(collect->text(), QStringLiteral("تحصيل القسط 3 • 1,915 ج.م"));
    EXPECT_EQ(row(*detail, "r_paid"), QStringLiteral("3,830 ج.م"));
    auto cards = detail->findChild<QWidget*>("schedule")->findChildren<QLabel*>("subtitle");
    ASSERT_EQ(cards.size(), 6);
    EXPECT_EQ(cards[0]->text(), QStringLiteral("اتدفع 2026/05/03"));
    EXPECT_EQ(cards[2]->text(), QStringLiteral("لسه"));
    // Paid late, both still owe their fee.
    EXPECT_EQ(row(*detail, "r_feesDue"), QStringLiteral("100 ج.م"));
    QTest::mouseClick(detail->findChild<QPushButton*>("collectFee"), Qt::LeftButton);
    answer("askAmount", "100");
    EXPECT_EQ(row(*detail, "r_feesDue"), QStringLiteral("<hidden>"));
    EXPECT_TRUE(detail->findChild<QPushButton*>("collectFee")->isHidden());
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 + 3930);

    // The reminder names the next installment.
    QTest::mouseClick(detail->findChild<QPushButton*>("remind"), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(f.fx.urls.opened().size(), 1);
    // The message travels percent-encoded in the link, so it is fully decoded before the
    // comparison, line breaks included.
    const QString sent = QUrlQuery(f.fx.urls.opened().front()).queryItemValue("text", QUrl::FullyDecoded);
    // Four installments are left: 11,500 - 3,830 = 7,670. Number 3 is not due before 1 June, so
    // the text has no word on the late fee.
    EXPECT_EQ(sent, QStringLiteral("أهلًا منى 👋\n"
                                   "بنفكّرك إن القسط رقم 3 بقيمة 1,915 ج.م مستحق يوم 2026/06/01.\n"
                                   "خطة التقسيط T-1 — المتبقي 7,670 ج.م (4 قسط).\n"
                                   "*موبايلات النور*\n"));
    // And the invoice link goes back to the sale.
    EXPECT_EQ(detail->findChild<QPushButton*>("invoice")->text(),
              QStringLiteral("فاتورة البيع رقم %1").arg(inv->number));
    EXPECT_FALSE(detail->findChild<QFrame*>("guarantor")->isHidden());
    EXPECT_EQ(row(*detail, "g_name"), QStringLiteral("كريم"));
}

TEST_F(InstallmentsTest, PartlyPaidLateAndFullyPaidPlans) {
    // No late fee and no sale behind this plan, so the rows and buttons that depend on them must
    // be hidden further down.
    auto p = plan(mona, {{-5, 1000, 300}, {20, 1000, 0}});
    PlanDetailScreen detail(f.ctx, p);
    auto subs = detail.findChild<QWidget*>("schedule")->findChildren<QLabel*>("subtitle");
    ASSERT_EQ(subs.size(), 2);
    EXPECT_EQ(subs[0]->text(), QStringLiteral("اتدفع منه 300 ج.م — باقي 700 ج.م"));
    auto badges = detail.findChild<QWidget*>("schedule")->findChildren<QLabel*>("badge");
    EXPECT_EQ(badges[0]->text(), QStringLiteral("1"));
    EXPECT_TRUE(badges[0]->styleSheet().contains("#e5484d"));
    // A payment above the remaining is capped; the plan closes.
    f.store.payInstallments(*p, 5000);
    // Only 300 of 2,000 had been paid, so 1,700 was open. Of the 5,000 handed over no more than
    // that is booked, and the rest does not turn the remaining amount negative.
    EXPECT_DOUBLE_EQ(p->remaining(), 0);
    EXPECT_TRUE(detail.findChild<QPushButton*>("collect")->isHidden());
    EXPECT_TRUE(detail.findChild<QPushButton*>("remind")->isHidden());
    EXPECT_TRUE(detail.findChild<RowKV*>("r_remaining")
                    ->findChild<QLabel*>("value")
                    ->styleSheet()
                    .contains("#16a34a"));
    EXPECT_TRUE(detail.findChild<RowKV*>("r_lateFee")->isHidden());
    EXPECT_TRUE(detail.findChild<QPushButton*>("invoice")->isHidden());  // no sale invoice
    EXPECT_TRUE(detail.findChild<QFrame*>("guarantor")->isHidden());
    // Looked up again after the payment, so the check does not lean on label pointers taken before
    // the schedule changed.
    subs = detail.findChild<QWidget*>("schedule")->findChildren<QLabel*>("subtitle");
    // Shows the day of payment: the installment was due twenty days later, on 2026/03/21.
    EXPECT_EQ(subs[1]->text(), QStringLiteral("اتدفع 2026/03/01"));
}

TEST_F(InstallmentsTest, ContractTextWithAGuarantorExactly) {
    auto p = sale();
    const QString dots(18, u'.');
    // The price named first includes the down payment: 2,000 + 11,500 = 13,500. The contract bears
    // the clock's date, while the installments run from April to September. Amounts in words are
    // taken from tafqeet() itself, so their wording is not what this test checks.
    const QString expected =
        QStringLiteral(
            "عقد بيع بالتقسيط رقم T-1\nبتاريخ 2026/03/01\n\n"
            "الطرف الأول (البائع): موبايلات النور — ت: 0222223333\n"
            "الطرف الثاني (المشتري): منى — بطاقة رقم: 29901011234567 — ت: 01012345678\n"
            "الطرف الثالث (الضامن): كريم — بطاقة رقم: 28801011234567 — ت: 01155556666\n\n"
            "اتفق الأطراف على أن يشتري الطرف الثاني من الطرف الأول:\n"
            "- Galaxy A15 × 1 (IMEI: 356938035643809)\n\n"
            "أولًا: الثمن الإجمالي 13,500 ج.م (") +
        tafqeet(13500) + QStringLiteral(")، دفع منه المشتري مقدمًا 2,000 ج.م (") + tafqeet(2000) +
        QStringLiteral(").\nثانيًا: يُسدَّد الباقي 11,500 ج.م (") + tafqeet(11500) +
        QStringLiteral(
            ") على 6 قسط شهري، أولها يوم 2026/04/01 وآخرها يوم 2026/09/01، وقيمة القسط 1,915 ج.م"
            " (والقسط الأخير 1,925 ج.م).\n"
            "ثالثًا: في حالة التأخر عن سداد أي قسط يلتزم المشتري بغرامة تأخير قدرها 50 ج.م عن كل قسط متأخر.\n"
            "يضمن الطرف الثالث الطرف الثاني في سداد كامل الأقساط المتبقية.\n"
            "\nتوقيع البائع: ") +
        dots + QStringLiteral("    توقيع المشتري: ") + dots + QStringLiteral("    توقيع الضامن: ") + dots +
        u'\n';
    EXPECT_EQ(ContractScreen::text(f.store, *p), expected);

    // The A4 PDF through the share button, its text read back.
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    FakeFileDialogs files;
    PrintService print(f.fx.prefs, bt, dialog);
    // The context now points at objects local to this test. They have to outlive each use by the
    // screen, and the pointers are taken back at the end.
    f.ctx.print = &print;
    f.ctx.files = &files;
    auto* screen = new ContractScreen(f.ctx, p);
    f.nav->push(screen);
    EXPECT_EQ(screen->shownText(), expected);
    // Shown as written: the four blanks between the signatures stay four.
    auto* shown = screen->findChild<QTextEdit*>("text");
    ASSERT_TRUE(shown);
    // The text view carries invisible direction marks for display, which are stripped before
    // comparing.
    EXPECT_EQ(withoutBidiMarks(shown->toPlainText()), expected);
    EXPECT_TRUE(shown->toPlainText().contains(dots + QStringLiteral("    توقيع المشتري: ")));
    EXPECT_TRUE(shown->isReadOnly());
    QTest::mouseClick(screen->findChild<QPushButton*>("share"), Qt::LeftButton);
    // The file is not expected at once after the click, so the test keeps the event loop running
    // for up to ten seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !files.saved.empty(); }, 10000));
    // The reader's text, blanks aside (it orders mixed runs its own way).
    auto flat = [](QString s) { return s.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString pdf = flat(test::pdfText(files.saved.front().bytes));
    for (const char* piece :
         {"عقد بيع بالتقسيط رقم", "T-1", "الطرف الثالث", "الضامن", "كريم", "28801011234567",
          "يضمن الطرف الثالث الطرف الثاني في سداد كامل الأقساط المتبقية", "توقيع الضامن", "2026/09/01",
          "1,925 ج.م"})
        EXPECT_TRUE(pdf.contains(flat(QString::fromUtf8(piece)))) << piece;
    // A4 is 210 mm wide, which is 210 / 25.4 × 72 = 595.28 points.
    EXPECT_NEAR(test::pdfPageSizes(files.saved.front().bytes).front().width(), 595.28, 0.5);
    // The fixture outlives the locals of this test, so its context must not keep their addresses
    // once the body ends.
    f.ctx.print = nullptr;
    f.ctx.files = nullptr;
}

TEST_F(InstallmentsTest, ContractWithoutGuarantorFeeInvoiceOrSchedule) {
    auto p = sale(false);
    p->lateFee = 0;
    inside(f.store).settings.phone.clear();
    p->customerIdNo.clear();
    mona->phone.clear();
    // The goods are listed from the sale's invoice, so removing it leaves the contract without
    // that list.
    inside(f.store).invoices.clear();
    inside(f.store).commit();
    const QString t = ContractScreen::text(f.store, *p);
    const QStringList lines = t.split(u'\n');
    EXPECT_EQ(lines[3], QStringLiteral("الطرف الأول (البائع): موبايلات النور"));
    EXPECT_EQ(lines[4], QStringLiteral("الطرف الثاني (المشتري): منى"));
    // The guarantor's line stays as an empty one instead of vanishing, so the lines after it keep
    // the positions they have in the full contract.
    EXPECT_EQ(lines[5], QString());  // in the guarantor's place
    EXPECT_EQ(lines[7], QStringLiteral("اتفق الأطراف على أن يشتري الطرف الثاني من الطرف الأول:"));
    EXPECT_EQ(lines[8], QString());  // no goods without the invoice
    // The third clause is about the late fee, which was set to 0 above.
    EXPECT_FALSE(t.contains(QStringLiteral("ثالثًا")));
    EXPECT_FALSE(t.contains(QStringLiteral("الضامن")));
    QStringList signatures;
    for (const QString& l : lines)
        if (l.startsWith(QStringLiteral("توقيع"))) signatures << l;
    EXPECT_EQ(signatures.size(), 1);
    EXPECT_TRUE(t.endsWith(QStringLiteral("توقيع المشتري: ..................\n")));

    // A plan whose schedule is empty (a hand-edited document) still gives a contract.
    p->schedule.clear();
    const QString empty = ContractScreen::text(f.store, *p);
    // With no installments there is no first or last date and no amount to name, so the sentence
    // ends right after the count. The rest reads 0 because it is summed from the schedule.
    EXPECT_TRUE(empty.contains(QStringLiteral("ثانيًا: يُسدَّد الباقي 0 ج.م (") + tafqeet(0) +
                               QStringLiteral(") على 0 قسط شهري.\n")));
    ContractScreen screen(f.ctx, p);
    EXPECT_EQ(screen.shownText(), empty);
    PlanDetailScreen detail(f.ctx, p);
    EXPECT_TRUE(detail.findChild<QPushButton*>("collect")->isHidden());
}

}  // namespace
}  // namespace zv
