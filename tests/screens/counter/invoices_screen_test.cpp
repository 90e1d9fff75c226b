/*
 * Checks how invoices are presented: the status pill, the tabbed list, the detail card, the share
 * text and the way into the print sheet. The tests put invoices straight into the store's list
 * through inside(), then build a screen or call a free function and compare exact Arabic strings.
 * Data is in place before a screen is built, and a test that changes the store under an open
 * screen commits before it looks again. Card cells are read by row and part name; the layout tests
 * also show the screen and compare cell rectangles with the text that was drawn.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <algorithm>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/bluetooth_link.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "screens/counter/invoices_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/text_probe.h"
#include "ui/bidi.h"
#include "ui/theme.h"
#include "ui/top_bar.h"
#include "ui/views.h"

namespace zv {
namespace {

class InvoicesTest : public ::testing::Test {
  protected:
    // The single line has quantity 1 and price `total`, so the invoice total equals `total` as
    // long as the caller sets no discount. A negative total alone does not make a return; callers
    // set returnOf for that. The store holds the same shared object, so fields changed on the
    // result also change the stored invoice.
    std::shared_ptr<Invoice> invoice(const QString& type, double total, double paid,
                                     const QString& source = "pos") {
        auto inv = std::make_shared<Invoice>();
        inv->id = f.store.newId();
        // Counted before the insert below: the first invoice in an empty list gets 7, the next one
        // 8. The share text test expects number 7.
        inv->number = qint64(inside(f.store).invoices.size()) + 7;
        inv->type = type;
        inv->partyName = QStringLiteral("عميل نقدي");
        inv->lines.push_back(Line(QStringLiteral("p1"), QStringLiteral("شاحن"), 1, total, 10));
        inv->paid = paid;
        inv->date = DateTime(2026, 3, 1, 10, 30);
        inv->source = source;
        inv->cashier = QStringLiteral("أحمد");
        // Inserted at the front because the list runs from newest to oldest; the expected order in
        // the tab test depends on it.
        inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
        return inv;
    }
    // A used phone of 2,500 taken in part payment of `inv`, of a product the shop no longer has.
    std::shared_ptr<UsedBuy> tradeIn(const Invoice& inv) {
        auto trade = std::make_shared<UsedBuy>();
        trade->id = f.store.newId();
        trade->productId = QStringLiteral("gone");
        trade->price = 2500;
        trade->tradeInInvoiceId = inv.id;
        // Only placed in the list here. A test whose screen is already open must also commit the
        // returned trade.
        inside(f.store).usedBuys.insert(inside(f.store).usedBuys.begin(), trade);
        return trade;
    }
    static QString value(const InvoiceDetailScreen& screen, const char* row, const char* part = "value") {
        const auto t = screen.cardText(row, part);
        if (!t) return QStringLiteral("<none>");
        return t->shown ? withoutBidiMarks(t->text) : QStringLiteral("<hidden>");
    }
    static QString key(const InvoiceDetailScreen& screen, const char* row) {
        return value(screen, row, "key");
    }
    test::CounterFixture f;
};

// The remainder is total less paid less settled, and a pill announces it only above 0.01. With 100
// and 99.989 the rest is 0.011, which is shown rounded as 0.01. An unpaid "tovrix" sale shows its
// remainder, and only a paid one shows the source name. A return keeps its own label, although
// -100 against -20 would leave an amount.
TEST_F(InvoicesTest, PillRules) {
    const struct {
        double total, paid, settled;
        const char* source;
        bool isReturn;
        const char* text;
    } cases[] = {
        {100, 99.99, 0, "pos", false, "مدفوعة"},  // exactly 0.01 left counts as paid
        {100, 99.989, 0, "pos", false, "متبقي 0.01 ج.م"},
        {100, 0, 100, "pos", false, "مدفوعة"},
        {100, 0, 0, "tovrix", false, "متبقي 100 ج.م"},
        {100, 100, 0, "tovrix", false, "Tovrix"},
        {-100, -20, 0, "pos", true, "مرتجع"},
    };
    for (const auto& c : cases) {
        auto inv = invoice(QStringLiteral("sale"), c.total, c.paid, QString::fromUtf8(c.source));
        inv->settled = c.settled;
        if (c.isReturn) inv->returnOf = QStringLiteral("x");
        EXPECT_EQ(invoicePill(*inv).text, QString::fromUtf8(c.text)) << c.total << " " << c.paid;
    }
}

TEST_F(InvoicesTest, TabsSplitBySourceAndType) {
    invoice(QStringLiteral("sale"), 100, 100);
    invoice(QStringLiteral("sale"), 200, 200, QStringLiteral("online"));
    invoice(QStringLiteral("purchase"), 300, 0);
    auto ret = invoice(QStringLiteral("sale"), -100, -100);
    ret->returnOf = QStringLiteral("x");
    InvoicesScreen screen(f.ctx);
    // Visits all three tabs before any of their models is read; the end of the test also expects
    // one empty state for each tab.
    for (int t = 0; t < 3; ++t) screen.setTab(t);
    // Identifies invoices by their formatted total, so every invoice of this test has a different
    // amount.
    auto names = [&](int tab) {
        QStringList out;
        for (int r = 0; r < screen.model(tab)->rowCount(); ++r)
            out << screen.model(tab)
                       ->data(screen.model(tab)->index(r), InvoiceListModel::TotalRole)
                       .toString();
        return out;
    };
    // The return was inserted last and so comes first. It stays in the sales tab with the counter
    // sale, while the online sale and the purchase each have a tab of their own.
    EXPECT_EQ(names(0), (QStringList{QStringLiteral("-100 ج.م"), QStringLiteral("100 ج.م")}));
    EXPECT_EQ(names(1), QStringList{QStringLiteral("200 ج.م")});
    EXPECT_EQ(names(2), QStringList{QStringLiteral("300 ج.م")});

    inside(f.store).invoices.clear();
    // Clearing the list directly is followed by a commit, after which the open screen must have
    // swapped its lists for the empty states.
    inside(f.store).commit();
    const auto empties = screen.findChildren<EmptyState*>();
    ASSERT_EQ(empties.size(), 3);
    for (auto* e : empties) {
        // isHidden() reads the widget's own hidden flag, so it works here although the screen was
        // never shown; isVisible() would be false in any case.
        EXPECT_FALSE(e->isHidden());
        EXPECT_EQ(e->message(), QStringLiteral("لا توجد فواتير"));
    }
}

TEST_F(InvoicesTest, ShareTextExactly) {
    inside(f.store).settings.storeName = QStringLiteral("موبايلات النور");
    inside(f.store).settings.footer = QStringLiteral("شكراً لتعاملكم معنا");
    auto inv = invoice(QStringLiteral("sale"), 0, 0);
    inv->partyName = QStringLiteral("منى");
    // The lines come to 2 × 7,500 + 1.5 × 100 = 15,150, and the discount of 150 brings the total
    // to 15,000. Of the 10,000 paid, 3,000 was the used phone, which leaves 7,000 in cash. The
    // remainder is 15,000 - 10,000 - 1,000 settled = 4,000.
    inv->lines = {Line(QStringLiteral("p1"), QStringLiteral("جالاكسي A15"), 2, 7500, 6000,
                       {QStringLiteral("356938035643809"), QStringLiteral("356938035643817")}),
                  Line(QStringLiteral("p2"), QStringLiteral("جراب"), 1.5, 100, 20)};
    inv->discount = 150;
    inv->paid = 10000;
    inv->settled = 1000;
    // The trade-in need not be in the store: the function takes it by pointer and its product name
    // as a separate argument.
    UsedBuy trade;
    trade.price = 3000;
    const QString expected = QStringLiteral(
        "*موبايلات النور*\n"
        "فاتورة بيع رقم 7\n"
        "التاريخ: 2026/03/01  10:30 AM\n"
        "العميل: منى\n"
        "----------------\n"
        "• جالاكسي A15 × 2 = 15,000 ج.م\n"
        "   IMEI 356938035643809\n"
        "   IMEI 356938035643817\n"
        "• جراب × 1.5 = 150 ج.م\n"
        "----------------\n"
        "الخصم: 150 ج.م\n"
        "*الإجمالي: 15,000 ج.م*\n"
        "المدفوع: 10,000 ج.م\n"
        "منها استبدال جهاز آيفون 11: 3,000 ج.م\n"
        "والكاش: 7,000 ج.م\n"
        "المتبقي: 4,000 ج.م\n"
        "شكراً لتعاملكم معنا\n");
    EXPECT_EQ(invoiceShareText(inside(f.store).settings, *inv, &trade, QStringLiteral("آيفون 11")), expected);

    // No discount, nothing left, no trade-in: those lines go.
    inv->discount = 0;
    // Without the discount the total is 15,150 again, so this amount leaves nothing to pay.
    inv->paid = 15150;
    inv->settled = 0;
    const QString text = invoiceShareText(inside(f.store).settings, *inv, nullptr, {});
    EXPECT_FALSE(text.contains(QStringLiteral("الخصم")));
    EXPECT_FALSE(text.contains(QStringLiteral("المتبقي")));
    // Matching the paid line and the footer together also proves that no trade-in or cash line
    // stands between them.
    EXPECT_TRUE(text.endsWith(QStringLiteral("المدفوع: 15,150 ج.م\nشكراً لتعاملكم معنا\n")));
}

// 400 paid at the sale and 600 settled later cover the 1,000, so the remaining row disappears. The
// method still reads as credit, because a later settlement does not turn the sale into a cash one.
TEST_F(InvoicesTest, DetailOfACreditSaleSettledLater) {
    auto c = f.customer(QStringLiteral("منى"));
    auto inv = invoice(QStringLiteral("sale"), 1000, 400);
    // Ties the invoice to the customer record, which is where the phone number in the chat address
    // comes from; the name alone would make it a walk-in sale.
    inv->partyId = c->id;
    inv->partyName = c->name;
    inv->settled = 600;
    InvoiceDetailScreen screen(f.ctx, inv);
    EXPECT_EQ(value(screen, "r_method"), QStringLiteral("آجل"));
    EXPECT_EQ(value(screen, "r_settled"), QStringLiteral("600 ج.م"));
    EXPECT_EQ(value(screen, "r_remaining"), QStringLiteral("<hidden>"));
    EXPECT_EQ(value(screen, "r_discount"), QStringLiteral("<hidden>"));
    EXPECT_EQ(value(screen, "r_store"), QStringLiteral("المخزن الرئيسي"));
    EXPECT_EQ(value(screen, "r_source"), QStringLiteral("<hidden>"));
    EXPECT_TRUE(screen.findChild<QPushButton*>("planButton")->isHidden());

    // The share button opens the chat with the party's phone and the text.
    QTest::mouseClick(screen.findChild<QPushButton*>("share"), Qt::LeftButton);
    test::settle();
    ASSERT_FALSE(f.fx.urls.opened().isEmpty());
    EXPECT_TRUE(f.fx.urls.opened().back().toString().contains(QStringLiteral("201012345678")));
}

// The card labels the party of a purchase as the supplier, while the share text uses the customer
// label for purchases too. An installment plan takes precedence in the payment method: the sale is
// paid in full, yet it reads as the plan, not as cash.
TEST_F(InvoicesTest, DetailOfAPurchaseAndOfAPlan) {
    auto inv = invoice(QStringLiteral("purchase"), 500, 500);
    InvoiceDetailScreen purchase(f.ctx, inv);
    EXPECT_EQ(key(purchase, "r_party"), QStringLiteral("المورد"));
    EXPECT_TRUE(purchase.shareText().contains(QStringLiteral("العميل: ")));
    EXPECT_EQ(purchase.paymentMethod(), QStringLiteral("نقدي"));

    auto sale = invoice(QStringLiteral("sale"), 1000, 1000);
    auto plan = std::make_shared<InstallmentPlan>();
    plan->number = 4;
    plan->invoiceId = sale->id;
    // 600 over 6 installments is 100 each, so the 100 paid on the next line completes exactly one
    // and the button reads 1/6.
    plan->schedule = buildSchedule(DateTime(2026, 4, 1), 6, 600);
    plan->schedule[0].paid = 100;
    // The plan is found through its invoiceId and has to be in the store before the detail screen
    // is built.
    inside(f.store).plans.insert(inside(f.store).plans.begin(), plan);
    InvoiceDetailScreen detail(f.ctx, sale);
    EXPECT_EQ(detail.paymentMethod(), QStringLiteral("تقسيط T-4"));
    EXPECT_EQ(withoutBidiMarks(detail.findChild<QPushButton*>("planButton")->text()),
              QStringLiteral("خطة التقسيط T-4 • 1/6 قسط"));
    EXPECT_FALSE(detail.findChild<QPushButton*>("planButton")->isHidden());
}

TEST_F(InvoicesTest, PrintButtonOpensThePrintSheetOfTheInvoice) {
    auto inv = invoice(QStringLiteral("sale"), 250, 250);
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    FakeFileDialogs files;
    // The service and its fakes live on this test's stack, and the context only borrows pointers
    // to them.
    PrintService print(f.fx.prefs, bt, dialog);
    f.ctx.print = &print;
    f.ctx.files = &files;
    auto* screen = new InvoiceDetailScreen(f.ctx, inv);
    f.nav->push(screen);
    test::settle();
    QTest::mouseClick(screen->findChild<QPushButton*>("print"), Qt::LeftButton);
    test::settle();
    // Looked up from the window, because the sheet is not expected among the children of the
    // invoice screen.
    auto* sheet = f.nav->window()->findChild<QWidget*>("invoicePrintSheet");
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The order matters: the pages go first, while the print service and fakes they may use still
    // exist. Then the context drops its pointers, since the fixture outlives these locals.
    f.nav->popAll();
    test::settle();
    f.ctx.print = nullptr;
    f.ctx.files = nullptr;
}

// The remaining amount counts only above 0.01, in the card and in the message text alike.
TEST_F(InvoicesTest, DetailRemainderAtTheEdge) {
    // `row` is the expected text of the remaining row and `line` tells whether the share text has
    // a remaining line. For 99.989 the rest is 0.011, shown as 0.01.
    const struct {
        double paid;
        const char* row;
        bool line;
    } cases[] = {
        {99.99, "<hidden>", false},
        {99.989, "0.01 ج.م", true},
    };
    for (const auto& c : cases) {
        auto inv = invoice(QStringLiteral("sale"), 100, c.paid);
        InvoiceDetailScreen screen(f.ctx, inv);
        EXPECT_EQ(value(screen, "r_remaining"), QString::fromUtf8(c.row)) << c.paid;
        // The leading newline ties the match to the start of a line, so the word inside another
        // line would not count.
        EXPECT_EQ(screen.shareText().contains(QStringLiteral("\nالمتبقي: ")), c.line) << c.paid;
    }
}

TEST_F(InvoicesTest, DetailOfAReturnAnOnlineSaleAndAWalkInSale) {
    auto ret = invoice(QStringLiteral("sale"), -100, -100);
    ret->returnOf = QStringLiteral("x");
    InvoiceDetailScreen retScreen(f.ctx, ret);
    QStringList titles;
    // The title is one of several labels in the top bar, so all their texts are collected and
    // searched; the joined list is printed on failure.
    for (auto* l : retScreen.findChild<TopBar*>()->findChildren<QLabel*>()) titles << l->text();
    EXPECT_TRUE(titles.contains(QStringLiteral("مرتجع مبيعات #") + QString::number(ret->number)))
        << titles.join(u'|').toStdString();

    auto online = invoice(QStringLiteral("sale"), 300, 300, QStringLiteral("tovrix"));
    InvoiceDetailScreen onlineScreen(f.ctx, online);
    EXPECT_EQ(value(onlineScreen, "r_source"), online->sourceLabel());
    // Without this check the comparison above would also pass if both the row and the label were
    // empty.
    EXPECT_FALSE(online->sourceLabel().isEmpty());

    // A walk-in sale opens the chat with no phone number.
    auto walkIn = invoice(QStringLiteral("sale"), 50, 50);
    InvoiceDetailScreen walkInScreen(f.ctx, walkIn);
    EXPECT_EQ(value(walkInScreen, "r_party"), QStringLiteral("عميل نقدي"));
    EXPECT_EQ(value(walkInScreen, "r_method"), QStringLiteral("نقدي"));
    QTest::mouseClick(walkInScreen.findChild<QPushButton*>("share"), Qt::LeftButton);
    test::settle();
    ASSERT_FALSE(f.fx.urls.opened().isEmpty());
    // With no number the query follows the slash directly; a customer's phone would stand between
    // them.
    EXPECT_TRUE(f.fx.urls.opened().back().toString().startsWith(QStringLiteral("https://wa.me/?text=")));
}

// The trade-in's product id matches nothing in the store, so its name is empty: the card shows
// empty brackets and the share text a blank before the colon. The amounts do not depend on the
// product: 7,000 paid less 2,500 leaves 4,500 in cash.
TEST_F(InvoicesTest, DetailShowsSerialsAndTheTradeInEvenWhenItsProductIsGone) {
    auto inv = invoice(QStringLiteral("sale"), 0, 7000);
    inv->lines = {Line(QStringLiteral("p1"), QStringLiteral("جالاكسي <A15> & كفر"), 1, 7000, 6000,
                       {QStringLiteral("356938035643809"), QStringLiteral("356938035643817")})};
    tradeIn(*inv);
    InvoiceDetailScreen screen(f.ctx, inv);
    EXPECT_EQ(key(screen, "r_trade"), QStringLiteral("  منها جهاز استبدال ()"));
    EXPECT_EQ(value(screen, "r_trade"), QStringLiteral("2,500 ج.م"));
    EXPECT_EQ(value(screen, "r_tradeCash"), QStringLiteral("4,500 ج.م"));
    EXPECT_TRUE(
        screen.shareText().contains(QStringLiteral("منها استبدال جهاز : 2,500 ج.م\nوالكاش: 4,500 ج.م\n")));

    // One line of the card: the name as typed, then one IMEI row per serial in order.
    auto* name = screen.findChild<QLabel*>("lineName");
    ASSERT_NE(name, nullptr);
    // The label holds rich text, so the name's "<", ">" and "&" must have been escaped. Reading
    // the HTML back as plain text shows whether they survived; an unescaped "<A15>" would be taken
    // for a tag and vanish.
    QTextDocument doc;
    doc.setHtml(name->text());
    EXPECT_EQ(withoutBidiMarks(doc.toPlainText()),
              QStringLiteral("جالاكسي <A15> & كفر\nIMEI 356938035643809\nIMEI 356938035643817"));
}

// Each line's cells stand in the columns of the heads, from the start edge: the name, the quantity, the
// price and the line's total, each drawn in its place.
TEST_F(InvoicesTest, DetailLinesShowEachCellInItsColumn) {
    auto inv = invoice(QStringLiteral("sale"), 0, 0);
    inv->lines = {Line(QStringLiteral("p1"), QStringLiteral("شاحن"), 2, 150, 10),
                  Line(QStringLiteral("p2"), QStringLiteral("Galaxy A15"), 1, 7500, 6000)};
    const struct {
        const char* line;
        const char* cells[4];
    } lines[] = {
        {"line0", {"شاحن", "2", "150", "300"}},
        {"line1", {"Galaxy A15", "1", "7,500", "7,500"}},
    };
    const char* parts[] = {"name", "qty", "price", "total"};
    // Both directions are checked on a fresh screen, because the start edge is on the right in one
    // and on the left in the other.
    for (Qt::LayoutDirection dir : {Qt::RightToLeft, Qt::LeftToRight}) {
        InvoiceDetailScreen screen(f.ctx, inv);
        screen.setLayoutDirection(dir);
        screen.resize(420, 900);
        // The rectangles and the drawn text are only worth reading once the screen has its size,
        // is shown and has been laid out.
        screen.show();
        test::settle();
        const QList<test::DrawnText> drawn = test::drawnTexts(screen.card());
        for (const auto& l : lines) {
            QList<QRect> cells;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(value(screen, l.line, parts[i]), QString::fromUtf8(l.cells[i]))
                    << l.line << parts[i];
                const auto t = screen.cardText(l.line, parts[i]);
                ASSERT_TRUE(t);
                cells << t->rect;
                // A cell counts as painted if some drawn piece has its centre inside the cell and
                // is the beginning of the expected text, which lets a text be drawn in several
                // pieces. Blank pieces are skipped, since every string starts with an empty one.
                const bool painted = std::any_of(drawn.begin(), drawn.end(), [&](const test::DrawnText& d) {
                    const QString piece = withoutBidiMarks(d.text).trimmed();
                    return t->rect.contains(d.box.center().toPoint()) && !piece.isEmpty() &&
                           QString::fromUtf8(l.cells[i]).startsWith(piece);
                });
                EXPECT_TRUE(painted) << l.line << " " << parts[i] << " " << dir;
            }
            for (int i = 1; i < 4; ++i) {
                // The next column lies further from the start edge, on the same line.
                if (dir == Qt::RightToLeft)
                    EXPECT_LT(cells[i].right(), cells[i - 1].left()) << l.line << " " << parts[i];
                else
                    EXPECT_GT(cells[i].left(), cells[i - 1].right()) << l.line << " " << parts[i];
                EXPECT_EQ(cells[i].top(), cells[0].top()) << l.line << " " << parts[i];
            }
        }
        EXPECT_GT(screen.cardText("line1", "name")->rect.top(),
                  screen.cardText("line0", "name")->rect.bottom());
        // Two lines give line0 and line1 only; asking for a third yields no cell at all, not a
        // hidden one.
        EXPECT_FALSE(screen.cardText("line2", "name"));
    }
}

// A hidden row takes no room: the shown rows around it stand as far apart as any two rows next to
// each other. A row that a later change brings in (a trade-in recorded for the invoice) is laid out and
// painted in its place, below the paid amount, and pushes the rows after it down.
TEST_F(InvoicesTest, DetailRowsTakeRoomOnlyWhileShown) {
    auto inv = invoice(QStringLiteral("sale"), 7000, 7000);
    InvoiceDetailScreen screen(f.ctx, inv);
    screen.resize(420, 900);
    screen.show();
    test::settle();
    EXPECT_EQ(value(screen, "r_discount"), QStringLiteral("<hidden>"));
    EXPECT_EQ(value(screen, "r_trade"), QStringLiteral("<hidden>"));
    // The distance from the bottom of one row's label to the top of the next. As bottom() is the
    // last pixel inside the rectangle, touching rows give 1 and overlapping rows 0 or less.
    auto gap = [&](const char* above, const char* below) {
        return screen.cardText(below, "key")->rect.top() - screen.cardText(above, "key")->rect.bottom();
    };
    // The discount row lies hidden between subtotal and total. If it still took up room, this gap
    // would be wider than the one between two plain neighbours.
    EXPECT_EQ(gap("r_subtotal", "r_total"), gap("r_date", "r_cashier"));
    EXPECT_GT(gap("r_date", "r_cashier"), 0);
    // Positions are copied before the trade-in is added, to be compared with the layout after it.
    const QRect paid = screen.cardText("r_paid", "value")->rect;
    const QRect wordsBefore = screen.card()->findChild<QLabel*>("tafqeet")->geometry();

    auto trade = tradeIn(*inv);
    // tradeIn() has already put the record in the list; this commit names it as the change, and
    // the open screen has to follow. The 7,000 paid then splits into 2,500 for the phone and 4,500
    // in cash.
    inside(f.store).commit(Changes{}.add(trade));
    test::settle();

    EXPECT_EQ(value(screen, "r_trade"), QStringLiteral("2,500 ج.م"));
    EXPECT_EQ(value(screen, "r_tradeCash"), QStringLiteral("4,500 ج.م"));
    const QRect row = screen.cardText("r_trade", "value")->rect;
    const QRect cash = screen.cardText("r_tradeCash", "value")->rect;
    EXPECT_GT(row.top(), paid.bottom());
    EXPECT_GT(cash.top(), row.bottom());
    EXPECT_GT(screen.card()->findChild<QLabel*>("tafqeet")->geometry().top(), wordsBefore.top());
    EXPECT_TRUE(screen.card()->rect().contains(cash));
    // Cell texts and rectangles could be right with nothing painted, so the amounts are also
    // looked for in what the card really draws.
    const QString shown = test::shownLeftToRight(screen.card());
    EXPECT_TRUE(shown.contains(QStringLiteral("2,500"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("4,500"))) << shown.toStdString();
}

// The card's amounts take their colour and weight from the application's theme: the paid amount
// green, what is left red, the total bold, the rest in the text colour.
TEST_F(InvoicesTest, DetailAmountsShowInTheirColours) {
    // The style sheet belongs to the whole application, so the destructor clears it again, also
    // when an ASSERT leaves the test early. Being declared before the screen, the theme is removed
    // after the screen is gone.
    struct ThemeInForce {
        ThemeInForce() { applyTheme(buildTheme(appPalettes()[0])); }
        ~ThemeInForce() { qApp->setStyleSheet(QString()); }
    } theme;
    // Only 400 of 1,000 is paid, so the remaining row is shown and its colour can be checked.
    auto inv = invoice(QStringLiteral("sale"), 1000, 400);
    InvoiceDetailScreen screen(f.ctx, inv);
    screen.resize(800, 900);
    screen.show();
    test::settle();
    const QList<test::DrawnText> drawn = test::drawnTexts(screen.card());
    const struct {
        const char* row;
        QColor color;
        bool bold;
    } cases[] = {
        {"r_paid", colors::green, false},  {"r_remaining", colors::error, false},
        {"r_total", colors::text, true},   {"r_subtotal", colors::text, false},
        {"r_number", colors::text, false},
    };
    for (const auto& c : cases) {
        for (const char* part : {"key", "value"}) {
            const auto t = screen.cardText(c.row, part);
            ASSERT_TRUE(t && t->shown) << c.row << " " << part;
            int pieces = 0;
            for (const auto& d : drawn) {
                // Drawn pieces are matched to a cell by their centre. The label is held to the
                // same colour and weight as its amount.
                if (!t->rect.contains(d.box.center().toPoint())) continue;
                ++pieces;
                EXPECT_EQ(d.color, c.color) << c.row << " " << part;
                EXPECT_EQ(d.font.bold(), c.bold) << c.row << " " << part;
            }
            // Guards against an empty pass: with no piece inside the cell, the checks in the loop
            // would never have run.
            EXPECT_GT(pieces, 0) << c.row << " " << part;
        }
    }
}

}  // namespace
}  // namespace zv
