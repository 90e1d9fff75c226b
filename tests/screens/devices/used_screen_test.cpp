/*
 * Drives the screens for buying used phones from outside through Qt widgets, looking fields up by
 * object name, then checks both what they show and what the store holds. The buy form hands an
 * accepted entry to a callback as a draft. From the buy screen that draft becomes a stored
 * purchase and a device at once, while from the checkout it waits in the sheet until the sale is
 * saved. The tests follow both paths and also cover validation, editing, scrolling on short
 * windows, dismissal and a deleted product. Expected texts are the exact Arabic strings, so
 * changing the wording in the screens breaks these tests.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "screens/counter/checkout_sheet.h"
#include "screens/devices/device_openers.h"
#include "screens/devices/devices_screen.h"
#include "screens/devices/used_buy_form.h"
#include "screens/devices/used_screen.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/sheet_probe.h"
#include "ui/bottom_sheet.h"
#include "ui/card_list.h"
#include "ui/text_field.h"
#include "ui/views.h"

namespace zv {
namespace {

// GoogleTest builds a new fixture for each test, so devices, buys and cash from one test can't
// leak into the next. That is why several tests can reuse the same IMEI without tripping the
// duplicate check.
class UsedTest : public ::testing::Test {
  protected:
    // The last argument makes the product serialised, which the form's model box requires; a
    // product created without it, such as the charger in FormChecksInOrder, is left out.
    void SetUp() override { phone = f.product(QStringLiteral("iPhone 11"), 9000, 0, true); }
    // Uses setText, which emits textChanged but not textEdited, so this stands for a value being
    // set and not for typing. The field name must exist in the form, since the lookup result is
    // dereferenced unchecked.
    static void fill(QWidget& form, const char* field, const QString& text) {
        form.findChild<QLineEdit*>(field)->setText(text);
    }
    // Tests isHidden and not isVisible: a row inside a screen that was never shown isn't visible
    // either, but isHidden is true only if the row itself was hidden. The marker text lets one
    // EXPECT_EQ cover both the value and the hidden state.
    static QString row(QWidget& s, const char* name) {
        auto* r = s.findChild<RowKV*>(name);
        return r->isHidden() ? QStringLiteral("<hidden>") : r->value();
    }
    // Declared before phone, so it is destroyed after it: the test's reference to the product is
    // dropped while the store still exists.
    test::CounterFixture f;
    std::shared_ptr<Product> phone;
};

// Each row breaks one rule and leaves the fields checked before it valid, so the error text tells
// which check stopped the submit. The four devices stored first feed the duplicate rows, one per
// status.
TEST_F(UsedTest, FormChecksInOrder) {
    f.product(QStringLiteral("شاحن"), 100, 5);  // not serialised: not offered
    auto avail = f.device(QStringLiteral("356938035643809"), *phone);
    auto repair = f.device(QStringLiteral("356938035643817"), *phone);
    repair->status = DeviceStatus::repair;
    auto returned = f.device(QStringLiteral("111"), *phone);
    returned->status = DeviceStatus::returned;
    auto sold = f.device(QStringLiteral("222"), *phone);
    sold->status = DeviceStatus::sold;
    // The statuses above are set directly on the shared device objects, so the commit comes after
    // the last of them and before any form reads the store.
    inside(f.store).commit();
    struct Case {
        // product false leaves the model unchosen. The IMEI column is raw input: " -/ " holds only
        // separators and counts as empty, "3569-3803 5643/809" reduces to the stored
        // 356938035643809, and the Arabic digits ١١١ match the stored 111.
        bool tradeIn, product;
        const char *imei, *price, *name;
        const char* error;  // "" passes
    } cases[] = {
        {false, false, "123", "100", "سعيد", "اختار موديل الجهاز"},
        {false, true, " -/ ", "100", "سعيد", "اكتب الـIMEI"},
        {false, true, "123", "", "سعيد", "اكتب السعر"},
        {false, true, "123", "0", "سعيد", "اكتب السعر"},
        {false, true, "123", "abc", "سعيد", "اكتب السعر"},
        {false, true, "123", "100", "  ", "اكتب اسم البايع"},
        {true, true, "123", "100", "", ""},  // a trade-in needs no seller's name
        {false, true, "3569-3803 5643/809", "100", "سعيد", "الجهاز ده متسجل عندك بالفعل (متاح)"},
        {false, true, "356938035643817", "100", "سعيد", "الجهاز ده متسجل عندك بالفعل (في الصيانة)"},
        {true, true, "١١١", "100", "", "الجهاز ده متسجل عندك بالفعل (مرتجع)"},
        {false, true, "222", "100", "سعيد", ""},  // sold by the shop: may be bought back
    };
    for (const auto& c : cases) {
        // Declared inside the loop so a draft accepted for one row can't make a later row look
        // accepted.
        std::optional<UsedDraft> got;
        UsedBuyForm form(f.store, c.tradeIn, QString(), QString(), [&](UsedDraft d) { got = std::move(d); });
        auto* model = form.findChild<QComboBox*>("model");
        // Only the phone is listed. The box having a single entry does not select it: the first
        // row skips setProduct and still expects the missing model error.
        ASSERT_EQ(model->count(), 1);
        if (c.product) form.setProduct(phone);
        fill(form, "imei", QString::fromUtf8(c.imei));
        fill(form, "price", QString::fromUtf8(c.price));
        fill(form, "sellerName", QString::fromUtf8(c.name));
        form.submit();
        EXPECT_EQ(form.errorText(), QString::fromUtf8(c.error)) << c.imei << " " << c.price;
        // The first character of an empty string is the terminating zero, so !*c.error is true
        // just for rows that should pass. The callback must run for those and stay silent for the
        // rest.
        EXPECT_EQ(bool(got), !*c.error) << c.imei;
        EXPECT_EQ(form.findChild<QLabel*>("error")->isHidden(), !*c.error);
    }
    // Choosing another product clears the error.
    UsedBuyForm form(f.store, false, QString(), QString(), [](UsedDraft) {});
    // All fields are empty here, yet the model error is the one reported, which fixes the model
    // check ahead of the others.
    form.submit();
    EXPECT_EQ(form.errorText(), QStringLiteral("اختار موديل الجهاز"));
    form.setProduct(phone);
    EXPECT_EQ(form.errorText(), QString());
}

// A shown error goes as soon as a field is edited, before the next submit.
TEST_F(UsedTest, TheErrorGoesOnceAFieldIsEdited) {
    // The trade-in flag is varied too, except for the seller's name, which a trade-in doesn't
    // require and so can never complain about.
    const struct {
        bool tradeIn;
        const char* error;
        const char* fix;  // the field typed in next
    } cases[] = {
        {false, "اكتب الـIMEI", "imei"},          {true, "اكتب الـIMEI", "imei"},
        {false, "اكتب السعر", "price"},           {true, "اكتب السعر", "price"},
        {false, "اكتب اسم البايع", "sellerName"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        UsedBuyForm form(f.store, c.tradeIn, QString(), QString(), [](UsedDraft) {});
        form.setProduct(phone);
        // Fills just the fields checked before the one under test, so submit stops there. For
        // "price" that means the IMEI alone; for "sellerName" the IMEI and then the price on the
        // next line.
        if (QLatin1String(c.fix) != QLatin1String("imei"))
            fill(form, "imei", QStringLiteral("356938035643809"));
        if (QLatin1String(c.fix) == QLatin1String("sellerName")) fill(form, "price", QStringLiteral("100"));
        form.submit();
        ASSERT_EQ(form.errorText(), QString::fromUtf8(c.error));
        auto* label = form.findChild<QLabel*>("error");
        EXPECT_FALSE(label->isHidden());
        // Sends real key events, unlike fill, so the edit goes through the same signals as a
        // user's typing. One character with no second submit is enough, which shows that the edit
        // itself clears the error.
        QTest::keyClicks(form.findChild<QLineEdit*>(QLatin1String(c.fix)), QStringLiteral("5"));
        EXPECT_EQ(form.errorText(), QString());
        EXPECT_TRUE(label->isHidden());
    }
}

// The hint, the button caption and the draft are checked on one form whose state carries over from
// step to step, so the order of the blocks matters.
TEST_F(UsedTest, ImeiHintBatteryAndButton) {
    std::optional<UsedDraft> got;
    UsedBuyForm form(f.store, false, QString(), QString(), [&](UsedDraft d) { got = std::move(d); });
    const struct {
        const char* typed;
        const char* hint;
    } hints[] = {{"", "اطلب *#06# على الجهاز عشان يظهر الـIMEI"},
                 {"٣٥٦٩٣٨٠٣٥٦٤٣٨٠٩", "IMEI صحيح ✓"},
                 {"356938035643808", "الرقم مش بصيغة IMEI (15 رقم) — اتأكد منه"}};
    // The hint ending in 808 fails only the IMEI check digit: the Luhn sum of 356938035643809 is
    // 70, a multiple of ten, while with a final 8 it is 69. The loop leaves that last value in the
    // field, and the draft checked at the end of this test depends on it.
    for (const auto& h : hints) {
        fill(form, "imei", QString::fromUtf8(h.typed));
        EXPECT_EQ(form.imeiHint(), QString::fromUtf8(h.hint)) << h.typed;
    }
    const struct {
        const char* text;
        std::optional<qint64> battery;
    } batteries[] = {{"150", 100},           {"-5", 0},
                     {" 87 ", 87},           {"", std::nullopt},
                     {"85.5", std::nullopt}, {"abc", std::nullopt}};
    // Whole numbers are trimmed and clamped to 0..100, so 150 gives 100 and -5 gives 0. Anything
    // that isn't a whole number gives no value at all instead of being rounded, so 85.5 is
    // dropped.
    for (const auto& b : batteries) EXPECT_EQ(readBattery(QString::fromUtf8(b.text)), b.battery) << b.text;

    // The grouping comma must be accepted on input: the caption shows 1,500 and the draft later
    // carries 1500.
    fill(form, "price", QStringLiteral("1,500"));
    EXPECT_EQ(form.findChild<QPushButton*>("submit")->text(),
              QStringLiteral("حفظ واستلام الجهاز  •  1,500 ج.م"));
    // The trade-in variant of the same form changes the captions and starts on the given seller.
    // With no price typed yet, its button shows 0.
    UsedBuyForm trade(f.store, true, QStringLiteral("منى"), QStringLiteral("0100"), [](UsedDraft) {});
    EXPECT_EQ(trade.findChild<QPushButton*>("submit")->text(), QStringLiteral("خصم 0 ج.م من الفاتورة"));
    EXPECT_EQ(trade.findChild<TextField*>("price")->label(), QStringLiteral("قيمة الاستبدال"));
    EXPECT_EQ(trade.findChild<QLineEdit*>("sellerName")->text(), QStringLiteral("منى"));

    // The draft: canonical IMEI, fields as typed, a copy of the checks.
    form.setProduct(phone);
    fill(form, "sellerName", QStringLiteral(" سعيد "));
    fill(form, "battery", QStringLiteral("85.5"));
    form.setCheck(usedChecklist()[2], false);
    // The IMEI still fails its check digit, and submit accepts it all the same: the hint only
    // warns. The battery text 85.5 doesn't block the submit either and simply leaves the draft
    // without a battery value.
    form.submit();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->imei, QStringLiteral("356938035643808"));
    EXPECT_EQ(got->sellerName, QStringLiteral(" سعيد "));
    EXPECT_EQ(got->price, 1500);
    EXPECT_FALSE(got->battery);
    ASSERT_EQ(got->checks.size(), 9u);
    EXPECT_FALSE(got->checks[2].second);
    // Changing a check after the submit must not reach the draft already handed over; item 0 was
    // passing at that moment and has to stay so.
    form.setCheck(usedChecklist()[0], false);
    EXPECT_TRUE(got->checks[0].second);
}

// Covers the whole path with clicks: empty list, form, stored buy, its detail, the device's
// history, and back to the list.
TEST_F(UsedTest, BuyFromAWalkInSellerWithTheChecklist) {
    const double cash0 = f.store.cashBalance();
    auto* list = new UsedBuysScreen(f.ctx);
    f.nav->push(list);
    test::settle();
    EXPECT_FALSE(list->findChild<EmptyState*>("empty")->isHidden());
    QTest::mouseClick(list->findChild<QPushButton*>("fab"), Qt::LeftButton);
    auto* buy = qobject_cast<UsedBuyScreen*>(f.nav->top());
    ASSERT_TRUE(buy);
    auto* form = buy->form();
    form->setProduct(phone);
    fill(*form, "imei", QStringLiteral("356938035643809"));
    fill(*form, "price", QStringLiteral("4000"));
    fill(*form, "battery", QStringLiteral("79"));
    fill(*form, "sellerName", QStringLiteral("سعيد"));
    fill(*form, "sellerIdNo", QStringLiteral("29901011234567"));
    // The checks start as passed, so one click on a chip marks it failed. The first, a middle and
    // the last item are used, which shows that the indexes map to the checklist from end to end.
    for (int i : {0, 3, 8})
        QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("check_%1").arg(i)), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton*>("submit"), Qt::LeftButton);
    test::settle();

    auto* detail = qobject_cast<UsedBuyDetailScreen*>(f.nav->top());
    ASSERT_TRUE(detail);
    // The list and the detail make two. Had the form stayed on the stack, going back from the
    // detail would land on an already submitted form.
    EXPECT_EQ(f.nav->depth(), 2);  // the form was replaced
    ASSERT_EQ(inside(f.store).usedBuys.size(), 1u);
    const auto& b = inside(f.store).usedBuys.front();
    // The failed items come back in checklist order.
    EXPECT_EQ(b->failed(), (QStringList{usedChecklist()[0], usedChecklist()[3], usedChecklist()[8]}));
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 - 4000);
    auto device = inside(f.store).deviceBySerial(b->imei);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->status, DeviceStatus::available);

    EXPECT_EQ(row(*detail, "r_price"), QStringLiteral("4,000 ج.م"));
    EXPECT_EQ(detail->findChild<RowKV*>("r_price")->key(), QStringLiteral("سعر الشراء"));
    EXPECT_EQ(row(*detail, "r_battery"), QStringLiteral("79%"));
    // 79 is just below the point where the colour changes; BuyOfADeletedProduct checks 80, which
    // gets the green one.
    EXPECT_TRUE(detail->findChild<RowKV*>("r_battery")
                    ->findChild<QLabel*>("value")
                    ->styleSheet()
                    .contains("#f7931e"));
    // No phone was entered, and an empty value hides its row instead of showing a blank. Notes
    // behave the same way, and the trade pill is hidden because no invoice is linked to this buy.
    EXPECT_EQ(row(*detail, "r_phone"), QStringLiteral("<hidden>"));
    EXPECT_EQ(row(*detail, "r_idNo"), QStringLiteral("29901011234567"));
    EXPECT_TRUE(detail->findChild<QLabel*>("notes")->isHidden());
    EXPECT_TRUE(detail->findChild<Pill*>("tradePill")->isHidden());
    const auto pills = detail->findChild<QWidget*>("checks")->findChildren<Pill*>("check");
    ASSERT_EQ(pills.size(), 9);
    EXPECT_EQ(pills[0]->text(), QStringLiteral("✗ الشاشة سليمة"));
    EXPECT_EQ(pills[1]->text(), QStringLiteral("✓ التاتش شغال"));
    auto* history = detail->findChild<QPushButton*>("deviceHistory");
    EXPECT_EQ(history->text(), QStringLiteral("تاريخ الجهاز (متاح)"));
    QTest::mouseClick(history, Qt::LeftButton);
    auto* dev = qobject_cast<DeviceDetailScreen*>(f.nav->top());
    ASSERT_TRUE(dev);
    // Compares the pointers, so the history button must open the very device that the store
    // created for this buy.
    EXPECT_EQ(dev->device(), device);

    // Back on the list: the new buy first, its failed checks counted.
    f.nav->pop();
    // The first pop leaves the device screen and this one leaves the buy's detail, uncovering the
    // list that has been on the stack since the start.
    f.nav->pop();
    test::settle();
    ASSERT_EQ(list->model()->rowCount(), 1);
    const QModelIndex r = list->model()->index(0);
    EXPECT_EQ(r.data(CardRole::Title).toString(), QStringLiteral("iPhone 11"));
    // Seller, date and number of failed checks. The date was never typed, so the expectation rests
    // on the day the fixture's store works with.
    EXPECT_EQ(r.data(CardRole::Subtitle).toString(), QStringLiteral("سعيد • 2026/03/01 • 3 ملاحظة"));
    EXPECT_EQ(r.data(CardRole::Trailing).toString(), QStringLiteral("4,000 ج.م"));
    EXPECT_EQ(r.data(CardRole::LeadColor).value<QColor>(), QColor(0xF7, 0x93, 0x1E));
    EXPECT_TRUE(list->findChild<EmptyState*>("empty")->isHidden());
}

// A sale with a phone taken in trade, from the checkout through the trade-in sheet.
TEST_F(UsedTest, SaleWithATradeInFromTheCheckout) {
    // Makes the trade-in entry available to the checkout through the context, so it must exist
    // before the sheet is built and stay alive while the sheet is in use.
    DeviceOpeners openers(f.ctx);
    auto charger = f.product(QStringLiteral("Galaxy A55"), 15000, 3);
    auto mona = f.customer(QStringLiteral("منى"));
    const double cash0 = f.store.cashBalance();
    Cart cart({Line(charger->id, charger->name, 1, charger->price, charger->cost)});
    auto* sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
    sheet->open();
    // The customer is chosen before the entry is clicked, because the trade-in form takes its
    // seller's name and phone from the checkout when it opens.
    sheet->setCustomer(mona);
    test::settle();
    auto* entry = sheet->findChild<QPushButton*>("tradeIn");
    ASSERT_FALSE(entry->isHidden());
    QTest::mouseClick(entry, Qt::LeftButton);
    test::settle();
    // Searched from the window and not from the checkout, since the trade-in sheet opens above it
    // as a sheet of its own.
    auto* tradeSheet = f.nav->window()->findChild<BottomSheet*>("tradeInSheet");
    ASSERT_TRUE(tradeSheet);
    auto* form = tradeSheet->findChild<UsedBuyForm*>();
    EXPECT_EQ(form->findChild<QLineEdit*>("sellerName")->text(), QStringLiteral("منى"));
    EXPECT_EQ(form->findChild<QLineEdit*>("sellerPhone")->text(), mona->phone);
    form->setProduct(phone);
    fill(*form, "imei", QStringLiteral("356938035643809"));
    fill(*form, "price", QStringLiteral("5000"));
    QTest::mouseClick(form->findChild<QPushButton*>("submit"), Qt::LeftButton);
    test::settle();
    EXPECT_TRUE(inside(f.store).usedBuys.empty());  // nothing stored before the sale
    // The accepted draft lives only in the checkout at this point. Abandoning the sale therefore
    // leaves no purchase or device to undo.
    EXPECT_EQ(sheet->tradeValue(), 5000);
    EXPECT_EQ(sheet->findChild<QLabel*>("tradeInName")->text(), QStringLiteral("استبدال: iPhone 11"));
    sheet->save();
    test::settle();
    ASSERT_EQ(inside(f.store).invoices.size(), 1u);
    const auto& inv = inside(f.store).invoices.front();
    ASSERT_EQ(inside(f.store).usedBuys.size(), 1u);
    EXPECT_EQ(inside(f.store).usedBuys.front()->tradeInInvoiceId, inv->id);
    // The phone counts as payment: 5000 in trade plus 10000 in cash settles the invoice of 15000.
    // Only the cash part moves the cash balance, and the buy points back at the invoice through
    // tradeInInvoiceId.
    EXPECT_DOUBLE_EQ(inv->paid, 15000);
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 + 10000);  // the rest in cash
    auto device = inside(f.store).deviceBySerial(QStringLiteral("356938035643809"));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->status, DeviceStatus::available);

    UsedBuyDetailScreen detail(f.ctx, inside(f.store).usedBuys.front());
    EXPECT_FALSE(detail.findChild<Pill*>("tradePill")->isHidden());
    EXPECT_EQ(detail.findChild<Pill*>("tradePill")->text(),
              QStringLiteral("استبدال في فاتورة بيع %1").arg(inv->number));
    EXPECT_EQ(detail.findChild<RowKV*>("r_price")->key(), QStringLiteral("قيمة الاستبدال"));
    UsedBuysScreen list(f.ctx);
    // Purple sets a trade-in apart from a plain buy, which the walk-in test expects in orange.
    EXPECT_EQ(list.model()->index(0).data(CardRole::LeadColor).value<QColor>(), QColor(0x8E, 0x44, 0xAD));
    // Without its invoice it reads as a buy again.
    inside(f.store).invoices.clear();
    // The detail screen was built before the invoice was removed and isn't rebuilt, so it has to
    // refresh itself on this commit.
    inside(f.store).commit();
    EXPECT_TRUE(detail.findChild<Pill*>("tradePill")->isHidden());
    EXPECT_EQ(detail.findChild<RowKV*>("r_price")->key(), QStringLiteral("سعر الشراء"));
}

// The checkout's trade-in entry, pressed for the walk-in customer and for a registered one, with
// the form then filled or dismissed: the form starts on the buyer's name and phone, the sheet and
// its cart stay whole, and the customer's record is untouched afterwards.
TEST_F(UsedTest, TradeInEntryForTheWalkInAndARegisteredCustomer) {
    DeviceOpeners openers(f.ctx);
    auto charger = f.product(QStringLiteral("Galaxy A55"), 15000, 3);
    auto mona = f.customer(QStringLiteral("منى"));
    Cart cart({Line(charger->id, charger->name, 1, charger->price, charger->cost)});
    const struct {
        const char* what;
        bool registered;
        bool fill;
    } cases[] = {
        {"walk-in, dismissed", false, false},
        {"walk-in, filled", false, true},
        {"registered, dismissed", true, false},
        {"registered, filled", true, true},
    };
    f.nav->resize(1280, 720);
    // Gives each filled case its own last digit: 356938035643800, then 356938035643801.
    int imei = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // QPointer turns null when the widget is deleted, which lets the end of the loop check
        // that the sheet is really gone without touching freed memory.
        QPointer<CheckoutSheet> sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
        sheet->open();
        if (c.registered) sheet->setCustomer(mona);
        test::settle();
        // The checkout scrolls its own column and keeps its save button in view.
        auto* saveButton = sheet->findChild<QPushButton*>("save");
        // The visible part must equal the button's full rectangle, so a button even partly clipped
        // by the window or a scroll area fails.
        EXPECT_EQ(saveButton->visibleRegion().boundingRect(), saveButton->rect());
        auto* entry = sheet->findChild<QPushButton*>("tradeIn");
        ASSERT_TRUE(entry);
        // Scrolling comes before the click because a simulated click lands at the widget's centre,
        // which has to be on screen as it would for a user.
        ASSERT_TRUE(test::scrolledIntoView(entry));
        QTest::mouseClick(entry, Qt::LeftButton);
        test::settle();
        QPointer<BottomSheet> tradeSheet = f.nav->window()->findChild<BottomSheet*>("tradeInSheet");
        ASSERT_TRUE(tradeSheet);
        auto* form = tradeSheet->findChild<UsedBuyForm*>();
        ASSERT_TRUE(form);
        EXPECT_EQ(form->findChild<QLineEdit*>("sellerName")->text(), c.registered ? mona->name : QString());
        EXPECT_EQ(form->findChild<QLineEdit*>("sellerPhone")->text(), c.registered ? mona->phone : QString());
        if (c.fill) {
            form->setProduct(phone);
            fill(*form, "imei", QStringLiteral("35693803564380%1").arg(imei++));
            fill(*form, "price", QStringLiteral("2000"));
            QTest::mouseClick(form->findChild<QPushButton*>("submit"), Qt::LeftButton);
        } else {
            tradeSheet->dismiss();
        }
        test::settle();
        // The trade-in sheet must be deleted whether it was submitted or dismissed. The next round
        // also relies on it, as its lookup by name could otherwise find the old sheet.
        EXPECT_FALSE(tradeSheet);
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->tradeValue(), c.fill ? 2000 : 0);
        // The entry and the card swap places: once a phone is taken in, the card replaces the
        // entry, so a second trade-in can't be started from it.
        EXPECT_EQ(entry->isHidden(), c.fill);
        EXPECT_EQ(sheet->findChild<QWidget*>("tradeInCard")->isHidden(), !c.fill);
        if (c.fill) {
            EXPECT_EQ(sheet->findChild<QLabel*>("tradeInName")->text(), QStringLiteral("استبدال: iPhone 11"));
        }
        sheet->dismiss();
        test::settle();
        EXPECT_FALSE(sheet);
        // Compared with literals, because comparing with values read from the same record would
        // miss a change made to it.
        EXPECT_EQ(mona->name, QStringLiteral("منى"));
        EXPECT_EQ(mona->phone, QStringLiteral("01012345678"));
    }
    EXPECT_TRUE(inside(f.store).usedBuys.empty());  // no sale, so nothing taken in
    EXPECT_TRUE(inside(f.store).invoices.empty());
    // The record reads back whole once written.
    inside(f.store).commit();
    EXPECT_EQ(f.store.partyById(mona->id)->name, QStringLiteral("منى"));
}

// On a 1280x720 window, or a shorter one, the trade-in form scrolls at its full height: every
// inspection chip, the fields below them and the button can be brought into view.
TEST_F(UsedTest, TradeInSheetScrollsToEveryChipOnAShortWindow) {
    for (const int height : {720, 560}) {
        SCOPED_TRACE(height);
        f.nav->resize(1280, height);
        test::settle();
        // The task must be kept until the sheet closes, as it carries the sheet's result. It has
        // already started running here, so the sheet can be looked up without waiting on the task.
        auto task =
            showTradeInSheet(f.nav.get(), f.store, QStringLiteral("منى"), QStringLiteral("01012345678"));
        test::settle();
        QPointer<BottomSheet> sheet = f.nav->window()->findChild<BottomSheet*>("tradeInSheet");
        ASSERT_TRUE(sheet);
        // The panel may take at most nine tenths of the window: 648 of 720 and 504 of 560. Content
        // taller than that has to scroll.
        EXPECT_LE(sheet->findChild<QWidget*>("sheetPanel")->height(), height * 0.9);
        auto* checks = sheet->findChild<QWidget*>("checks");
        // The chips wrap, so the height they need depends on the width they get. A container lower
        // than that would squeeze or cut off the rows instead of letting the form scroll.
        EXPECT_GE(checks->height(), checks->heightForWidth(checks->width()));
        QStringList names;
        for (int i = 0; i < 9; ++i) names << QStringLiteral("check_%1").arg(i);
        names << QStringLiteral("price") << QStringLiteral("sellerIdNo") << QStringLiteral("notes")
              << QStringLiteral("submit");
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            auto* w = sheet->findChild<QWidget*>(name);
            ASSERT_TRUE(w);
            EXPECT_TRUE(test::scrolledIntoView(w));
        }
        // A chip out of sight at first still answers a tap once scrolled to.
        auto* lastChip = sheet->findChild<QPushButton*>("check_8");
        ASSERT_TRUE(test::scrolledIntoView(lastChip));
        QTest::mouseClick(lastChip, Qt::LeftButton);
        // Chips start checked, so a tap that arrives leaves this one unchecked.
        EXPECT_FALSE(lastChip->isChecked());
        sheet->dismiss();
        // waitFor runs the event loop until the coroutine ends, so it must follow the dismissal;
        // before it, nothing would finish the task. A dismissed sheet yields an empty result.
        EXPECT_FALSE(QCoro::waitFor(std::move(task)));
    }
}

TEST_F(UsedTest, TradeInSheetDismissedGivesNothingAndTheEntryHidesWithoutHooks) {
    Cart cart({Line(phone->id, phone->name, 1, 100, 50)});
    {
        // Scoped to this block so that it is destroyed before the checkout below is built. The
        // entry is then expected to be hidden, so what it put into the context must not outlive
        // it.
        DeviceOpeners openers(f.ctx);
        auto task = showTradeInSheet(f.nav.get(), f.store, QString(), QString());
        test::settle();
        auto* sheet = f.nav->window()->findChild<BottomSheet*>("tradeInSheet");
        ASSERT_TRUE(sheet);
        sheet->dismiss();
        EXPECT_FALSE(QCoro::waitFor(std::move(task)));
    }
    auto* sheet = new CheckoutSheet(f.nav.get(), f.ctx, cart);
    sheet->open();
    test::settle();
    EXPECT_TRUE(sheet->findChild<QPushButton*>("tradeIn")->isHidden());
    sheet->dismiss();
}

// The buy is saved straight through the store, bypassing the form, and the product is deleted
// afterwards. Both screens must still open and show a dash where the product's name would be.
TEST_F(UsedTest, BuyOfADeletedProduct) {
    UsedPurchase in;
    in.product = phone;
    in.imei = QStringLiteral("356938035643809");
    in.price = 100;
    in.sellerName = QStringLiteral("سعيد");
    in.checks = {{usedChecklist()[0], true}};
    in.notes = QStringLiteral("خدش");
    // The lowest charge that still gets the green colour expected below; the walk-in test has 79
    // on the other side.
    in.battery = 80;
    auto b = inside(f.store).saveUsedPurchase(in);
    f.store.deleteProduct(phone);
    UsedBuyDetailScreen detail(f.ctx, b);
    EXPECT_EQ(detail.findChild<QLabel*>("product")->text(), QStringLiteral("—"));
    EXPECT_EQ(detail.findChild<QLabel*>("notes")->text(), QStringLiteral("ملاحظات: خدش"));
    EXPECT_TRUE(
        detail.findChild<RowKV*>("r_battery")->findChild<QLabel*>("value")->styleSheet().contains("#16a34a"));
    UsedBuysScreen list(f.ctx);
    EXPECT_EQ(list.model()->index(0).data(CardRole::Title).toString(), QStringLiteral("—"));
    // The only check passed, so the subtitle ends after the date: a count of zero is left out, not
    // printed.
    EXPECT_EQ(list.model()->index(0).data(CardRole::Subtitle).toString(),
              QStringLiteral("سعيد • 2026/03/01"));
}

}  // namespace
}  // namespace zv
