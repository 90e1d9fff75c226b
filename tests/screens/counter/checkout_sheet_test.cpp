/*
 * Drives the checkout sheet directly on a cart, without the counter screen behind it. A test fills
 * the fixture's shop and the cart, opens the sheet, changes customer, mode and amounts, and reads
 * back the labels, the error line and the cart. Mode 0 is cash, 1 is credit and 2 is installments.
 * The sheet edits the cart it was given, so price and quantity changes are checked on the cart
 * itself. The tests that press save here expect a refusal and check that the store recorded
 * nothing.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/pos_screen.h"
#include "screens/devices/device_openers.h"
#include "support/counter_fixture.h"
#include "ui/bidi.h"
#include "ui/choices.h"

namespace zv {
namespace {

// Holds the shop, the cart and the sheet of one test. `sheet` is a QPointer because the sheet can
// close and be deleted during a test; it then reads as null instead of dangling. The helpers below
// look widgets up by object name and use the result unchecked, so they need an open sheet and a
// name that exists.
class CheckoutTest : public ::testing::Test {
  protected:
    // Fill `cart` before calling this, since the sheet is built on it. Settling lets the pending
    // events run before the first label or position is read.
    CheckoutSheet* open() {
        sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
        sheet->open();
        test::settle();
        return sheet;
    }
    // QLineEdit::setText emits textChanged but not textEdited, so the amounts follow these calls
    // just as long as the sheet does not depend on textEdited alone.
    void type(const char* field, const QString& text) { sheet->findChild<QLineEdit*>(field)->setText(text); }
    QString button() { return sheet->findChild<QPushButton*>("save")->text(); }
    // Gives the value of a summary row, or "<hidden>" when the row itself is hidden, so that one
    // comparison covers both. The bidi marks are taken off to let the expected strings be written
    // plainly.
    QString rowValue(const char* name) {
        auto* r = sheet->findChild<QWidget*>(name);
        return r->isHidden() ? QStringLiteral("<hidden>")
                             : withoutBidiMarks(r->findChild<QLabel*>("value")->text());
    }
    Line lineOf(const std::shared_ptr<Product>& p, double qty) {
        return Line(p->id, p->name, qty, p->price, p->cost);
    }
    // An earlier sale of one unit of `p` to `c` at `price`: the customer's last price.
    void pastSale(const std::shared_ptr<Party>& c, const std::shared_ptr<Product>& p, double price) {
        // The invoice is put straight into the store's list, so no stock, cash or balance moves.
        // It goes to the front, where the newest invoice stands.
        auto inv = std::make_shared<Invoice>();
        inv->id = f.store.newId();
        inv->number = 1;
        inv->type = QStringLiteral("sale");
        inv->partyId = c->id;
        inv->date = f.store.clock().now();
        inv->lines.push_back(Line(p->id, p->name, 1, price, 50));
        inside(f.store).invoices.insert(inside(f.store).invoices.begin(), inv);
    }

    test::CounterFixture f;
    Cart cart;
    QPointer<CheckoutSheet> sheet;
};

TEST_F(CheckoutTest, OpensInCashModeWithDefaultTerms) {
    auto p = f.product(QStringLiteral("شاحن"), 1000, 5);
    cart = Cart({lineOf(p, 1)});
    open();
    EXPECT_TRUE(sheet->cashMode());
    EXPECT_EQ(sheet->months(), 6);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("markup")->text(), QStringLiteral("15"));
    EXPECT_EQ(sheet->findChild<QLineEdit*>("lateFee")->text(), QStringLiteral("50"));
    EXPECT_EQ(sheet->firstDue(), DateTime(2026, 4, 1));  // the fixture's clock reads 2026-03-01
    EXPECT_EQ(button(), QStringLiteral("حفظ الفاتورة  •  1,000 ج.م"));
    EXPECT_EQ(sheet->findChild<QComboBox*>("customer")->itemText(0), QStringLiteral("عميل نقدي"));
    EXPECT_EQ(sheet->findChild<QLabel*>("customerLabel")->text(), QStringLiteral("العميل"));
}

// A due day that the next month lacks runs over into the month after it. January 31 becomes
// "February 31": 2026 has 28 days in February, which leaves March 3, while the leap year 2028 has
// 29 and leaves March 2. The time of day is dropped, and December leads into the next year.
TEST_F(CheckoutTest, FirstDueCarriesOverMissingDays) {
    const struct {
        DateTime now, due;
    } cases[] = {
        {DateTime(2026, 1, 31, 15, 0), DateTime(2026, 3, 3)},
        {DateTime(2028, 1, 31, 9, 0), DateTime(2028, 3, 2)},
        {DateTime(2026, 12, 15, 9, 0), DateTime(2027, 1, 15)},
    };
    for (const auto& c : cases) EXPECT_EQ(defaultFirstDue(c.now), c.due);
}

TEST_F(CheckoutTest, ModeNeedsACustomerAndTheWalkInCustomerEndsCredit) {
    auto p = f.product(QStringLiteral("شاحن"), 1000, 5);
    auto c = f.customer(QStringLiteral("منى"), 250);
    cart = Cart({lineOf(p, 1)});
    open();
    EXPECT_EQ(withoutBidiMarks(sheet->findChild<QComboBox*>("customer")->itemText(1)),
              QStringLiteral("منى  (رصيد 250 ج.م)"));
    // Asking for credit with no customer shows a message at once, before any save; choosing a
    // customer then clears it.
    sheet->setMode(1);
    EXPECT_EQ(sheet->errorLine(), QStringLiteral("اختر العميل الأول"));
    sheet->setCustomer(c);
    EXPECT_EQ(sheet->errorLine(), QString());
    type("paid", QStringLiteral("400"));
    // On credit the button keeps showing the invoice's total of 1,000, not the 400 paid now; the
    // difference appears in the remaining row.
    EXPECT_EQ(button(), QStringLiteral("حفظ الفاتورة  •  1,000 ج.م"));
    EXPECT_EQ(rowValue("sum_remaining"), QStringLiteral("600 ج.م"));
    sheet->setCustomer(nullptr);
    EXPECT_TRUE(sheet->cashMode());
    EXPECT_EQ(sheet->findChild<QLineEdit*>("paid")->text(), QStringLiteral("400"));  // kept across modes

    // The list follows the store and keeps the chosen entry.
    auto* box = sheet->findChild<QComboBox*>("customer");
    sheet->setCustomer(c);
    EXPECT_EQ(withoutBidiMarks(box->currentText()), QStringLiteral("منى  (رصيد 250 ج.م)"));
    // The new customer takes index 1 and pushes the chosen one to index 2. A sheet that restored
    // the selection by index would silently switch the sale to another customer.
    f.customer(QStringLiteral("سعيد"), 75);  // newest first
    ASSERT_EQ(box->count(), 3);
    EXPECT_EQ(withoutBidiMarks(box->itemText(1)), QStringLiteral("سعيد  (رصيد 75 ج.م)"));
    EXPECT_EQ(withoutBidiMarks(box->currentText()), QStringLiteral("منى  (رصيد 250 ج.م)"));
    sheet->setCustomer(nullptr);
    EXPECT_EQ(box->currentText(), QStringLiteral("عميل نقدي"));
}

TEST_F(CheckoutTest, InstallmentPreview) {
    auto p = f.product(QStringLiteral("موبايل"), 1000, 5);
    auto c = f.customer(QStringLiteral("منى"));
    cart = Cart({lineOf(p, 1)});
    open();
    sheet->setCustomer(c);
    sheet->setMode(2);
    type("discount", QStringLiteral("100"));
    type("paid", QStringLiteral("200"));
    // 1000 less the discount of 100 and the down payment of 200 leaves 700 to finance. The default
    // markup of 15 percent adds 105, so 805 is spread over 6 months.
    EXPECT_EQ(sheet->financed(), 700);
    EXPECT_EQ(sheet->markupAmount(), 105);
    EXPECT_EQ(rowValue("sum_financed"), QStringLiteral("700 ج.م"));
    EXPECT_EQ(rowValue("sum_markup"), QStringLiteral("105 ج.م"));
    // An even split would be about 134.17. The monthly amount is 130 instead, five of which make
    // 650, and the last installment takes the remaining 155, so the schedule still sums to 805.
    EXPECT_EQ(rowValue("sum_monthly"), QStringLiteral("130 ج.م"));
    EXPECT_EQ(rowValue("sum_last"), QStringLiteral("155 ج.م"));
    EXPECT_EQ(rowValue("sum_installments"), QStringLiteral("805 ج.م"));
    EXPECT_EQ(sheet->findChild<QWidget*>("sum_installments")->findChild<QLabel*>("key")->text(),
              QStringLiteral("إجمالي الأقساط (6 شهر)"));
    EXPECT_EQ(button(), QStringLiteral("حفظ التقسيط  •  مقدم 200 ج.م"));
    EXPECT_EQ(sheet->findChild<QPushButton*>("firstDue")->text(), QStringLiteral("أول قسط: 2026/04/01"));

    // A markup that comes to a fraction of a piaster is rounded to the piaster.
    type("discount", QString());
    type("paid", QStringLiteral("666.67"));
    // 1000 - 666.67 is not exact in binary, hence the tolerance. The markup is 15 percent of
    // 333.33, or 49.9995, and must come out as exactly 50 after rounding.
    EXPECT_NEAR(sheet->financed(), 333.33, 1e-9);
    EXPECT_EQ(sheet->markupAmount(), 50);

    // A negative percent adds nothing, in the preview as in the plan.
    type("markup", QStringLiteral("-10"));
    EXPECT_EQ(sheet->markupAmount(), 0);
    EXPECT_EQ(rowValue("sum_markup"), QStringLiteral("0 ج.م"));
    EXPECT_EQ(rowValue("sum_installments"), QStringLiteral("333.33 ج.م"));
}

TEST_F(CheckoutTest, CustomerPricesFallBackToTheLevel) {
    auto a = f.product(QStringLiteral("شاحن"), 100, 5);
    auto b = f.product(QStringLiteral("جراب"), 50, 5);
    auto c = f.customer(QStringLiteral("منى"));
    pastSale(c, a, 95);
    // The cart is priced at level 2, which in this shop gives 90 for the first product and 40 for
    // the second, against list prices of 100 and 50.
    cart = Cart({lineOf(a, 1), lineOf(b, 1)}, 2);
    cart.setPrice(1, 44, true);  // an edit is overwritten either way
    open();
    sheet->setCustomer(c);
    // The first product has an earlier sale to this customer at 95, which wins over the level. The
    // second has none, so it goes to its level price and the note counts 1 product.
    EXPECT_EQ(cart[0].price, 95);
    EXPECT_EQ(cart[1].price, 40);  // level 2
    EXPECT_EQ(sheet->priceNote(), QStringLiteral("تم تطبيق آخر سعر للعميل على 1 صنف"));
    // Leaving the customer prices the cart again at its level: the first line goes to 90, neither
    // staying at 95 nor returning to the 100 it was opened with.
    sheet->setCustomer(nullptr);
    EXPECT_EQ(cart[0].price, 90);
    EXPECT_EQ(sheet->priceNote(), QString());
}

// The note that the customer's last prices were applied has its line kept while it is absent:
// choosing a customer moves nothing under the next tap.
TEST_F(CheckoutTest, TheLastPriceNoteMovesNothingWhenItAppearsOrGoes) {
    auto a = f.product(QStringLiteral("شاحن"), 100, 5);
    auto c = f.customer(QStringLiteral("منى"));
    pastSale(c, a, 95);
    cart = Cart({lineOf(a, 1)});
    DeviceOpeners openers(f.ctx);  // the trade-in entry shows, below the note
    open();
    // Records where widgets stand relative to the sheet, so a move of the sheet itself would not
    // count. The names cover places in different parts of the sheet, including the trade-in entry
    // under the note.
    auto places = [this] {
        QStringList out;
        for (const char* name : {"mode", "tradeIn", "discount", "line_0", "save"}) {
            auto* w = sheet->findChild<QWidget*>(QLatin1String(name));
            out << QStringLiteral("%1@%2,%3")
                       .arg(QLatin1String(name))
                       .arg(w->mapTo(sheet, QPoint()).x())
                       .arg(w->mapTo(sheet, QPoint()).y());
        }
        return out;
    };
    // A hidden entry would make the comparison weaker without failing it, so its visibility is
    // required first.
    ASSERT_FALSE(sheet->findChild<QWidget*>("tradeIn")->isHidden());
    const QStringList before = places();
    sheet->setCustomer(c);
    // The layout has to be redone before positions are read; otherwise a shift could go unnoticed.
    test::settle();
    ASSERT_EQ(sheet->priceNote(), QStringLiteral("تم تطبيق آخر سعر للعميل على 1 صنف"));
    EXPECT_EQ(places(), before);
    sheet->setCustomer(nullptr);
    test::settle();
    ASSERT_EQ(sheet->priceNote(), QString());
    EXPECT_EQ(places(), before);
    // Closed here because `openers` is a local and ends with this body, before the fixture's
    // members do.
    sheet->dismiss();
}

TEST_F(CheckoutTest, QuantityChanges) {
    auto plain = f.product(QStringLiteral("شاحن"), 100, 2);
    auto phone = f.product(QStringLiteral("جالاكسي"), 7000, 2, true);
    cart = Cart({lineOf(plain, 3),  // above the stock already
                 Line(phone->id, phone->name, 2, 7000, 3500, {QStringLiteral("A1"), QStringLiteral("B2")})});
    open();
    // Three are in the cart while the stock is 2. Raising is refused and leaves the 3 as it was,
    // while lowering to 2 goes through and also clears the message.
    sheet->changeQty(0, +1);
    EXPECT_EQ(sheet->errorLine(), QStringLiteral("المتوفر من شاحن: 2 فقط"));
    EXPECT_EQ(cart[0].qty, 3);
    sheet->changeQty(0, -1);  // lowering is always allowed
    EXPECT_EQ(cart[0].qty, 2);
    EXPECT_EQ(sheet->errorLine(), QString());
    // One more unit of a serialised product needs its own IMEI, which this sheet cannot ask for,
    // so plus gives directions instead of changing the line.
    sheet->changeQty(1, +1);
    EXPECT_EQ(sheet->errorLine(),
              QStringLiteral("لإضافة جهاز تاني من جالاكسي اقفل الشاشة دي ودوس على الصنف واختار الـIMEI"));
    // Minus takes the last serial, B2, and the quantity follows. Serials and quantity have to stay
    // in step, or the invoice would sell a unit without naming the device.
    sheet->changeQty(1, -1);
    EXPECT_EQ(cart[1].serials, std::vector<QString>{QStringLiteral("A1")});
    EXPECT_EQ(cart[1].qty, 1);
    sheet->changeQty(1, -1);
    ASSERT_EQ(cart.size(), 1u);
    // The quantity is 2 here, so the first minus leaves 1 and the second removes the line.
    sheet->changeQty(0, -1);
    sheet->changeQty(0, -1);  // the last line goes and the sheet closes without an invoice
    test::settle();
    EXPECT_TRUE(cart.empty());
    // The sheet may already be deleted or just hidden at this point; the null test comes first so
    // that a deleted sheet is not touched.
    EXPECT_TRUE(sheet.isNull() || sheet->isHidden());
}

TEST_F(CheckoutTest, PriceEditsBelowCostAreRefusedUnlessAllowed) {
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);  // cost 50
    cart = Cart({lineOf(p, 1)});
    open();
    const struct {
        bool allow;
        const char* typed;
        double price;
        const char* error;
    } cases[] = {
        {false, "40", 100, "غير مسموح بالبيع بأقل من التكلفة"},
        {false, "0", 100, ""},  // ignored without a message
        {false, "120", 120, ""},
        {true, "40", 40, ""},
    };
    for (const auto& c : cases) {
        // The setting is changed while the sheet is open, so it has to be read when the price is
        // edited, not remembered from the opening.
        inside(f.store).settings.allowBelowCost = c.allow;
        // Each case starts again from 100; otherwise the accepted 120 would carry over into the
        // next one.
        cart.setPrice(0, 100, true);
        // The call has to return with the dialog still open, because the test finds and answers it
        // in the lines that follow.
        sheet->editPrice(0);
        auto* dlg = f.openDialog<QDialog>("askAmount");
        ASSERT_NE(dlg, nullptr);
        dlg->findChild<QLineEdit*>("field")->setText(QString::fromUtf8(c.typed));
        QTest::mouseClick(dlg->findChild<QPushButton*>("yes"), Qt::LeftButton);
        test::settle();
        EXPECT_EQ(cart[0].price, c.price) << c.typed;
        if (*c.error) {
            EXPECT_EQ(sheet->errorLine(), QString::fromUtf8(c.error));
        }
    }
}

// Every check of the save button in its order: each case fails the named check and would pass the
// ones before it.
TEST_F(CheckoutTest, ChecksRunInOrderWithTheirMessages) {
    auto p = f.product(QStringLiteral("شاحن"), 500, 5);
    auto phone = f.product(QStringLiteral("جالاكسي"), 7000, 1, true);
    QString sara;
    for (const auto& c : inside(f.store).cashiers)
        if (!c->admin) sara = c->id;
    // The phone is in the stock of the cashier who is not an admin, which is what the last case is
    // refused for.
    f.device(QStringLiteral("356938035643809"), *phone, sara);
    auto plain = f.customer(QStringLiteral("منى"));
    // The second figure is the balance and the third the credit limit, so `limited` has room for
    // 100 more and `over` is already 200 past the limit.
    auto limited = f.customer(QStringLiteral("سعيد"), 900, 1000);
    auto over = f.customer(QStringLiteral("كريم"), 1200, 1000);
    // One attempt to save. An empty amount is left blank in its field, `trade` of 0 means no
    // trade-in, and `serialLine` adds the phone at price 0, so the subtotal stays 1000 in each
    // case.
    struct Case {
        const char* name;
        int mode;
        std::shared_ptr<Party> customer;
        const char* discount;
        const char* paid;
        const char* guarantor;
        double trade;
        bool serialLine;
        const char* message;
    };
    // The subtotal is 1000 throughout. A paid 700 with a trade-in of 300 covers it all; a discount
    // of 100 leaves 900, below the trade-in of 901; 800 and 300 together pass 1000. For the limit,
    // 1000 - 800 - 50 leaves 150 owed, and 900 + 150 is over 1000. The cash case adds no debt, but
    // a balance of 1200 is refused all the same. A new check belongs at its place in this order.
    const Case cases[] = {
        {"discount above subtotal, credit without customer", 1, nullptr, "1001", "", "", 0, false,
         "قيمة الخصم غير صحيحة"},
        {"negative discount", 0, nullptr, "-1", "", "", 0, false, "قيمة الخصم غير صحيحة"},
        {"credit without customer", 1, nullptr, "", "", "", 0, false, "اختر العميل للبيع الآجل"},
        {"installments without customer or guarantor", 2, nullptr, "", "", "", 0, false,
         "اختر العميل (التقسيط لازم يكون على عميل متسجل)"},
        {"down payment covers all", 2, plain, "", "700", "", 300, false,
         "المقدم مغطي الفاتورة كلها — مفيش حاجة تتقسّط"},
        {"no guarantor", 2, plain, "", "100", "  ", 0, false, "اكتب اسم الكفيل"},
        {"trade-in above the net", 0, nullptr, "100", "", "", 901, false, "قيمة الاستبدال أكبر من الفاتورة"},
        {"paid above net", 1, plain, "", "1001", "", 0, false, "المبلغ المدفوع غير صحيح"},
        {"paid plus trade-in above net", 1, plain, "", "800", "", 300, false, "المبلغ المدفوع غير صحيح"},
        {"negative paid", 1, plain, "", "-5", "", 0, false, "المبلغ المدفوع غير صحيح"},
        {"credit limit", 1, limited, "800", "50", "", 0, false, "تجاوز حد الائتمان للعميل (1,000 ج.م)"},
        {"balance above the limit, cash", 0, over, "", "", "", 0, false,
         "تجاوز حد الائتمان للعميل (1,000 ج.م)"},
        {"device in another store", 0, nullptr, "", "", "", 0, true,
         "الجهاز 356938035643809 موجود في مخزن كاشير سارة مش في مخزنك."},
    };
    for (const Case& c : cases) {
        std::vector<Line> lines{lineOf(p, 2)};  // subtotal 1000
        // The serial is written with a dash while the expected message shows digits alone, so the
        // lookup has to see past the punctuation.
        if (c.serialLine)
            lines.push_back(Line(phone->id, phone->name, 1, 0, 0, {QStringLiteral("35693803-5643809")}));
        cart = Cart(std::move(lines));
        open();
        // The customer is set before the mode. Where a case has none, the mode still switches, and
        // it is save that refuses, with a message that differs between credit and installments.
        if (c.customer) sheet->setCustomer(c.customer);
        sheet->setMode(c.mode);
        type("discount", QString::fromUtf8(c.discount));
        type("paid", QString::fromUtf8(c.paid));
        type("guarantorName", QString::fromUtf8(c.guarantor));
        if (c.trade > 0) {
            const UsedDraft d = test::tradeIn(phone, QStringLiteral("111"), c.trade);
            sheet->setTradeIn(d);
        }
        // A refusal must leave the sheet open for correction and record neither an invoice nor the
        // purchase of the traded phone.
        const auto invoicesBefore = inside(f.store).invoices.size();
        sheet->save();
        EXPECT_EQ(sheet->errorLine(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_FALSE(sheet->isHidden()) << c.name;
        EXPECT_EQ(inside(f.store).invoices.size(), invoicesBefore) << c.name;
        EXPECT_TRUE(inside(f.store).usedBuys.empty()) << c.name;
        // Each case opens a sheet of its own, so this one is closed and settled before the next is
        // looked at.
        sheet->dismiss();
        test::settle();
    }
}

TEST_F(CheckoutTest, TradeInCardAndAmounts) {
    auto p = f.product(QStringLiteral("موبايل"), 1000, 5);
    auto used = f.product(QStringLiteral("آيفون 11"), 0, 0, true);
    cart = Cart({lineOf(p, 1)});
    open();
    const UsedDraft d = test::tradeIn(used, QStringLiteral("352099001761481"), 300);
    sheet->setTradeIn(d);
    // In cash mode the customer hands over 1000 less the 300 trade-in, and `paid` gives the same
    // 700.
    EXPECT_EQ(button(), QStringLiteral("حفظ الفاتورة  •  700 ج.م"));
    EXPECT_EQ(rowValue("sum_cashDue"), QStringLiteral("700 ج.م"));
    EXPECT_EQ(rowValue("sum_trade"), QStringLiteral("− 300 ج.م"));
    EXPECT_EQ(sheet->findChild<QLabel*>("tradeInName")->text(), QStringLiteral("استبدال: آيفون 11"));
    EXPECT_EQ(sheet->findChild<QLabel*>("tradeInImei")->text(), QStringLiteral("IMEI 352099001761481"));
    EXPECT_EQ(sheet->paid(), 700);
    sheet->setCustomer(f.customer(QStringLiteral("منى")));
    sheet->setMode(1);
    // Under credit the button goes back to the full total and the cash row disappears, as the rest
    // may stay owed.
    EXPECT_EQ(button(), QStringLiteral("حفظ الفاتورة  •  1,000 ج.م"));
    EXPECT_EQ(rowValue("sum_cashDue"), QStringLiteral("<hidden>"));
    QTest::mouseClick(sheet->findChild<QPushButton*>("removeTradeIn"), Qt::LeftButton);
    EXPECT_TRUE(sheet->findChild<QWidget*>("tradeInCard")->isHidden());
    // Removing the card has to clear the value too, or the amounts would still be reduced by a
    // phone that is no longer part of the sale.
    EXPECT_EQ(sheet->tradeValue(), 0);
}

TEST_F(CheckoutTest, WalletChipsOnlyWithAnActiveWallet) {
    auto p = f.product(QStringLiteral("شاحن"), 100, 5);
    cart = Cart({lineOf(p, 1)});
    open();
    // isVisibleTo asks whether the label would show if the sheet were shown, so the answer does
    // not depend on the window being on screen.
    EXPECT_FALSE(sheet->findChild<QLabel*>("walletLabel")->isVisibleTo(sheet));
    auto w =
        std::make_shared<Wallet>(f.store.newId(), QStringLiteral("محفظة فودافون"), WalletProvider::other);
    inside(f.store).saveWallet(w);  // the sheet follows the store
    auto* label = sheet->findChild<QLabel*>("walletLabel");
    EXPECT_TRUE(label->isVisibleTo(sheet));
    EXPECT_EQ(label->text(), QStringLiteral("الدفع:"));
    auto* chips = sheet->findChild<ChoiceChips*>("wallets");
    ASSERT_NE(chips, nullptr);
    // Chips are named "chip_" followed by the value they stand for. Cash stands for no wallet, so
    // nothing follows the prefix, and it is the choice until another chip is tapped.
    EXPECT_EQ(chips->findChild<QAbstractButton*>("chip_")->text(), QStringLiteral("كاش"));
    EXPECT_EQ(chips->value(), QString());
    QTest::mouseClick(chips->findChild<QAbstractButton*>(QStringLiteral("chip_") + w->id), Qt::LeftButton);
    EXPECT_EQ(chips->value(), w->id);
    sheet->setCustomer(f.customer(QStringLiteral("منى")));
    sheet->setMode(1);
    // The label follows the mode: on credit the wallet concerns just the down payment.
    EXPECT_EQ(label->text(), QStringLiteral("المقدم اتدفع:"));
}

}  // namespace
}  // namespace zv
