/*
 * Tests the customer and supplier screens: the list with its search and totals, the form, a
 * party's statement with settlements, and the payment reminder. Parties are put straight into the
 * store or made through the form, and screens are pushed on the fixture's navigator so that
 * buttons can open further screens and dialogs. A balance has a sign whose meaning depends on the
 * kind: above zero a customer owes the shop, while for a supplier the shop owes. Most tests act
 * through the widgets and then check both the store's party and the text on display.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/parties/parties_screen.h"
#include "support/counter_fixture.h"
#include "support/text_probe.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/dialogs.h"
#include "ui/views.h"

namespace zv {
namespace {

class PartiesScreenTest : public ::testing::Test {
  protected:
    // Sets the balance directly, without an opening entry behind it. A test that needs a line in
    // the statement calls setOpening() instead.
    std::shared_ptr<Party> party(const QString& name, bool supplier, double balance,
                                 const QString& phone = {}) {
        auto p = std::make_shared<Party>();
        p->id = f.store.newId();
        p->name = name;
        p->supplier = supplier;
        p->balance = balance;
        p->phone = phone;
        inside(f.store).upsertParty(p);
        return p;
    }
    template <class T>
    T* show(T* screen) {
        // Returns the screen with its own type after the event loop has settled, so its children
        // can be looked up at once.
        f.nav->push(screen);
        test::settle();
        return screen;
    }
    // Types into the open amount dialog and presses one of its buttons.
    void answerAmount(const QString& text, bool save = true) {
        // With save false the dialog is cancelled, even though the text has been typed into its
        // field.
        ASSERT_TRUE(f.answerDialog("askAmount", {{"field", text}}, save));
    }
    // Reads the model and not the painted cards, so rows that are scrolled out of view are
    // included, in list order.
    QStringList rowTitles(QListView* list) {
        QStringList out;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            out << list->model()->index(i, 0).data(CardRole::Title).toString();
        return out;
    }

    test::CounterFixture f;
};

TEST_F(PartiesScreenTest, BalancePillByKindAndSign) {
    struct Case {
        bool supplier;
        double balance;
        QString text;
        QColor color;
    };
    const QColor red(0xE5, 0x48, 0x4D), blue(0x2F, 0x6B, 0xFF), green(0x16, 0xA3, 0x4A);
    // Amounts under 0.01 either way count as settled, so 0.009 is green and 0.01 is a debt. The
    // text drops the sign and says it in words: red when the party owes, blue when the shop owes.
    // That is why 300 is red for a customer while 500 is blue for a supplier.
    const Case cases[] = {
        {false, 0, QStringLiteral("خالص"), green},
        {false, 0.009, QStringLiteral("خالص"), green},
        {false, -0.009, QStringLiteral("خالص"), green},
        {false, 0.01, QStringLiteral("عليه 0.01 ج.م"), red},
        {false, 300, QStringLiteral("عليه 300 ج.م"), red},
        {false, -50, QStringLiteral("له 50 ج.م"), blue},
        {true, 500, QStringLiteral("له 500 ج.م"), blue},
        {true, -200, QStringLiteral("عليه 200 ج.م"), red},
        {true, 1250.5, QStringLiteral("له 1,250.5 ج.م"), blue},
    };
    for (const Case& c : cases) {
        Party p;
        p.supplier = c.supplier;
        p.balance = c.balance;
        const BalancePill pill = balancePill(p);
        EXPECT_EQ(pill.text, c.text) << c.balance;
        EXPECT_EQ(pill.color, c.color) << c.balance;
    }
}

TEST_F(PartiesScreenTest, ReminderIsThreeLinesWithTheSignedBalance) {
    Party p;
    p.name = QStringLiteral("كريم");
    // A negative balance keeps its minus sign in the reminder, unlike the pill, which turns the
    // sign into words.
    p.balance = -150;
    inside(f.store).settings.storeName = QStringLiteral("موبايلات النور");
    EXPECT_EQ(
        partyReminderText(inside(f.store).settings, p),
        QStringLiteral("السلام عليكم كريم\nنود تذكيركم بأن الرصيد المستحق لدى موبايلات النور: -150 ج.م\n"
                       "شكراً لتعاونكم."));
}

TEST_F(PartiesScreenTest, SearchNarrowsRowsWhileTheHeaderCountsEveryone) {
    party(QStringLiteral("مورد قديم"), true, 900);
    party(QStringLiteral("سامي"), false, 100, QStringLiteral("01011112222"));
    party(QStringLiteral("منى"), false, -40, QStringLiteral("01233334444"));
    party(QStringLiteral("سامح"), false, 250);
    auto* screen = show(new PartiesScreen(f.ctx, false));
    auto* list = screen->findChild<QListView*>("list");
    // Newest first, and without the supplier, who was added before them.
    EXPECT_EQ(rowTitles(list),
              (QStringList{QStringLiteral("سامح"), QStringLiteral("منى"), QStringLiteral("سامي")}));
    // Only what customers owe is added up: 100 + 250 = 350. The customer at -40 does not reduce
    // it, and the supplier's 900 belongs to the other list.
    EXPECT_EQ(screen->findChild<QLabel*>("total")->text(), QStringLiteral("350 ج.م"));
    EXPECT_EQ(screen->findChild<QLabel*>("count")->text(), QStringLiteral("3"));

    // The spaces are trimmed and a part of the name is enough, so two of the three match while the
    // count above stays 3.
    f.type(screen, "search", QStringLiteral("  سام "));
    EXPECT_EQ(rowTitles(list), (QStringList{QStringLiteral("سامح"), QStringLiteral("سامي")}));
    EXPECT_EQ(screen->findChild<QLabel*>("count")->text(), QStringLiteral("3"));
    // The search also looks in phone numbers; these digits occur only in 01233334444.
    f.type(screen, "search", QStringLiteral("3333"));
    EXPECT_EQ(rowTitles(list), QStringList{QStringLiteral("منى")});
    EXPECT_EQ(list->model()->index(0, 0).data(CardRole::Subtitle).toString(), QStringLiteral("01233334444"));
    EXPECT_EQ(list->model()->index(0, 0).data(CardRole::Pill).toString(), QStringLiteral("له 40 ج.م"));
    f.type(screen, "search", QStringLiteral("لا أحد"));
    // With no match the list gives way to the empty message instead of staying as a blank area.
    EXPECT_TRUE(list->isHidden());
    EXPECT_FALSE(screen->findChild<EmptyState*>("empty")->isHidden());

    // A new customer shows at once, first.
    f.type(screen, "search", QString());
    // Added to the store while the list is open, so the row can only come from the list following
    // the store.
    party(QStringLiteral("جديد"), false, 0);
    EXPECT_EQ(rowTitles(list).front(), QStringLiteral("جديد"));
    EXPECT_EQ(screen->findChild<QLabel*>("count")->text(), QStringLiteral("4"));

    auto* suppliers = show(new PartiesScreen(f.ctx, true, true));
    EXPECT_EQ(rowTitles(suppliers->findChild<QListView*>("list")), QStringList{QStringLiteral("مورد قديم")});
    // For suppliers the total is what the shop owes them.
    EXPECT_EQ(suppliers->findChild<QLabel*>("total")->text(), QStringLiteral("900 ج.م"));
}

TEST_F(PartiesScreenTest, FormRefusesAnEmptyNameAndSavesANewCustomerWithItsOpening) {
    auto* list = show(new PartiesScreen(f.ctx, false));
    f.click(list, "fab");
    auto* form = qobject_cast<PartyFormScreen*>(f.nav->top());
    ASSERT_TRUE(form);
    // A name of spaces counts as empty. The form must stay on top with nothing saved, so the user
    // can correct it.
    f.type(form, "name", QStringLiteral("   "));
    f.click(form, "save");
    EXPECT_EQ(f.toastText(), QStringLiteral("الاسم مطلوب"));
    EXPECT_TRUE(inside(f.store).customers.empty());
    EXPECT_EQ(f.nav->top(), form);

    f.type(form, "name", QStringLiteral("  هالة  "));
    f.type(form, "phone", QStringLiteral(" 0100 "));
    // The separator is accepted on input, so "1,500" is read as 1500.
    f.type(form, "creditLimit", QStringLiteral("1,500"));
    // A negative opening means the shop owes the customer. It becomes both the opening and the
    // starting balance, and the pill then reads 300 in the customer's favour.
    f.type(form, "opening", QStringLiteral("-300"));
    f.click(form, "save");
    EXPECT_EQ(f.toastText(), QStringLiteral("تم الحفظ بنجاح"));
    EXPECT_EQ(f.nav->top(), list);
    ASSERT_EQ(inside(f.store).customers.size(), 1u);
    const auto c = inside(f.store).customers.front();
    EXPECT_EQ(c->name, QStringLiteral("هالة"));
    EXPECT_EQ(c->phone, QStringLiteral("0100"));
    EXPECT_EQ(c->creditLimit, 1500);
    EXPECT_EQ(c->balance, -300);
    EXPECT_EQ(c->opening, -300);
    EXPECT_FALSE(c->supplier);
    EXPECT_EQ(balancePill(*c).text, QStringLiteral("له 300 ج.م"));

    // Editing shows the limit without separators and has no opening field.
    auto* edit = show(new PartyFormScreen(f.ctx, false, c));
    EXPECT_EQ(edit->findChild<QLineEdit*>("creditLimit")->text(), QStringLiteral("1500"));
    EXPECT_FALSE(edit->findChild<QLineEdit*>("opening"));
    f.type(edit, "address", QStringLiteral("المنصورة"));
    f.click(edit, "save");
    // The edit changes the same object, so c shows the new address directly, no second customer
    // appears and the balance is left alone.
    EXPECT_EQ(inside(f.store).customers.size(), 1u);
    EXPECT_EQ(c->address, QStringLiteral("المنصورة"));
    EXPECT_EQ(c->balance, -300);

    // A supplier has no credit limit; an opening of 0 makes no opening entry.
    auto* supplierForm = show(new PartyFormScreen(f.ctx, true));
    EXPECT_FALSE(supplierForm->findChild<QLineEdit*>("creditLimit"));
    f.type(supplierForm, "name", QStringLiteral("الوكيل"));
    f.type(supplierForm, "opening", QStringLiteral("0"));
    f.click(supplierForm, "save");
    ASSERT_EQ(inside(f.store).suppliers.size(), 1u);
    EXPECT_TRUE(inside(f.store).suppliers.front()->supplier);
    // An empty statement shows that the zero opening left no entry behind.
    EXPECT_TRUE(f.store.ledger(*f.store.suppliers.front()).empty());
}

TEST_F(PartiesScreenTest, SettlementAndStatement) {
    auto c = party(QStringLiteral("عادل"), false, 0, QStringLiteral("01000000000"));
    // Opened through the store and not through party(), so that the balance of 400 has an entry
    // and the statement starts with one row.
    f.store.setOpening(*c, 400);
    auto* detail = show(new PartyDetailScreen(f.ctx, c));
    EXPECT_EQ(withoutBidiMarks(detail->findChild<QLabel*>("balance")->text()), QStringLiteral("400 ج.م"));
    ASSERT_EQ(detail->ledger()->rowCount(), 1);

    // The dialog opens with the balance; cancelling or 0 does nothing.
    f.click(detail, "settle");
    EXPECT_EQ(f.openDialog<KitDialog>("askAmount")->findChild<QLineEdit*>("field")->text(),
              QStringLiteral("400"));
    answerAmount(QStringLiteral("100"), false);
    f.click(detail, "settle");
    answerAmount(QStringLiteral("0"));
    EXPECT_EQ(c->balance, 400);
    // The row count is checked along with the balance, since an entry of zero would leave the
    // balance right and still add a line.
    EXPECT_EQ(detail->ledger()->rowCount(), 1);

    f.click(detail, "settle");
    // More than the debt may be collected: 400 - 500 = -100, so the customer ends up in credit.
    answerAmount(QStringLiteral("500"));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم تسجيل التحصيل: 500 ج.م"));
    EXPECT_EQ(c->balance, -100);
    EXPECT_EQ(withoutBidiMarks(detail->findChild<QLabel*>("balance")->text()), QStringLiteral("-100 ج.م"));
    // Shown with its sign in front, not as "100-".
    EXPECT_TRUE(
        test::shownLeftToRight(detail->findChild<QLabel*>("balance")).contains(QStringLiteral("-100")));
    ASSERT_EQ(detail->ledger()->rowCount(), 2);
    // The newest entry comes first, so row 0 is the receipt and row 1 the opening. A receipt
    // lowers the balance and shows as -500, with the opposite arrow to the opening.
    const QModelIndex receipt = detail->ledger()->index(0, 0);
    EXPECT_EQ(receipt.data(CardRole::Trailing).toString(), QStringLiteral("-500 ج.م"));
    EXPECT_EQ(receipt.data(CardRole::LeadIcon).toInt(), int(Icon::ArrowDownLeft));
    EXPECT_EQ(detail->ledger()->index(1, 0).data(CardRole::LeadIcon).toInt(), int(Icon::ArrowUpRight));
    // With credit the next dialog opens empty.
    f.click(detail, "settle");
    EXPECT_EQ(f.openDialog<KitDialog>("askAmount")->findChild<QLineEdit*>("field")->text(), QString());
    // Cancelled so that no dialog is left open when the supplier's part begins.
    answerAmount(QString(), false);

    // A supplier's payment.
    auto s = party(QStringLiteral("المورد"), true, 700);
    auto* sd = show(new PartyDetailScreen(f.ctx, s));
    f.click(sd, "settle");
    answerAmount(QStringLiteral("200"));
    EXPECT_EQ(f.toastText(), QStringLiteral("تم تسجيل السداد: 200 ج.م"));
    // Paying a supplier lowers what the shop owes, 700 - 200 = 500, and the money leaves the cash
    // box, so the cash entry is negative.
    EXPECT_EQ(s->balance, 500);
    EXPECT_DOUBLE_EQ(inside(f.store).cash.front()->amount, -200);
}

TEST_F(PartiesScreenTest, ReminderNeedsAPhoneAndOpensTheChatLink) {
    auto none = party(QStringLiteral("بلا هاتف"), false, 50);
    auto* d1 = show(new PartyDetailScreen(f.ctx, none));
    // Without a phone there is nobody to send to, so the button is disabled, although this
    // customer does owe 50.
    EXPECT_FALSE(d1->findChild<QPushButton*>("remind")->isEnabled());
    EXPECT_TRUE(d1->findChild<QLabel*>("phone")->isHidden());

    auto c = party(QStringLiteral("سعيد"), false, 75, QStringLiteral("01099998888"));
    auto* d2 = show(new PartyDetailScreen(f.ctx, c));
    f.click(d2, "remind");
    ASSERT_EQ(f.fx.urls.opened().size(), 1);
    const QUrl url = f.fx.urls.opened().front();
    // The local number is turned into its international form: the leading 0 of 01099998888 gives
    // way to 20.
    EXPECT_TRUE(url.toString().contains(QStringLiteral("201099998888")));
    // Decoded fully, so that the Arabic text and the line breaks can be compared with the plain
    // reminder.
    EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              partyReminderText(inside(f.store).settings, *c));
}

}  // namespace
}  // namespace zv
