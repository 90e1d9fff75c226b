// What the counter's screens draw reads as written: left-to-right runs inside Arabic text keep
// their order, and names are placed by the layout's direction whatever their first letter.

#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QRegularExpression>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "support/counter_fixture.h"
#include "support/text_probe.h"

namespace zv {
namespace {

// A sign drawn after its number ("230-" for -230).
const QRegularExpression& trailingMinus() {
    // The lookahead lets a minus pass when a digit follows it, so "-230" is accepted even if drawn
    // straight after another number, while "230-" at the end or before a letter matches.
    static const QRegularExpression re(QStringLiteral("[0-9]-(?![0-9])"));
    return re;
}

class ReadingOrderTest : public ::testing::Test {
  protected:
    ReadingOrderTest() {
        // Set on the navigator before any screen is pushed, because Qt children take their
        // parent's direction unless they set their own.
        f.nav->setLayoutDirection(Qt::RightToLeft);
        // Written with spaces on purpose: the expected text below is "01001234567", since the
        // probe's result is compared without them.
        inside(f.store).settings.phone = QStringLiteral("010 0123 4567");
        inside(f.store).settings.address = QStringLiteral("شارع التحرير");
    }
    // Builds an invoice of one line, quantity 1, priced at the whole total, so a negative total
    // gives a negative amount. The returned pointer is the stored object, so a test can still edit
    // it before building its screen.
    std::shared_ptr<Invoice> invoice(const QString& name, double total, double paid) {
        auto inv = std::make_shared<Invoice>();
        inv->id = f.store.newId();
        inv->number = 7;
        inv->type = QStringLiteral("sale");
        inv->partyName = QStringLiteral("محمود حسن");
        inv->lines.push_back(Line(QStringLiteral("p1"), name, 1, total, 10));
        inv->paid = paid;
        // An afternoon time, so that 14:05 has to be drawn as 02:05 PM and the place of the PM can
        // be checked.
        inv->date = DateTime(2025, 3, 7, 14, 5);
        inv->cashier = QStringLiteral("أحمد");
        inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
        inside(f.store).commit();
        return inv;
    }
    // The text's piece that starts the given text, as drawn in the widget.
    static std::optional<test::DrawnText> piece(QWidget* w, const QString& start) {
        // The first match wins, and a prefix is enough, so a name still counts when only its
        // beginning is drawn as one piece.
        for (const auto& t : test::drawnTexts(w))
            if (t.text.startsWith(start)) return t;
        return std::nullopt;
    }
    test::CounterFixture f;
};

TEST_F(ReadingOrderTest, TheInvoiceListShowsDateAndSignedAmountsAsWritten) {
    // Total and paid are both -230, so nothing is left owing on the return; the minus belongs to
    // the amounts themselves.
    auto ret = invoice(QStringLiteral("شاحن"), -230, -230);
    ret->returnOf = QStringLiteral("x");
    invoice(QStringLiteral("جراب"), 500, 270);  // owes 230
    auto* screen = new InvoicesScreen(f.ctx);
    f.nav->push(screen);
    test::settle();
    auto* list = screen->findChild<QListView*>("list_0");
    ASSERT_NE(list, nullptr);
    // The rows are painted onto the viewport rather than built from child widgets, so that is the
    // widget to probe.
    const QString shown = test::shownLeftToRight(list->viewport());
    EXPECT_TRUE(shown.contains(QStringLiteral("2025/03/0702:05PM"))) << shown.toStdString();
    // The order the time would take if its two parts were laid out right to left as separate runs.
    EXPECT_FALSE(shown.contains(QStringLiteral("PM02:05"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("-230"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(trailingMinus())) << shown.toStdString();
}

TEST_F(ReadingOrderTest, TheInvoiceDetailShowsDatePhoneAndNamesAsWritten) {
    auto inv = invoice(QStringLiteral("Galaxy A15"), -230, 0);
    auto* screen = new InvoiceDetailScreen(f.ctx, inv);
    f.nav->push(screen);
    test::settle();
    const QString shown = test::shownLeftToRight(screen);
    EXPECT_TRUE(shown.contains(QStringLiteral("2025/03/0702:05PM"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("01001234567"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("-230"))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(trailingMinus())) << shown.toStdString();

    // The Latin name sits at the item column's start (the right), as an Arabic one would.
    const auto name = screen->cardText("line0", "name");
    ASSERT_TRUE(name);
    const auto drawn = piece(screen->card(), QStringLiteral("Galaxy"));
    ASSERT_TRUE(drawn);
    // Right edges are compared within 3 pixels. A name placed by its first Latin letter would hug
    // the left edge and miss by far more.
    EXPECT_NEAR(drawn->box.right(), name->rect.right(), 3) << drawn->box.left();
}

TEST_F(ReadingOrderTest, CheckoutLineCardsPlaceLatinNamesAtTheStart) {
    auto p = f.product(QStringLiteral("Galaxy A15"), 9000, 3);
    Cart cart({Line(p->id, p->name, 1, p->price, p->cost)});
    auto* sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
    sheet->open();
    test::settle();
    auto* name = sheet->findChild<QWidget*>("line_0")->findChild<QLabel*>("name");
    ASSERT_NE(name, nullptr);
    const auto drawn = piece(name, QStringLiteral("Galaxy"));
    ASSERT_TRUE(drawn);
    // The piece was probed on the label itself, so its box and contentsRect share the label's
    // coordinates and compare directly.
    EXPECT_NEAR(drawn->box.right(), name->contentsRect().right(), 3) << drawn->box.left();
    sheet->dismiss();
}

}  // namespace
}  // namespace zv
