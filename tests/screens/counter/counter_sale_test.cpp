// Whole sales through the real counter: the catalog, the checkout sheet and the invoice detail
// over a fixture shop, checking what the store recorded.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/counter/invoices_screen.h"
#include "screens/counter/pos_screen.h"
#include "support/counter_fixture.h"

namespace zv {
namespace {

// Puts a real counter screen at the root of the navigation and works it mostly through clicks and
// typed text. A sale runs from the catalog to the cart, then the checkout sheet and the invoice's
// own screen. After a save that succeeds the sheet is deleted, so a null `sheet` means the sale
// went through, and a live one means it was refused and still shows why.
class CounterSaleTest : public ::testing::Test {
  protected:
    CounterSaleTest() {
        pos = new PosScreen(f.ctx);
        f.nav->setHome(pos);
        test::settle();
    }

    // Taps the product's cell in the catalog grid.
    void tap(const std::shared_ptr<Product>& p) {
        // The catalog is a grid, so product i sits at row i / columns and column i % columns; with
        // 4 columns, for instance, product 6 is at row 1, column 2. Products are compared by
        // address, so the model must show the store's own objects. The search field narrows the
        // model, and a product it leaves out cannot be tapped.
        auto* grid = pos->findChild<QTableView*>("catalog");
        auto* model = pos->catalog();
        for (int i = 0; i < model->productCount(); ++i)
            if (model->productAt(i) == p.get()) {
                const QModelIndex cell =
                    model->index(i / PosCatalogModel::kColumns, i % PosCatalogModel::kColumns);
                // Scrolling comes first because the rectangle of a cell outside the viewport lies
                // outside it too, and the click would miss.
                grid->scrollTo(cell);
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
                test::settle();
                return;
            }
        // This marks the test as failed but does not stop it; the checks that follow still run.
        ADD_FAILURE() << "not in the catalog: " << p->name.toStdString();
    }
    // Returns null when no sheet opened, which callers assert on before using `type` or `save`, as
    // both use `sheet` unchecked. The sheet is looked up from the window because it does not
    // belong to the counter screen.
    CheckoutSheet* openCheckout() {
        QTest::mouseClick(pos->findChild<QPushButton*>("cartButton"), Qt::LeftButton);
        test::settle();
        sheet = f.nav->window()->findChild<CheckoutSheet*>("checkoutSheet");
        return sheet;
    }
    void type(const char* field, const QString& text) { sheet->findChild<QLineEdit*>(field)->setText(text); }
    // Settling lets a sheet that closed be deleted, so `sheet` can be tested for null right after
    // this call.
    void save() {
        QTest::mouseClick(sheet->findChild<QPushButton*>("save"), Qt::LeftButton);
        test::settle();
    }
    // Gives null when the top screen is not an invoice's, as after a refused sale.
    std::shared_ptr<const Invoice> shownInvoice() {
        auto* detail = qobject_cast<InvoiceDetailScreen*>(f.nav->top());
        return detail ? detail->invoice() : nullptr;
    }
    std::shared_ptr<Wallet> wallet(const QString& name) {
        auto w = std::make_shared<Wallet>(f.store.newId(), name, WalletProvider::other);
        inside(f.store).saveWallet(w);
        return w;
    }

    test::CounterFixture f;
    PosScreen* pos = nullptr;
    QPointer<CheckoutSheet> sheet;
};

TEST_F(CounterSaleTest, CashSaleOfAPlainAndASerialisedProduct) {
    auto charger = f.product(QStringLiteral("شاحن"), 150, 10);
    auto phone = f.product(QStringLiteral("جالاكسي A15"), 7000, 2, true, f.phones->id);
    auto d1 = f.device(QStringLiteral("356938035643809"), *phone);
    auto d2 = f.device(QStringLiteral("490154203237518"), *phone);
    // Checked as a difference, so the test does not depend on what the cash box held at the start.
    const double cashBefore = f.store.cashBalance();

    tap(charger);
    tap(charger);
    // The typed search narrows the catalog before the phone is tapped, so the sale also covers
    // tapping in a filtered grid.
    pos->findChild<QLineEdit*>("search")->setText(QStringLiteral("جالاكسي"));
    test::settle();
    tap(phone);
    // A serialised product is not added by the tap; a dialog asks which device is sold.
    auto* picker = f.openDialog<PickDevicesDialog>("pickDevices");
    ASSERT_NE(picker, nullptr);
    // The row is found by its IMEI, not by position, so the order of the devices in the dialog
    // does not matter.
    for (int row = 0; row < picker->model()->rowCount(); ++row)
        if (picker->model()->index(row).data(Qt::AccessibleTextRole).toString() == d1->imei)
            picker->model()->setData(picker->model()->index(row), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(picker->findChild<QPushButton*>("add"), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(pos->cart().size(), 2u);

    ASSERT_NE(openCheckout(), nullptr);
    // Two chargers at 150 and one phone at 7000 make 7,300.
    EXPECT_EQ(sheet->findChild<QPushButton*>("save")->text(), QStringLiteral("حفظ الفاتورة  •  7,300 ج.م"));
    save();

    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(pos->cart().empty());
    const auto inv = shownInvoice();
    ASSERT_NE(inv, nullptr);
    // The screen shows the very object at the front of the store's list, not a copy. A sale to the
    // walk-in customer names no party.
    EXPECT_EQ(inv, inside(f.store).invoices.front());
    EXPECT_EQ(inv->type, QStringLiteral("sale"));
    EXPECT_EQ(inv->partyId, std::nullopt);
    EXPECT_EQ(inv->total(), 7300);
    EXPECT_EQ(inv->paid, 7300);
    ASSERT_EQ(inv->lines.size(), 2u);
    // The picked device alone is sold and linked to the invoice; the other stays available, and
    // the stock falls by one to match.
    EXPECT_EQ(inv->lines[1].serials, std::vector<QString>{d1->imei});
    EXPECT_EQ(charger->stock, 8);
    EXPECT_EQ(phone->stock, 1);
    EXPECT_EQ(d1->status, DeviceStatus::sold);
    EXPECT_EQ(d1->saleInvoiceId, inv->id);
    EXPECT_EQ(d2->status, DeviceStatus::available);
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cashBefore + 7300);
}

TEST_F(CounterSaleTest, CreditSaleRefusedByTheLimitThenAccepted) {
    auto p = f.product(QStringLiteral("سماعة"), 200, 5);
    auto said = f.customer(QStringLiteral("سعيد"), 900, 1000);
    tap(p);
    ASSERT_NE(openCheckout(), nullptr);
    sheet->setCustomer(said);
    sheet->setMode(1);
    // The balance of 900 plus the unpaid 150 would make 1050, past the limit of 1000. The refusal
    // leaves the sheet open and the stock as it was.
    type("paid", QStringLiteral("50"));
    save();
    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet->findChild<QLabel*>("error")->text(),
              QStringLiteral("تجاوز حد الائتمان للعميل (1,000 ج.م)"));
    EXPECT_TRUE(inside(f.store).invoices.empty());
    EXPECT_EQ(p->stock, 5);

    // The same sheet is used again after the refusal. Paying 100 leaves 100 owed, and 900 + 100
    // equals the limit, which is allowed.
    type("paid", QStringLiteral("100"));  // the balance reaches the limit exactly
    save();
    EXPECT_TRUE(sheet.isNull());
    const auto inv = shownInvoice();
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->partyId, said->id);
    EXPECT_EQ(inv->paid, 100);
    EXPECT_DOUBLE_EQ(said->balance, 1000);
    EXPECT_EQ(p->stock, 4);
}

TEST_F(CounterSaleTest, InstallmentSaleWithItsPlan) {
    auto p = f.product(QStringLiteral("تابلت"), 6000, 3);
    auto mona = f.customer(QStringLiteral("منى"));
    tap(p);
    ASSERT_NE(openCheckout(), nullptr);
    sheet->setCustomer(mona);
    // Installments need a customer, so the customer is chosen before the mode.
    sheet->setMode(2);
    type("paid", QStringLiteral("1000"));
    type("markup", QStringLiteral("10"));
    type("lateFee", QStringLiteral("25"));
    type("guarantorName", QStringLiteral("  خالد  "));
    type("guarantorPhone", QStringLiteral("01099999999"));
    type("customerIdNo", QStringLiteral("29001011234567"));
    sheet->setMonths(5);
    save();

    EXPECT_TRUE(sheet.isNull());
    const auto inv = shownInvoice();
    ASSERT_NE(inv, nullptr);
    // The sale makes one plan, tied to the invoice and the customer. The terms typed in the sheet
    // must reach it unchanged.
    ASSERT_EQ(inside(f.store).plans.size(), 1u);
    const auto& plan = *f.store.plans.front();
    EXPECT_EQ(plan.invoiceId, inv->id);
    EXPECT_EQ(plan.customerId, mona->id);
    EXPECT_EQ(plan.downPayment, 1000);
    EXPECT_EQ(plan.markupPercent, 10);
    EXPECT_EQ(plan.lateFee, 25);
    EXPECT_EQ(plan.customerIdNo, QStringLiteral("29001011234567"));
    EXPECT_EQ(plan.guarantor.name, QStringLiteral("  خالد  "));  // as typed
    EXPECT_EQ(plan.guarantor.phone, QStringLiteral("01099999999"));
    ASSERT_EQ(plan.schedule.size(), 5u);
    EXPECT_DOUBLE_EQ(plan.scheduleTotal(), 5500);  // (6000 - 1000) plus 10 %
    EXPECT_EQ(plan.schedule.front().due, DateTime(2026, 4, 1));
    // The invoice counts just the down payment as paid; the markup belongs to the plan and is not
    // part of this figure.
    EXPECT_EQ(inv->paid, 1000);
    EXPECT_EQ(p->stock, 2);
}

TEST_F(CounterSaleTest, WalletTakesWhatIsPaidNowButNeverTheTradeIn) {
    auto p = f.product(QStringLiteral("موبايل"), 1000, 5);
    auto used = f.product(QStringLiteral("آيفون 11"), 0, 0, true);
    auto vodafone = wallet(QStringLiteral("محفظة فودافون"));
    const double cashBefore = f.store.cashBalance();
    tap(p);
    ASSERT_NE(openCheckout(), nullptr);
    const UsedDraft d = test::tradeIn(used, QStringLiteral("352099001761481"), 300);
    sheet->setTradeIn(d);
    sheet->setWallet(vodafone);
    save();

    const auto inv = shownInvoice();
    ASSERT_NE(inv, nullptr);
    EXPECT_EQ(inv->paid, 1000);  // cash and trade-in together
    ASSERT_EQ(inside(f.store).usedBuys.size(), 1u);
    EXPECT_EQ(inside(f.store).usedBuys.front()->price, 300);
    ASSERT_EQ(inside(f.store).walletTxs.size(), 1u);
    // The invoice is fully paid with 1000, but 300 of that is the phone, so the wallet receives
    // 700.
    EXPECT_EQ(inside(f.store).walletTxs.front()->amount, 700);
    EXPECT_EQ(inside(f.store).walletTxs.front()->invoiceId, inv->id);
    EXPECT_DOUBLE_EQ(f.store.walletBalance(*vodafone), 700);
    // 700 came in and went on to the wallet; the trade-in was not paid out of the box.
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cashBefore);
    // The traded phone has become a device of the shop that can be sold, and its product's stock
    // goes from 0 to 1.
    auto dev = inside(f.store).deviceBySerial(d.imei);
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->status, DeviceStatus::available);
    EXPECT_EQ(used->stock, 1);
}

TEST_F(CounterSaleTest, CreditSaleWithNothingPaidMovesNothingToTheWallet) {
    auto p = f.product(QStringLiteral("موبايل"), 1000, 5);
    auto w = wallet(QStringLiteral("محفظة"));
    tap(p);
    ASSERT_NE(openCheckout(), nullptr);
    sheet->setCustomer(f.customer(QStringLiteral("منى")));
    sheet->setMode(1);
    // The paid field is left empty, so a chosen wallet must not produce a movement of zero.
    sheet->setWallet(w);
    save();
    ASSERT_NE(shownInvoice(), nullptr);
    EXPECT_TRUE(inside(f.store).walletTxs.empty());
}

// Should the sale be refused after the trade-in phone was recorded, nothing of either remains.
TEST_F(CounterSaleTest, RefusedSaleTakesTheTradeInBack) {
    auto phone = f.product(QStringLiteral("جالاكسي A15"), 7000, 1, true);
    f.device(QStringLiteral("356938035643809"), *phone);
    auto used = f.product(QStringLiteral("آيفون 11"), 0, 2, true);
    // The cost is set by hand so that a change made by recording the trade-in at 2000 would show
    // afterwards.
    used->cost = 4000;
    const auto sold = f.device(QStringLiteral("352099001761481"), *used);
    sold->status = DeviceStatus::sold;  // the trade-in is a phone the shop sold before
    inside(f.store).commit();
    // A copy by value, since `sold` points to the store's own device and would change along with
    // it.
    const Device soldBefore = *sold;

    // Adding through the screen's method opens the same device dialog as a tap. One device is in
    // stock, so its row is the first.
    pos->add(phone);
    auto* picker = f.openDialog<PickDevicesDialog>("pickDevices");
    ASSERT_NE(picker, nullptr);
    picker->model()->setData(picker->model()->index(0), Qt::Checked, Qt::CheckStateRole);
    QTest::mouseClick(picker->findChild<QPushButton*>("add"), Qt::LeftButton);
    test::settle();
    ASSERT_NE(openCheckout(), nullptr);
    const UsedDraft d = test::tradeIn(used, sold->imei, 2000);
    sheet->setTradeIn(d);

    // Refused by the installment sale itself, once the trade-in is recorded.
    sheet->setCustomer(f.customer(QStringLiteral("منى")));
    sheet->setMode(2);
    type("guarantorName", QStringLiteral("خالد"));
    // The sheet's own checks let 0 months through, so the refusal comes from the sale in the
    // store, after the trade-in has been handled. A check added to the sheet for this would stop
    // the test from reaching that path.
    sheet->setMonths(0);
    int told = 0;
    // Connected after the fixture's own changes, so the count covers the save alone. With the
    // sheet as context the connection ends when the sheet is deleted.
    QObject::connect(&f.store, &AppStore::changed, sheet, [&] { ++told; });
    save();

    ASSERT_FALSE(sheet.isNull());
    EXPECT_EQ(sheet->findChild<QLabel*>("error")->text(),
              QStringLiteral("عدد الأقساط لازم يكون 1 على الأقل."));
    EXPECT_EQ(told, 0);  // nothing was committed, not even for a moment
    // Neither half of the sale may remain: no invoice, no purchase, and the phone still sold with
    // its old history and cost. Its product keeps its stock of 2 and cost of 4000, and no device
    // was added to the two there before.
    EXPECT_TRUE(inside(f.store).invoices.empty());
    EXPECT_TRUE(inside(f.store).usedBuys.empty());
    EXPECT_EQ(sold->status, DeviceStatus::sold);
    EXPECT_EQ(sold->history.size(), soldBefore.history.size());
    EXPECT_EQ(sold->cost, soldBefore.cost);
    EXPECT_EQ(used->stock, 2);
    EXPECT_EQ(used->cost, 4000);
    EXPECT_EQ(inside(f.store).devices.size(), 2u);
}

TEST_F(CounterSaleTest, ClosingTheSheetKeepsItsChangesToTheCart) {
    auto a = f.product(QStringLiteral("شاحن"), 100, 5);
    auto b = f.product(QStringLiteral("جراب"), 40, 5);
    tap(a);
    tap(a);
    tap(b);
    ASSERT_NE(openCheckout(), nullptr);
    // The sheet works on the counter's own cart, so there is nothing to apply when it closes. One
    // charger at 100 and one case at 40 give the 140 shown.
    QTest::mouseClick(sheet->findChild<QWidget*>("line_0")->findChild<QPushButton*>("minus"), Qt::LeftButton);
    sheet->dismiss();
    test::settle();
    ASSERT_EQ(pos->cart().size(), 2u);
    EXPECT_EQ(pos->cart()[0].qty, 1);
    EXPECT_EQ(pos->findChild<QLabel*>("cartTotal")->text(), QStringLiteral("140 ج.م"));
    EXPECT_TRUE(inside(f.store).invoices.empty());

    // Minus on the last unit of the only line left closes the sheet with nothing saved.
    pos->cart().remove(1);
    // The charger is the one line left, with a quantity of 1, so the next minus empties the cart.
    // The button that opens the sheet is hidden with it.
    ASSERT_NE(openCheckout(), nullptr);
    QTest::mouseClick(sheet->findChild<QWidget*>("line_0")->findChild<QPushButton*>("minus"), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_TRUE(pos->cart().empty());
    EXPECT_FALSE(pos->findChild<QPushButton*>("cartButton")->isVisibleTo(pos));
    EXPECT_EQ(f.nav->top(), pos);
    EXPECT_TRUE(inside(f.store).invoices.empty());
}

TEST_F(CounterSaleTest, InstallmentDownPaymentIncludesTheTradeInButTheWalletGetsOnlyTheCash) {
    auto p = f.product(QStringLiteral("تابلت"), 6000, 3);
    auto used = f.product(QStringLiteral("آيفون 11"), 0, 0, true);
    auto w = wallet(QStringLiteral("محفظة"));
    tap(p);
    ASSERT_NE(openCheckout(), nullptr);
    sheet->setCustomer(f.customer(QStringLiteral("منى")));
    sheet->setMode(2);
    type("paid", QStringLiteral("200"));
    type("guarantorName", QStringLiteral("خالد"));
    const UsedDraft d = test::tradeIn(used, QStringLiteral("352099001761481"), 300);
    sheet->setTradeIn(d);
    sheet->setWallet(w);
    // The button names the cash of 200, while the plan and the invoice below count 200 + 300 = 500
    // as the down payment.
    EXPECT_EQ(sheet->findChild<QPushButton*>("save")->text(), QStringLiteral("حفظ التقسيط  •  مقدم 200 ج.م"));
    save();
    const auto inv = shownInvoice();
    ASSERT_NE(inv, nullptr);
    ASSERT_EQ(inside(f.store).plans.size(), 1u);
    EXPECT_EQ(inside(f.store).plans.front()->downPayment, 500);
    EXPECT_EQ(inv->paid, 500);
    ASSERT_EQ(inside(f.store).usedBuys.size(), 1u);
    // The purchase of the phone points to the invoice it was traded in on, and the wallet gets the
    // 200 without the phone's 300.
    EXPECT_EQ(inside(f.store).usedBuys.front()->tradeInInvoiceId, inv->id);
    ASSERT_EQ(inside(f.store).walletTxs.size(), 1u);
    EXPECT_EQ(inside(f.store).walletTxs.front()->amount, 200);
}

// Sums of typed amounts that binary cannot hold exactly: a discount equal to the subtotal and a
// trade-in worth exactly the net are accepted, and no crumb of a pound goes to the wallet.
TEST_F(CounterSaleTest, EqualAmountsPassWhateverTheBinaryRounding) {
    // In doubles 0.1 + 0.7 comes out just under 0.8, and 0.3 - 0.1 just under 0.2. A plain
    // greater-than would therefore refuse both cases, although the amounts are equal to the
    // piaster.
    const struct {
        const char* name;
        std::vector<double> prices;
        const char* discount;
        double trade;
    } cases[] = {
        {"discount equal to 0.1 + 0.7", {0.1, 0.7}, "0.8", 0},
        {"trade-in equal to 0.3 - 0.1", {0.3}, "0.1", 0.2},
    };
    auto used = f.product(QStringLiteral("آيفون 11"), 0, 0, true);
    auto w = wallet(QStringLiteral("محفظة"));
    // Gives each traded phone a number of its own, so a further case with a trade-in would not
    // meet a device already recorded.
    int imei = 0;
    for (const auto& c : cases) {
        std::vector<Line> lines;
        for (double price : c.prices) {
            auto p = f.product(QStringLiteral("صنف"), price, 5);
            lines.emplace_back(p->id, p->name, 1, price, 0);
        }
        // The cart is replaced behind the screen's back, so the screen has to be refreshed before
        // its cart button is clicked.
        pos->cart() = Cart(std::move(lines));
        pos->refresh();
        ASSERT_NE(openCheckout(), nullptr) << c.name;
        type("discount", QString::fromUtf8(c.discount));
        if (c.trade > 0) {
            const UsedDraft d = test::tradeIn(used, QStringLiteral("35209900176148%1").arg(imei++), c.trade);
            sheet->setTradeIn(d);
        }
        // With a wallet chosen, a tiny remainder left by the rounding would show up as a wallet
        // movement.
        sheet->setWallet(w);
        const auto before = inside(f.store).invoices.size();
        save();
        EXPECT_TRUE(sheet.isNull()) << c.name << ": " << (sheet ? sheet->errorLine().toStdString() : "");
        // After a failure the sheet is still open, so it is closed to let the remaining cases run.
        if (sheet) {
            sheet->dismiss();
            test::settle();
            continue;
        }
        ASSERT_EQ(inside(f.store).invoices.size(), before + 1) << c.name;
        // Total and paid may still differ in the last binary digits, so they are compared within a
        // tiny tolerance.
        EXPECT_NEAR(inside(f.store).invoices.front()->total() - inside(f.store).invoices.front()->paid, 0,
                    1e-12)
            << c.name;
        EXPECT_TRUE(inside(f.store).walletTxs.empty()) << c.name;
        // Leaves the invoice's screen, so the next case finds the counter on top again.
        f.nav->pop();
        test::settle();
    }
}

}  // namespace
}  // namespace zv
