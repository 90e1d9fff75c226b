/*
 * Checks the counter's rules for price levels, for stock refusals when a cart is filled or a line
 * raised, and for what remains owed on an invoice. The rules are free functions that take a
 * product or an invoice directly, so each test sets the few fields it needs and compares the
 * result, down to the exact Arabic wording of a refusal.
 */
#include <gtest/gtest.h>

#include "data/counter_rules.h"
#include "data/invoice.h"
#include "support/shop_fixture.h"

using namespace zv;

namespace {

class CounterRules : public ShopFixture {};

TEST_F(CounterRules, LevelPriceFallsBackToTheFirstPrice) {
    auto p = addProduct(QStringLiteral("كابل"), 150, 60, 10);
    p->wholesalePrice = 120;
    p->price3 = 110;
    // Levels outside 1 to 3 give the first price, so 0 and 4 both expect 150.
    const std::pair<int, double> cases[] = {{1, 150}, {2, 120}, {3, 110}, {0, 150}, {4, 150}};
    for (const auto& [level, price] : cases) EXPECT_EQ(levelPrice(*p, level), price) << level;
}

TEST_F(CounterRules, CartHoldsWhatTheStoreHolds) {
    auto p = addProduct(QStringLiteral("كابل"), 150, 60, 2.5);
    p->cashierStock[QStringLiteral("c-2")] = 1;
    const QString main = QStringLiteral("main"), own = QStringLiteral("c-2"), empty = QStringLiteral("c-3");
    const QString shortOf = QStringLiteral("المتوفر من كابل: ");
    struct Case {
        QString storeId;
        double qty;
        // nullopt means the quantity is accepted; otherwise the text is the refusal shown.
        std::optional<QString> add, raise;
    };
    const Case cases[] = {
        {main, 2, std::nullopt, std::nullopt},
        {main, 2.5, std::nullopt, std::nullopt},
        {main, 3, shortOf + QStringLiteral("2.5 فقط"), shortOf + QStringLiteral("2.5 فقط")},
        {own, 1, std::nullopt, std::nullopt},
        {own, 2, shortOf + QStringLiteral("1 فقط"), shortOf + QStringLiteral("1 فقط")},
        // A cashier's empty store is sent to the main store; raising a line still names the 0.
        {empty, 1, QStringLiteral("مخزنك مافيهوش كابل — اطلب إذن تحميل من المخزن الرئيسي"),
         shortOf + QStringLiteral("0 فقط")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storeId.toStdString() + " " + std::to_string(c.qty));
        EXPECT_EQ(cartStockRefusal(*p, c.storeId, c.qty), c.add);
        EXPECT_EQ(cartRaiseRefusal(*p, c.storeId, c.qty), c.raise);
    }
    // An empty main store gets the plain "0" text, because the request to load from the main store
    // only suits a cashier's store.
    p->stock = 0;
    EXPECT_EQ(cartStockRefusal(*p, main, 1), shortOf + QStringLiteral("0 فقط"));
}

TEST_F(CounterRules, InvoiceRemainingCountsDiscountPaidAndSettled) {
    Invoice inv;
    inv.lines.emplace_back(QStringLiteral("p"), QStringLiteral("كابل"), 3, 100, 60);
    inv.discount = 20;
    inv.paid = 100;
    inv.settled = 30.5;
    // 3 × 100 = 300, less 20 discount, 100 paid and 30.5 settled, leaves 149.5; the line's last
    // figure, 60, plays no part.
    EXPECT_DOUBLE_EQ(invoiceRemaining(inv), 149.5);
}

}  // namespace
