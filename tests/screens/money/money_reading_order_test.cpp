// The money screens draw times and Latin names as written: a wallet move's time keeps its
// "02:05 PM" order, and a Latin product or category name sits where an Arabic one would.

#include <gtest/gtest.h>

#include <QFrame>
#include <QLabel>
#include <QListView>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/reports_screen.h"
#include "screens/money/wallets_screen.h"
#include "support/counter_fixture.h"
#include "support/text_probe.h"
#include "ui/format.h"

namespace zv {
namespace {

// Sets up right-to-left screens, as an Arabic shop sees them, and offers ways to show one and to
// find where its text is drawn.
class MoneyReadingOrderTest : public ::testing::Test {
  protected:
    // Done before a screen is pushed: child widgets take their direction from the parent unless
    // they set their own.
    MoneyReadingOrderTest() { f.nav->setLayoutDirection(Qt::RightToLeft); }
    template <class S>
    S* push(S* s) {
        f.nav->push(s);
        test::settle();
        return s;
    }
    // Where the label draws the piece of text that starts with the given text.
    static std::optional<test::DrawnText> piece(QWidget* w, const QString& start) {
        // The first match wins; with no match the result is empty, so callers must check it before
        // using the box.
        for (const auto& t : test::drawnTexts(w))
            if (t.text.startsWith(start)) return t;
        return std::nullopt;
    }
    test::CounterFixture f;
};

TEST_F(MoneyReadingOrderTest, AWalletMoveShowsItsTimeAsWritten) {
    auto w = std::make_shared<Wallet>(f.store.newId(), QStringLiteral("المحل"), WalletProvider::vodafone);
    w->dailyLimit = 10000;
    inside(f.store).saveWallet(w);
    // The move is made at the clock's present time, which the test formats again below to know
    // what to look for.
    f.store.walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *w, 500);
    auto* s = push(new WalletDetailScreen(f.ctx, w));
    auto* list = s->findChild<QListView*>();
    ASSERT_NE(list, nullptr);
    const QString time = fmtTime(f.store.clock().now());  // "hh:mm AM"
    const QStringList parts = time.split(u' ');
    ASSERT_EQ(parts.size(), 2);
    // An item view paints on its viewport, so that is the widget to read. The text comes back in
    // the order it is seen, without the space: "02:05PM" is right, while "PM02:05" is what a
    // right-to-left line makes of the two parts when nothing holds them together.
    const QString shown = test::shownLeftToRight(list->viewport());
    EXPECT_TRUE(shown.contains(parts[0] + parts[1])) << shown.toStdString();
    EXPECT_FALSE(shown.contains(parts[1] + parts[0])) << shown.toStdString();
}

TEST_F(MoneyReadingOrderTest, LatinNamesInTheReportsSitAtTheRowsStart) {
    auto phone = f.product(QStringLiteral("Lumen Pro"), 1000, 10);
    auto inv = std::make_shared<Invoice>();
    inv->id = f.store.newId();
    inv->type = QStringLiteral("sale");
    inv->date = f.store.todayStart();
    inv->lines.push_back(Line(phone->id, phone->name, 1, 1000, 700));
    inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
    inside(f.store).commit();
    auto* s = push(new ReportsScreen(f.ctx));

    // The card is found by its item property and the label by its text, because other cards and
    // labels share the same names and types.
    QLabel* title = nullptr;
    for (auto* c : s->findChildren<QFrame*>("listCard"))
        if (c->property("item").toString() == phone->name)
            for (auto* l : c->findChildren<QLabel*>())
                if (l->text().contains(phone->name)) title = l;
    ASSERT_NE(title, nullptr);
    const auto drawn = piece(title, QStringLiteral("Lumen"));
    ASSERT_TRUE(drawn);
    // In a right-to-left row the start is the right edge. A name aligned to the left would end
    // well short of it; 3 pixels are allowed for the drawing.
    EXPECT_NEAR(drawn->box.right(), title->contentsRect().right(), 3) << drawn->box.left();
}

}  // namespace
}  // namespace zv
