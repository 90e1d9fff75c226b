// The keyboard in the dialogs and sheets: Enter presses the main action unless the field has an
// Enter of its own, and Escape closes at once while nothing was typed and asks once something was.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/common/device_dialogs.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/money/wallet_tx_sheet.h"
#include "screens/office/settings_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "screens/stock/purchase_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/wait.h"
#include "ui/dialogs.h"

namespace zv {
namespace {

// The visible dialog or sheet of that name, wherever it lives.
QWidget* openOverlay(const char* name) {
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == QLatin1String(name) && w->isVisible()) return w;
    return nullptr;
}

QDialog* leaveQuestion() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("confirm") && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}

class DialogKeysTest : public ::testing::Test {
  protected:
    DialogKeysTest() {
        f.nav->setHome(new QWidget);
        cable = f.product(QStringLiteral("كابل"), 60, 5);
        cable->barcode = QStringLiteral("6221234");
        phone = f.product(QStringLiteral("هاتف"), 8000, 0, true);
        imei = f.device(QStringLiteral("356938035643809"), *phone)->imei;
        f.store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 5000);
        wallet = std::make_shared<Wallet>(f.store.newId(), QStringLiteral("فودافون المحل"),
                                          WalletProvider::vodafone);
        inside(f.store).saveWallet(wallet);
        f.store.walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *wallet, 20000);
        cart = Cart({Line(cable->id, cable->name, 1, cable->price, cable->cost)});
    }
    static void key(QWidget* to, Qt::Key k) {
        QTest::keyClick(to, k);
        test::settle();
    }
    // What any of the dialogs below could record: none of it may change by leaving.
    QString recorded() const {
        return QStringLiteral("%1;%2;%3;%4;%5")
            .arg(inside(f.store).cashiers.size())
            .arg(purchase ? purchase->lines().size() : 0)
            .arg(f.store.txsOf(*wallet).size())
            .arg(inside(f.store).invoices.size())
            .arg(answers);
    }

    test::CounterFixture f;
    std::shared_ptr<Product> cable, phone;
    std::shared_ptr<Wallet> wallet;
    QString imei;
    Cart cart;
    QPointer<PurchaseScreen> purchase;
    QPointer<SettingsScreen> settings;
    int answers = 0;  // results the kit's own dialogs gave that were not "nothing"
};

// Each dialog and sheet, opened as the user opens it: untouched, Escape closes it at once; with
// something typed Escape asks, "no" keeps it with what was typed, "yes" closes it; typed again,
// Enter in the field does what its main button does.
TEST_F(DialogKeysTest, EnterPressesTheMainActionAndEscapeAsksOnceSomethingWasTyped) {
    std::vector<QCoro::Task<>> pending;
    auto counted = [this](auto task) -> QCoro::Task<> {
        if (co_await std::move(task)) ++answers;
    };
    const struct {
        const char* dialog;
        std::function<void()> open;
        QList<std::pair<const char*, const char*>> fill;  // typed in order; Enter goes in the last
        std::function<bool()> submitted;
    } cases[] = {
        {"addCashierDialog",
         [&] {
             if (!settings) f.nav->push(settings = new SettingsScreen(f.ctx));
             test::settle();
             f.click(settings, "addCashier");
         },
         {{"name", "منى"}, {"pin", "4321"}},
         [&] {
             return inside(f.store).cashiers.size() == 3 &&
                    inside(f.store).cashiers.back()->name == QStringLiteral("منى");
         }},
        {"lineDialog",
         [&] {
             if (!purchase) f.nav->push(purchase = new PurchaseScreen(f.ctx));
             test::settle();
             f.click(purchase, "addLine");
             auto* picker = static_cast<ProductPickerSheet*>(openOverlay("productPicker"));
             ASSERT_TRUE(picker);
             picker->search()->setText(cable->barcode);
             QTest::keyClick(picker->search(), Qt::Key_Return);  // a scanned barcode takes its product
             test::settle();
         },
         {{"field_0", "3"}},
         [&] { return purchase->lines().size() == 1 && purchase->lines()[0].qty == 3; }},
        {"askAmount",
         [&] { pending.push_back(counted(askAmount(f.nav.get(), QStringLiteral("الخصم")))); },
         {{"field", "250"}},
         [&] { return answers == 1; }},
        {"walletTxSheet",
         [&] { pending.push_back(showWalletTxSheet(f.nav.get(), f.ctx)); },
         {{"amount", "500"}},
         [&] { return f.store.txsOf(*wallet).size() == 2; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        const QString before = recorded();
        c.open();
        test::settle();
        QWidget* d = openOverlay(c.dialog);
        ASSERT_NE(d, nullptr);
        auto* first = d->findChild<QLineEdit*>(QLatin1String(c.fill.front().first));
        key(first, Qt::Key_Escape);
        EXPECT_EQ(leaveQuestion(), nullptr);
        EXPECT_EQ(openOverlay(c.dialog), nullptr);

        c.open();
        test::settle();
        d = openOverlay(c.dialog);
        ASSERT_NE(d, nullptr);
        first = d->findChild<QLineEdit*>(QLatin1String(c.fill.front().first));
        QTest::keyClicks(first, QStringLiteral("7"));
        key(first, Qt::Key_Escape);
        QDialog* ask = leaveQuestion();
        ASSERT_NE(ask, nullptr);
        EXPECT_EQ(ask->windowTitle(), QStringLiteral("تخرج من غير ما تحفظ؟"));
        f.click(ask, "no");
        EXPECT_EQ(openOverlay(c.dialog), d);  // still there, with what was typed
        EXPECT_TRUE(first->text().endsWith(u'7'));
        key(first, Qt::Key_Escape);
        ask = leaveQuestion();
        ASSERT_NE(ask, nullptr);
        f.click(ask, "yes");
        EXPECT_EQ(openOverlay(c.dialog), nullptr);
        EXPECT_EQ(recorded(), before);

        c.open();
        test::settle();
        d = openOverlay(c.dialog);
        ASSERT_NE(d, nullptr);
        QLineEdit* last = nullptr;
        for (const auto& [name, text] : c.fill) {
            last = d->findChild<QLineEdit*>(QLatin1String(name));
            ASSERT_NE(last, nullptr) << name;
            last->clear();
            last->insert(QString::fromUtf8(text));  // as typed (Arabic has no test key)
        }
        key(last, Qt::Key_Return);
        EXPECT_TRUE(c.submitted());
        EXPECT_EQ(openOverlay(c.dialog), nullptr);
        EXPECT_EQ(leaveQuestion(), nullptr);
    }
}

// A confirm has nothing to type: Enter is "تأكيد", Escape "إلغاء".
TEST_F(DialogKeysTest, EnterConfirmsAndEscapeCancelsAQuestion) {
    const struct {
        Qt::Key key;
        bool answer;
    } cases[] = {{Qt::Key_Return, true}, {Qt::Key_Enter, true}, {Qt::Key_Escape, false}};
    for (const auto& [k, answer] : cases) {
        auto task = confirm(f.nav.get(), QStringLiteral("تفريغ السلة"), QStringLiteral("متأكد؟"));
        test::settle();
        QDialog* d = leaveQuestion();
        ASSERT_NE(d, nullptr);
        key(d, k);
        EXPECT_EQ(test::wait(std::move(task)), answer) << k;
        EXPECT_EQ(leaveQuestion(), nullptr);
    }
}

// Fields whose Enter means something of their own keep it: it never presses the main action.
TEST_F(DialogKeysTest, EnterInASearchOrTheSingleTextFieldKeepsItsOwnMeaning) {
    // The device picker: a scanner's Enter ticks its device and empties the field; the dialog
    // stays until Enter comes from elsewhere (the list), which adds the ticked ones.
    f.device(QStringLiteral("356938035643817"), *phone);
    auto picked = pickDevicesDialog(f.nav.get(), f.store, *phone, QStringLiteral("main"), {});
    test::settle();
    auto* pick = static_cast<PickDevicesDialog*>(openOverlay("pickDevices"));
    ASSERT_NE(pick, nullptr);
    auto* search = pick->findChild<QLineEdit*>("imeiSearch");
    QTest::keyClicks(search, imei);
    key(search, Qt::Key_Return);
    EXPECT_EQ(pick->selection(), std::vector<QString>{imei});
    EXPECT_EQ(search->text(), QString());
    EXPECT_EQ(openOverlay("pickDevices"), pick);
    key(pick->findChild<QListView*>("deviceList"), Qt::Key_Return);
    EXPECT_EQ(test::wait(std::move(picked)), std::optional(std::vector<QString>{imei}));

    // askText: its Enter closes nothing; "حفظ" does.
    auto named = askText(f.nav.get(), QStringLiteral("قسم جديد"));
    test::settle();
    QWidget* d = openOverlay("askText");
    ASSERT_NE(d, nullptr);
    auto* field = d->findChild<QLineEdit*>("field");
    field->insert(QStringLiteral("جرابات"));
    key(field, Qt::Key_Return);
    EXPECT_EQ(openOverlay("askText"), d);
    f.click(d, "yes");
    EXPECT_EQ(test::wait(std::move(named)), std::optional(QStringLiteral("جرابات")));
}

// The add-cashier dialog checks before it closes: a refusal shows its message and keeps the
// dialog with what was typed, so the name is not lost for a PIN one digit short.
TEST_F(DialogKeysTest, ARefusedCashierKeepsTheDialogAndItsInput) {
    auto* s = new SettingsScreen(f.ctx);
    f.nav->push(s);
    test::settle();
    for (const char* via : {"enter", "button"}) {
        SCOPED_TRACE(via);
        const std::size_t before = inside(f.store).cashiers.size();
        f.click(s, "addCashier");
        QWidget* d = openOverlay("addCashierDialog");
        ASSERT_NE(d, nullptr);
        auto* name = d->findChild<QLineEdit*>("name");
        auto* pin = d->findChild<QLineEdit*>("pin");
        name->insert(QStringLiteral("منى"));
        QTest::keyClicks(pin, QStringLiteral("432"));
        if (QLatin1String(via) == QLatin1String("enter"))
            key(pin, Qt::Key_Return);
        else
            f.click(d, "yes");
        EXPECT_EQ(f.toastText(), QStringLiteral("اكتب الاسم ورقم سري 4 أرقام على الأقل"));
        EXPECT_EQ(openOverlay("addCashierDialog"), d);
        EXPECT_EQ(name->text(), QStringLiteral("منى"));
        EXPECT_EQ(inside(f.store).cashiers.size(), before);
        QTest::keyClicks(pin, QStringLiteral("1"));
        key(pin, Qt::Key_Return);
        EXPECT_EQ(openOverlay("addCashierDialog"), nullptr);
        ASSERT_EQ(inside(f.store).cashiers.size(), before + 1);
        EXPECT_EQ(inside(f.store).cashiers.back()->name, QStringLiteral("منى"));
    }
}

// The checkout holds a whole sale's terms: Escape asks once anything was typed or a phone was
// taken in trade, and closes at once otherwise. Enter alone never records the sale.
TEST_F(DialogKeysTest, EscapeOnTheCheckoutAsksOnceTermsWereTyped) {
    const struct {
        const char* what;
        std::function<void(CheckoutSheet*)> touch;
        bool asks;
    } cases[] = {
        {"untouched", [](CheckoutSheet*) {}, false},
        {"customer chosen", [&](CheckoutSheet* s) { s->setCustomer(f.customer(QStringLiteral("منى"))); },
         false},
        {"discount typed",
         [](CheckoutSheet* s) { QTest::keyClicks(s->findChild<QLineEdit*>("discount"), "5"); }, true},
        {"trade-in taken",
         [&](CheckoutSheet* s) {
             s->setTradeIn(test::tradeIn(phone, QStringLiteral("356938035643825"), 500));
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto* sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
        auto result = sheet->run();
        test::settle();
        c.touch(sheet);
        auto* discount = sheet->findChild<QLineEdit*>("discount");
        key(discount, Qt::Key_Return);
        EXPECT_TRUE(inside(f.store).invoices.empty());
        ASSERT_EQ(openOverlay("checkoutSheet"), sheet);
        key(discount, Qt::Key_Escape);
        if (c.asks) {
            QDialog* ask = leaveQuestion();
            ASSERT_NE(ask, nullptr);
            f.click(ask, "no");
            EXPECT_EQ(openOverlay("checkoutSheet"), sheet);
            key(discount, Qt::Key_Escape);
            ask = leaveQuestion();
            ASSERT_NE(ask, nullptr);
            f.click(ask, "yes");
        } else {
            EXPECT_EQ(leaveQuestion(), nullptr);
        }
        EXPECT_EQ(openOverlay("checkoutSheet"), nullptr);
        EXPECT_EQ(test::wait(std::move(result)), 0);
    }
    EXPECT_TRUE(inside(f.store).invoices.empty());
}

}  // namespace
}  // namespace zv
