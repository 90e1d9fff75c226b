/*
 * Opens the wallet transaction sheet over the fixture's store, fills it in through its named
 * widgets and checks both what it shows and what saving records. The fixture prepares one funded
 * wallet; a test then opens a sheet, types, saves and compares the form, the store and the toast.
 * An accepted save destroys the sheet, while a refused one leaves it open with its message, so the
 * sheet pointer may be used after a save only where a refusal is expected. Sheets left unsaved are
 * dismissed by the test itself.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/money/wallet_tx_sheet.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/sheet_probe.h"
#include "ui/format.h"
#include "ui/text_field.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {
namespace {

class WalletTxSheetTest : public ::testing::Test {
  protected:
    // Leaves 5,000 in the cash box and 20,000 in the wallet. The opening adjustment moves no cash,
    // which is why the top-up refusal further down still quotes 5000, and it is the one move
    // already recorded when a test starts.
    WalletTxSheetTest() {
        f.store.addCash(QStringLiteral("deposit"), QStringLiteral("رأس مال"), 5000);
        vf = wallet(QStringLiteral("فودافون المحل"), WalletProvider::vodafone);
        vf->number = QStringLiteral("01012345678");
        // Half a percent with a ceiling of 15: an amount of 1,000 gives 5, while 5,000 would give
        // 25 and is held at 15.
        vf->providerFeePct = 0.5;
        vf->providerFeeMax = 15;
        vf->dailyLimit = 10000;
        inside(f.store).saveWallet(vf);
        f.store.walletTx(WalletTxKind::adjust, QStringLiteral("رصيد افتتاحي"), *vf, 20000);
    }
    std::shared_ptr<Wallet> wallet(const QString& name, WalletProvider p) {
        auto w = std::make_shared<Wallet>(f.store.newId(), name, p);
        inside(f.store).saveWallet(w);
        return w;
    }
    // With no wallet given the sheet picks one itself, here the active vf. The lookup goes by
    // object name and could find a sheet that is still closing, so the loops settle after closing
    // one before they open the next.
    WalletTxSheet* open(const QString& kind = WalletTxKind::send, std::shared_ptr<Wallet> w = nullptr) {
        showWalletTxSheet(f.nav->window(), f.ctx, kind, std::move(w));
        test::settle();
        return f.nav->window()->findChild<WalletTxSheet*>(QStringLiteral("walletTxSheet"));
    }
    static QString text(QWidget* s, const char* name) { return s->findChild<QLineEdit*>(name)->text(); }
    static QPushButton* button(QWidget* s, const char* name) { return s->findChild<QPushButton*>(name); }
    // Joins each row's label and value with '=', so one comparison covers the wording, the figures
    // and the order of the rows.
    static QStringList summary(QWidget* s) {
        QStringList out;
        for (auto* r : s->findChild<QWidget*>("summary")->findChildren<RowKV*>())
            out << r->key() + u'=' + r->value();
        return out;
    }
    // click() does nothing on a disabled button, so the form must be complete first. Settling lets
    // an accepted sheet finish closing, after which s may dangle.
    void save(QWidget* s) {
        button(s, "save")->click();
        test::settle();
    }
    test::CounterFixture f;
    std::shared_ptr<Wallet> vf;
};

TEST_F(WalletTxSheetTest, EachKindRecordsItsFeeAndItsCashMove) {
    // In a send the customer pays amount plus fee and the wallet loses amount plus provider fee:
    // 1,010 into the box, 1,005 out of the wallet. In a receive the fee is held back from the cash
    // paid out: 250 - 5 = 245. One percent of 250 is only 2.5, so the minimum fee of 5 applies.
    // The amounts leaving the wallet total 6,400, under the daily limit of 10,000, so no case is
    // refused.
    const struct {
        QString kind;
        const char* amount;
        const char* fee;  // proposed
        const char* pf;   // proposed
        double cash;      // into the box
        double wallet;    // into the wallet
    } cases[] = {
        {WalletTxKind::send, "1,000", "10", "5", 1010, -1005},
        {WalletTxKind::send, "5000", "50", "15", 5050, -5015},
        {WalletTxKind::receive, "250", "5", "", -245, 250},
        {WalletTxKind::bill, "300", "5", "", 305, -300},
        {WalletTxKind::topup, "400", "", "", -400, 400},
        {WalletTxKind::withdraw, "100", "", "", 100, -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind.toStdString() + " " + c.amount);
        WalletTxSheet* s = open(c.kind, vf);
        ASSERT_TRUE(s);
        // Turns null when the sheet is destroyed, which is how the test sees that saving closed
        // it.
        QPointer<WalletTxSheet> guard(s);
        f.type(s, "amount", QString::fromUtf8(c.amount));
        EXPECT_EQ(text(s, "fee"), QString::fromUtf8(c.fee));
        EXPECT_EQ(text(s, "providerFee"), QString::fromUtf8(c.pf));
        // Balances carry over from case to case, so only the differences are compared.
        const double before = f.store.cashBalance();
        const double inWallet = f.store.walletBalance(*vf);
        save(s);
        EXPECT_FALSE(guard);
        const auto& tx = *f.store.walletTxs.front();
        EXPECT_EQ(tx.kind, c.kind);
        EXPECT_DOUBLE_EQ(f.store.cashBalance() - before, c.cash);
        EXPECT_DOUBLE_EQ(f.store.walletBalance(*vf) - inWallet, c.wallet);
        EXPECT_EQ(f.toastText(), QStringLiteral("اتسجّلت: ") + WalletTxKind::label(c.kind) + u' ' +
                                     money(parseNum(QString::fromUtf8(c.amount))));
    }
}

TEST_F(WalletTxSheetTest, SummaryFollowsTheKindAndAFeeTypedByHandStays) {
    WalletTxSheet* s = open();
    f.type(s, "amount", QStringLiteral("1000"));
    // The profit is the fee less the provider's fee, 10 - 5. The balance and the day's use are
    // those before this send: 20,000 and 0.
    EXPECT_EQ(summary(s),
              (QStringList{QStringLiteral("خد من العميل كاش=1,010 ج.م"),
                           QStringLiteral("هيتخصم من المحفظة=1,005 ج.م"), QStringLiteral("مكسبك=5 ج.م"),
                           QStringLiteral("رصيد المحفظة دلوقتي=20,000 ج.م"),
                           QStringLiteral("الخارج النهارده=0 ج.م / 10,000 ج.م")}));
    f.type(s, "fee", QStringLiteral("20"));
    f.type(s, "amount", QStringLiteral("2000"));
    EXPECT_EQ(text(s, "fee"), QStringLiteral("20"));
    // This field was not typed in, so it follows the new amount: 0.5% of 2,000.
    EXPECT_EQ(text(s, "providerFee"), QStringLiteral("10"));
    EXPECT_EQ(summary(s).first(), QStringLiteral("خد من العميل كاش=2,020 ج.م"));

    // To a top-up: no fee fields, the note field, and the box-to-wallet row.
    button(s, "chip_topup")->click();
    EXPECT_FALSE(s->findChild<QLineEdit*>("fee")->isVisibleTo(s));
    EXPECT_FALSE(s->findChild<QLineEdit*>("phone")->isVisibleTo(s));
    EXPECT_EQ(s->findChild<TextField*>("note")->label(), QStringLiteral("ملاحظة"));
    EXPECT_EQ(summary(s).first(), QStringLiteral("من الخزنة للمحفظة=2,000 ج.م"));
    EXPECT_EQ(button(s, "save")->text(), QStringLiteral("تسجيل تغذية من الخزنة"));

    // The copy button only for a withdrawal by a customer, with the wallet's number.
    EXPECT_TRUE(button(s, "copyNumber")->isHidden());
    button(s, "chip_receive")->click();
    EXPECT_FALSE(button(s, "copyNumber")->isHidden());
    button(s, "copyNumber")->click();
    EXPECT_EQ(f.toastText(), QStringLiteral("اتنسخ الرقم 01012345678"));
    s->dismiss();
}

// The sheet offers active wallets only. vf still holds 20,000, but with no wallet chosen there is
// no rate to propose a fee from, the balance row reads 0 and an amount alone does not enable the
// button.
TEST_F(WalletTxSheetTest, WithoutAnActiveWalletNothingCanBeSaved) {
    vf->active = false;
    inside(f.store).saveWallet(vf);
    WalletTxSheet* s = open();
    EXPECT_EQ(s->findChild<QComboBox*>("wallet")->count(), 0);
    f.type(s, "amount", QStringLiteral("100"));
    EXPECT_EQ(text(s, "fee"), QString());
    EXPECT_FALSE(button(s, "save")->isEnabled());
    EXPECT_TRUE(summary(s).contains(QStringLiteral("رصيد المحفظة دلوقتي=0 ج.م")));
    s->dismiss();
}

TEST_F(WalletTxSheetTest, TheSaveButtonLooksDisabledUntilThereIsAnAmount) {
    // The style sheet belongs to the application and outlives this test, so it is taken off again
    // at the end.
    applyTheme(buildTheme(appPalettes()[0]));
    WalletTxSheet* s = open();
    QPushButton* b = button(s, "save");
    // Inside the button, above its label: the fill it is drawn with.
    auto fill = [&] {
        const QImage img = b->grab().toImage();
        return img.pixelColor(img.width() / 2, 6);
    };
    ASSERT_FALSE(b->isEnabled());
    const QColor off = fill();
    EXPECT_EQ(off, colors::border);  // the theme's disabled fill
    f.type(s, "amount", QStringLiteral("100"));
    ASSERT_TRUE(b->isEnabled());
    EXPECT_NE(fill(), off);
    s->dismiss();
    qApp->setStyleSheet(QString());
}

// A refusal records nothing, so the cases can share one store. A fee equal to the amount is
// already refused on a receive; the second wallet was never funded; and 6,000 is more than the
// 5,000 in the box.
TEST_F(WalletTxSheetTest, RefusalsShowTheStoreMessageAndOnlyLimitsCanBeOverridden) {
    auto empty = wallet(QStringLiteral("اتصالات"), WalletProvider::etisalat);
    const struct {
        QString kind;
        std::shared_ptr<Wallet> wallet;
        const char* amount;
        const char* fee;
        QString message;
    } cases[] = {
        {WalletTxKind::receive, vf, "100", "100", QStringLiteral("العمولة أكبر من المبلغ.")},
        {WalletTxKind::send, empty, "100", nullptr,
         QStringLiteral("رصيد اتصالات مش مكفّي: المتاح 0 ج.م والمطلوب 100 ج.م. غذّي المحفظة الأول.")},
        {WalletTxKind::topup, vf, "6000", nullptr, QStringLiteral("الكاش في الخزنة مش مكفّي (5000 ج.م).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        WalletTxSheet* s = open(c.kind, c.wallet);
        f.type(s, "amount", QString::fromUtf8(c.amount));
        // A null fee keeps whatever the sheet proposed.
        if (c.fee) f.type(s, "fee", QString::fromUtf8(c.fee));
        const size_t before = inside(f.store).walletTxs.size();
        save(s);
        EXPECT_EQ(s->errorText(), c.message);
        EXPECT_EQ(s->findChild<QLabel*>("error")->text(), c.message);
        EXPECT_TRUE(s->findChild<QCheckBox*>("override")->isHidden());
        EXPECT_EQ(inside(f.store).walletTxs.size(), before);
        s->dismiss();
        test::settle();
    }
}

TEST_F(WalletTxSheetTest, TheLimitOverrideRecordsOnceAndIsClearedByAChangeOfKind) {
    const QString daily =
        QStringLiteral("الحد اليومي لـ فودافون المحل (10000 ج.م) هيتعدّي — المستخدم النهارده 0 ج.م.");
    WalletTxSheet* s = open();
    QPointer<WalletTxSheet> guard(s);
    // One above the daily limit but well within the balance of 20,000, so it is the limit that
    // refuses it.
    f.type(s, "amount", QStringLiteral("10,001"));
    save(s);
    // Refused again after a change of kind and back: the hidden tick no longer counts.
    auto* box = s->findChild<QCheckBox*>("override");
    EXPECT_EQ(s->errorText(), daily);
    EXPECT_FALSE(box->isHidden());
    box->click();
    // A change of kind has to untick the box as well as hide it, or a tick the user no longer sees
    // would let the next save pass the limit.
    button(s, "chip_bill")->click();
    EXPECT_TRUE(box->isHidden());
    EXPECT_FALSE(box->isChecked());
    button(s, "chip_send")->click();
    f.type(s, "amount", QStringLiteral("10001.5"));
    save(s);
    ASSERT_TRUE(guard);
    EXPECT_FALSE(box->isHidden());
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(inside(f.store).walletTxs.size(), 1u);

    box->click();
    save(s);
    EXPECT_FALSE(guard);
    ASSERT_EQ(inside(f.store).walletTxs.size(), 2u);
    EXPECT_DOUBLE_EQ(inside(f.store).walletTxs.front()->amount, 10001.5);
    EXPECT_EQ(f.toastText(), QStringLiteral("اتسجّلت: تحويل لعميل 10,001.5 ج.م"));

    // The next sheet starts without the tick: the limit holds again.
    s = open();
    // The wallet still holds nearly 10,000, so even 100 is refused for the limit, already used up
    // today, and not for the balance.
    f.type(s, "amount", QStringLiteral("100"));
    save(s);
    EXPECT_TRUE(s->errorText().contains(QStringLiteral("الحد اليومي")));
    EXPECT_EQ(inside(f.store).walletTxs.size(), 2u);
    s->dismiss();
}

// With every part shown (a transfer's two fee fields, its phone, the summary with the daily
// limit, a refusal and the override), the sheet scrolls on a 1280x720 window or a shorter one:
// nothing is squeezed and every part can be brought into view.
TEST_F(WalletTxSheetTest, FullSheetScrollsOnAShortWindow) {
    // Nothing is saved at either height, so the second pass meets the same balance and the same
    // unused limit.
    for (const int height : {720, 560}) {
        SCOPED_TRACE(height);
        f.nav->resize(1280, height);
        test::settle();
        auto* s = open(WalletTxKind::send, vf);
        ASSERT_TRUE(s);
        // Between the daily limit of 10,000 and the balance of 20,000, which gives a refusal that
        // offers the override.
        s->findChild<QLineEdit*>("amount")->setText(QStringLiteral("15000"));
        s->findChild<QLineEdit*>("phone")->setText(QStringLiteral("01099999999"));
        save(s);  // above the daily limit: the refusal and the override show
        ASSERT_FALSE(s->findChild<QWidget*>("override")->isHidden());
        // The panel may take nine tenths of the window: 648 of 720, or 504 of 560.
        EXPECT_LE(s->findChild<QWidget*>("sheetPanel")->height(), height * 0.9);
        auto* summaryBox = s->findChild<QWidget*>("summary");
        EXPECT_GE(summaryBox->height(), summaryBox->sizeHint().height());
        for (const char* name : {"kinds", "wallet", "amount", "fee", "providerFee", "phone", "summary",
                                 "error", "override", "save"}) {
            SCOPED_TRACE(name);
            auto* w = s->findChild<QWidget*>(name);
            ASSERT_TRUE(w);
            EXPECT_TRUE(test::scrolledIntoView(w));
        }
        s->dismiss();
        test::settle();
    }
}

}  // namespace
}  // namespace zv
