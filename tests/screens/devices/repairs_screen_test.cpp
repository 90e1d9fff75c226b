/*
 * Follows repair tickets through the list, the intake form, the detail screen and the customer
 * texts. Tickets are made by the ticket() helper, by the store's openRepair() or by filling in the
 * form. The screens are then driven by clicks, by type() and by answer(), and the outcome is read
 * from the widgets and from the store's stock, cash and history. Printing goes through a real
 * PrintService, whose network printer is a listener on the local machine. Where a test writes to
 * store data directly, a commit normally follows before the screens are read.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "data/app_store.h"
#include "data/store_inside.h"
#include "platform/bluetooth_link.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "screens/common/page_kit.h"
#include "screens/devices/new_repair_screen.h"
#include "screens/devices/repair_detail_screen.h"
#include "screens/devices/repairs_screen.h"
#include "screens/stock/product_picker_sheet.h"
#include "support/counter_fixture.h"
#include "support/qt_print.h"
#include "support/tcp_listener.h"
#include "support/wait.h"
#include "ui/bidi.h"
#include "ui/card_list.h"
#include "ui/theme.h"
#include "ui/views.h"

namespace zv {
namespace {

// Member order matters: print is declared last and so destroyed first, while the preferences,
// Bluetooth link and dialog it was built on still exist. SetUp also hands the context raw pointers
// to print and files, so the screens a test makes find both in place.
class RepairsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        print = std::make_unique<PrintService>(f.fx.prefs, bt, dialog);
        f.ctx.print = print.get();
        f.ctx.files = &files;
        inside(f.store).settings.storeName = QStringLiteral("موبايلات النور");
        // The footer closes the status message to the customer, where the exact text is compared.
        inside(f.store).settings.footer = QStringLiteral("شكراً لتعاملكم معنا");
    }
    // Opens the ticket the regular way, then writes the status straight into it. A test can thus
    // begin in any status, cancelled included, without going through the steps and side effects
    // that lead there.
    std::shared_ptr<RepairTicket> ticket(const QString& customer, const QString& device,
                                         const QString& status,
                                         const QString& phone = QStringLiteral("01099998888"),
                                         const QString& imei = {}) {
        RepairIntake in;
        in.imei = imei;
        auto t = inside(f.store).openRepair(customer, device, QStringLiteral("الشاشة مكسورة"), phone, 0, in);
        t->status = status;
        inside(f.store).commit();
        return t;
    }
    // A row inside a hidden box does not itself report isHidden(), so the direct parent is asked
    // as well. The "Box" ending matters: a window that was not shown yet also counts as hidden,
    // and its rows must not be taken for hidden ones.
    static QString row(QWidget& s, const char* name) {
        auto* r = s.findChild<RowKV*>(name);
        const bool hidden = r->isHidden() || (r->parentWidget() && r->parentWidget()->isHidden() &&
                                              r->parentWidget()->objectName().endsWith("Box"));
        return hidden ? QStringLiteral("<hidden>") : r->value();
    }
    // Answers the dialog open now with the text (null: "إلغاء").
    void answer(const char* dialogName, const char* text) {
        auto* dlg = f.openDialog<QDialog>(dialogName);
        ASSERT_NE(dlg, nullptr) << dialogName;
        // Confirmation dialogs have no "field", hence the check. For them an empty string is
        // enough to press "yes", since just a null pointer means "no".
        if (auto* field = dlg->findChild<QLineEdit*>("field"); field && text)
            field->setText(QString::fromUtf8(text));
        QTest::mouseClick(dlg->findChild<QPushButton*>(text ? "yes" : "no"), Qt::LeftButton);
        test::settle();
    }
    void type(QWidget& s, const char* field, const QString& text) {
        s.findChild<QLineEdit*>(field)->setText(text);  // key clicks cannot type Arabic
    }
    // Gives null when another kind of screen is on top, so callers assert it before use.
    RepairDetailScreen* topDetail() { return qobject_cast<RepairDetailScreen*>(f.nav->top()); }
    double cashOf(const QString& startOfNote) {
        double sum = 0;
        for (const auto& m : inside(f.store).cash)
            if (m->note.startsWith(startOfNote)) sum += m->amount;
        return sum;
    }

    test::CounterFixture f;
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    FakeFileDialogs files;
    std::unique_ptr<PrintService> print;
};

// Checks each colour twice, from repairColor() and from the list model, so that the pill in the
// list cannot drift from the shared colour.
TEST_F(RepairsTest, StatusColoursAndLabels) {
    const struct {
        const char* status;
        QColor color;
        const char* label;
    } cases[] = {
        {"received", QColor(0x14, 0x21, 0x3D), "اتستلم"},
        {"diagnosing", QColor(0x2F, 0x6B, 0xFF), "بيتفحص"},
        {"waiting_part", QColor(0xF7, 0x93, 0x1E), "مستني قطعة"},
        {"repairing", QColor(0x8E, 0x44, 0xAD), "بيتصلح"},
        {"ready", QColor(0x16, 0xA3, 0x4A), "جاهز للتسليم"},
        {"delivered", QColor(0x60, 0x7D, 0x8B), "اتسلّم"},
        {"cancelled", QColor(0xE5, 0x48, 0x4D), "اتلغى"},
    };
    for (const auto& c : cases) {
        const QString s = QString::fromUtf8(c.status);
        EXPECT_EQ(repairColor(s), c.color) << c.status;
        auto t = ticket(QStringLiteral("منى"), QStringLiteral("iPhone 13"), s);
        RepairListModel m(f.store);
        // The model takes the tickets it is given, so one ticket at a time is enough and row 0 is
        // the one under test.
        m.show({t});
        EXPECT_EQ(m.index(0).data(CardRole::Pill).toString(), QString::fromUtf8(c.label));
        EXPECT_EQ(m.index(0).data(CardRole::PillColor).value<QColor>(), c.color);
    }
}

// Ages are cut down to whole units and not rounded: 1,439 minutes are 23 hours and 59 minutes and
// read as 23 hours, and 2,879 minutes, one minute short of two days, still read as one day. The
// cases stand on both sides of each change of unit.
TEST_F(RepairsTest, AgeInMinutesHoursDays) {
    const DateTime t0(2026, 3, 1, 10, 0);
    const struct {
        int minutes;
        const char* text;
    } cases[] = {{0, "من 0 دقيقة"},    {59, "من 59 دقيقة"}, {60, "من 1 ساعة"},
                 {1439, "من 23 ساعة"}, {1440, "من 1 يوم"},  {2879, "من 1 يوم"}};
    for (const auto& c : cases)
        EXPECT_EQ(repairAge(t0, t0.addSecs(c.minutes * 60)), QString::fromUtf8(c.text));
}

TEST_F(RepairsTest, ListFiltersSearchAndCounts) {
    // Numbers R-1001 .. R-1006, newest first in the store.
    auto r1 = ticket(QStringLiteral("Mona Adel"), QStringLiteral("iPhone 13"), RepairStatus::ready);
    // The phone ends in 1001, which lets the search for "1001" find this ticket as well as R-1001.
    // The other tickets keep the default phone, which does not contain it.
    auto r2 = ticket(QStringLiteral("كريم"), QStringLiteral("Galaxy S21"), RepairStatus::ready,
                     QStringLiteral("0101001"));
    auto r3 = ticket(QStringLiteral("سعيد"), QStringLiteral("Redmi 9"), RepairStatus::ready);
    auto r4 = ticket(QStringLiteral("هالة"), QStringLiteral("Oppo"), RepairStatus::received);
    auto r5 = ticket(QStringLiteral("عمر"), QStringLiteral("Nokia"), RepairStatus::received);
    // Cancelled tickets are not open, so this one separates the "open" filter from "all".
    auto r6 = ticket(QStringLiteral("ليلى"), QStringLiteral("Vivo"), RepairStatus::cancelled);
    r5->technician = QStringLiteral("حسن");
    inside(f.store).commit();
    RepairsScreen s(f.ctx);
    // Reads the codes in display order, so the comparisons below check the sorting as well as the
    // filtering.
    auto codes = [&] {
        QStringList out;
        for (int i = 0; i < s.model()->rowCount(); ++i) out << s.model()->ticketAt(i)->code();
        return out;
    };
    // Filter and search apply together. The lower-case "r-100" and the upper-case "GALAXY" show
    // that letter case does not matter here.
    const struct {
        const char* filter;
        const char* text;
        QStringList codes;
    } cases[] = {
        {"open", "", {"R-1005", "R-1004", "R-1003", "R-1002", "R-1001"}},
        {"ready", "", {"R-1003", "R-1002", "R-1001"}},
        {"received", "", {"R-1005", "R-1004"}},
        {"delivered", "", {}},
        {"all", "", {"R-1006", "R-1005", "R-1004", "R-1003", "R-1002", "R-1001"}},
        {"open", "r-100", {"R-1005", "R-1004", "R-1003", "R-1002", "R-1001"}},
        {"open", "1001", {"R-1002", "R-1001"}},  // by number, and by a phone holding it
        {"open", "mona", {"R-1001"}},
        {"open", "GALAXY", {"R-1002"}},
        {"open", "vivo", {}},  // cancelled: only under "all"
        {"all", "vivo", {"R-1006"}},
        {"open", "zzz", {}},
    };
    for (const auto& c : cases) {
        s.setFilter(QString::fromUtf8(c.filter));
        s.setSearch(QString::fromUtf8(c.text));
        EXPECT_EQ(codes(), c.codes) << c.filter << " / " << c.text;
        // The placeholder must show exactly when no ticket is left, so its hidden flag is the
        // opposite of an empty result.
        EXPECT_EQ(s.findChild<EmptyState*>("empty")->isHidden(), !c.codes.isEmpty());
    }
    auto chip = [&](const char* key) {
        return s.findChild<QAbstractButton*>(QStringLiteral("chip_") + QLatin1String(key))->text();
    };
    s.setSearch(QStringLiteral("mona"));  // counts ignore the search
    // Six tickets less the cancelled one make five open. These five are the three ready and the
    // two received.
    EXPECT_EQ(chip("open"), QStringLiteral("شغالين (5)"));
    EXPECT_EQ(chip("ready"), QStringLiteral("جاهز للتسليم (3)"));
    EXPECT_EQ(chip("received"), QStringLiteral("اتستلم (2)"));
    EXPECT_EQ(chip("delivered"), QStringLiteral("اتسلّم (0)"));
    EXPECT_EQ(chip("all"), QStringLiteral("الكل"));
    // Cancelled tickets have no filter chip of their own; findChild gives null for a name that
    // does not exist.
    EXPECT_FALSE(s.findChild<QAbstractButton*>("chip_cancelled"));

    s.setSearch(QString());
    s.setFilter(QStringLiteral("received"));
    // Row 0 is R-1005, the newest received ticket and the one that was given a technician. His
    // name therefore closes the second line of the subtitle.
    EXPECT_EQ(s.model()->index(0).data(CardRole::Title).toString(), QStringLiteral("Nokia — عمر"));
    EXPECT_EQ(s.model()->index(0).data(CardRole::Subtitle).toString(),
              QStringLiteral("R-1005 • الشاشة مكسورة\nمن 0 دقيقة • الفني: حسن"));
}

// A phone from intake to delivery through the screens: deposit, a part added and removed,
// labour, statuses, the rest collected and the receipt printed.
TEST_F(RepairsTest, FromIntakeToDeliveryWithReceipt) {
    // Stands in for a network printer: it listens on a port of this machine and keeps the bytes
    // and the number of connections.
    test::TcpListener printer;
    PrinterSettings ps;
    ps.kind = PrinterKind::network, ps.host = QStringLiteral("127.0.0.1"), ps.port = printer.port();
    // Saving is waited for, because the intake form prints as soon as the ticket is stored and
    // needs the printer settings by then.
    test::wait(print->save(ps));
    auto screen = f.product(QStringLiteral("شاشة A12"), 900, 3);
    auto glass = f.product(QStringLiteral("اسكرينة"), 100, 5);
    // Taken before the intake, so all later cash checks are measured from here: +300 after the
    // deposit and +1,250 after delivery.
    const double cash0 = f.store.cashBalance();

    auto* list = new RepairsScreen(f.ctx);
    f.nav->push(list);
    test::settle();
    QTest::mouseClick(list->findChild<QPushButton*>("fab"), Qt::LeftButton);
    auto* form = qobject_cast<NewRepairScreen*>(f.nav->top());
    ASSERT_TRUE(form);
    type(*form, "name", QStringLiteral("منى"));
    type(*form, "phone", QStringLiteral("01011112222"));
    type(*form, "device", QStringLiteral("Galaxy A12"));
    type(*form, "imei", QStringLiteral("356938035643809"));
    type(*form, "issue", QStringLiteral("الشاشة مكسورة"));
    type(*form, "passcode", QStringLiteral("1234"));
    type(*form, "estimate", QStringLiteral("1200"));
    type(*form, "deposit", QStringLiteral("300"));
    QTest::mouseClick(form->findChild<QPushButton*>("save"), Qt::LeftButton);
    test::settle();
    auto* detail = topDetail();
    ASSERT_TRUE(detail);
    EXPECT_EQ(f.nav->depth(), 2);  // the form was replaced, not stacked
    auto t = detail->ticket();
    EXPECT_EQ(t->code(), QStringLiteral("R-1001"));
    EXPECT_EQ(t->passcode, QStringLiteral("1234"));  // stored as given
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 + 300);
    // The intake receipt went to the printer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.toastText() == QStringLiteral("اتبعت للطابعة"); }, 5000));
    // Compares just the opening bytes; the rest of the receipt is left unchecked.
    EXPECT_TRUE(printer.received.startsWith(QByteArray::fromHex("1b40")));
    // One print job makes one connection. The label at the end of the test counts on this when it
    // waits for the second.
    EXPECT_EQ(printer.connections, 1);

    // Passcode masked until revealed.
    EXPECT_EQ(row(*detail, "r_passcode"), QStringLiteral("••••••"));
    // The mask shows six dots for a code of four characters, so it does not give away the length.
    // The click replaces it with the stored code.
    QTest::mouseClick(detail->findChild<QToolButton*>("revealPasscode"), Qt::LeftButton);
    EXPECT_EQ(row(*detail, "r_passcode"), QStringLiteral("1234"));

    // Two parts from the stock through the picker, one taken off again: its unit goes back.
    QTest::mouseClick(detail->findChild<QPushButton*>("addPart"), Qt::LeftButton);
    test::settle();
    // The sheet is searched for from the window, as it is not the navigator's top screen that is
    // being asked for here.
    auto* picker = f.nav->window()->findChild<ProductPickerSheet*>();
    ASSERT_TRUE(picker);
    picker->pick(screen);
    test::settle();
    // The price charged to the customer is asked for each part and may differ from the product's
    // own: 1,000 here against 900 in the stock.
    answer("askAmount", "1000");
    detail->addPartOf(glass);
    answer("askAmount", "150");
    // Stock drops when the part is added, not at delivery: 3 to 2 for the display and 5 to 4 for
    // the glass.
    EXPECT_DOUBLE_EQ(screen->stock, 2);
    EXPECT_DOUBLE_EQ(glass->stock, 4);
    auto parts = detail->findChild<QWidget*>("parts")->findChildren<QWidget*>("part");
    ASSERT_EQ(parts.size(), 2);
    // Parts are shown in the order they were added, so entry 1 is the glass.
    QTest::mouseClick(parts[1]->findChild<QToolButton*>("removePart"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(glass->stock, 5);
    ASSERT_EQ(t->parts.size(), 1u);
    // A negative price is refused.
    detail->addPartOf(glass);
    answer("askAmount", "-5");
    EXPECT_EQ(f.toastText(), QStringLiteral("المبلغ غير صحيح"));
    EXPECT_EQ(t->parts.size(), 1u);
    // A part the store refuses: its sentence as it stands.
    detail->addPartOf(f.product(QStringLiteral("بطارية"), 300, 0));
    // The price is fine this time, but the product has a stock of 0. The refusal comes from the
    // store, and the ticket must stay at one part.
    answer("askAmount", "300");
    EXPECT_EQ(f.toastText(), QStringLiteral("المتوفر من بطارية: 0.0 بس"));
    EXPECT_EQ(t->parts.size(), 1u);

    // Labour: a negative amount is ignored.
    detail->editLabor();
    answer("askAmount", "-5");
    // Still at its starting value. The next entry shows that the refused one does not block a
    // valid amount.
    EXPECT_DOUBLE_EQ(t->labor, 0);
    detail->editLabor();
    answer("askAmount", "250");
    // Parts 1,000 and labour 250 make 1,250; less the deposit of 300, 950 are left to pay.
    EXPECT_EQ(row(*detail, "r_total"), QStringLiteral("1,250 ج.م"));
    EXPECT_EQ(row(*detail, "r_rest"), QStringLiteral("950 ج.م"));

    // Statuses through the chips; the earlier ones carry a tick.
    for (const char* s : {"diagnosing", "repairing", "ready"})
        QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("chip_") + QLatin1String(s)),
                          Qt::LeftButton);
    EXPECT_EQ(t->status, RepairStatus::ready);
    // Remembered before the chip of the current status is pressed, to show that the history does
    // not grow by a change that is none.
    const auto entries = t->history.size();
    QTest::mouseClick(detail->findChild<QPushButton*>("chip_ready"), Qt::LeftButton);
    EXPECT_EQ(t->history.size(), entries);  // the same status again adds nothing
    EXPECT_TRUE(detail->findChild<QPushButton*>("chip_ready")->isChecked());
    // "waiting_part" was never chosen, yet it has a tick too: the mark goes by the place in the
    // sequence before the current status, not by what the ticket went through.
    for (const char* s : {"received", "diagnosing", "waiting_part", "repairing"})
        EXPECT_TRUE(detail->findChild<QPushButton*>(QStringLiteral("chip_") + QLatin1String(s))
                        ->text()
                        .startsWith(u'✓'));

    // Delivery: the rest is collected.
    EXPECT_EQ(detail->findChild<QPushButton*>("deliver")->text(), QStringLiteral("تسليم للعميل  •  950 ج.م"));
    detail->deliver();
    auto* question = f.openDialog<QDialog>("confirm");
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->findChild<QLabel*>("dialogTitle")->text() == QStringLiteral("تسليم الجهاز"));
    bool textShown = false;
    // The body text is looked for among all labels of the dialog, and one exact match is enough.
    for (auto* l : question->findChildren<QLabel*>())
        textShown |= l->text() == QStringLiteral("الحساب 1,250 ج.م\nهتحصّل من العميل 950 ج.م");
    EXPECT_TRUE(textShown);
    // An empty string is not null, so this confirms the delivery.
    answer("confirm", "");
    EXPECT_EQ(t->status, RepairStatus::delivered);
    // The deposit of 300 came in at intake and 950 at delivery, together the full 1,250.
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 + 1250);
    // Delivery takes nothing more from the stock, because the unit left it when the part was
    // added.
    EXPECT_DOUBLE_EQ(screen->stock, 2);
    // Closed: only viewing, the message and printing remain.
    for (const char* name : {"statusChips", "deliver", "cancel", "addPart"})
        EXPECT_TRUE(detail->findChild<QWidget*>(name)->isHidden()) << name;
    EXPECT_EQ(row(*detail, "r_rest"), QStringLiteral("<hidden>"));
    EXPECT_FALSE(detail->findChild<Pill*>("warrantyPill")->isHidden());
    // Thirty days of warranty from the delivery on 2026/03/01 end on 2026/03/31.
    EXPECT_EQ(detail->findChild<Pill*>("warrantyPill")->text(),
              QStringLiteral("🛡️ ضمان لحد 2026/03/31"));
    EXPECT_EQ(detail->findChild<kit::QrView*>("qr")->text(), QStringLiteral("ZARVELA:R-1001"));

    // The label prints too.
    printer.received.clear();
    QTest::mouseClick(detail->findChild<QToolButton*>("printLabel"), Qt::LeftButton);
    // The buffer was emptied just before, so any bytes in it belong to the label, and the second
    // connection confirms a job of its own.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !printer.received.isEmpty() && printer.connections == 2; }, 5000));
}

TEST_F(RepairsTest, CancellationReturnsPartsAndDeposit) {
    auto part = f.product(QStringLiteral("بطارية"), 400, 2);
    // Read before the deposit of 200 is taken, so the same balance at the end means that it was
    // paid back.
    const double cash0 = f.store.cashBalance();
    RepairIntake in;
    in.deposit = 200;
    auto t = inside(f.store).openRepair(QStringLiteral("كريم"), QStringLiteral("Redmi 9"),
                                        QStringLiteral("البطارية"), QString(), 500, in);
    auto* detail = new RepairDetailScreen(f.ctx, t);
    f.nav->push(detail);
    detail->addPartOf(part);
    answer("askAmount", "450");
    // The part leaves the stock on being added, 2 to 1. Cancelling has to bring it back to 2.
    EXPECT_DOUBLE_EQ(part->stock, 1);
    EXPECT_FALSE(detail->findChild<QPushButton*>("whatsApp")->isEnabled());  // no phone
    // Dismissing the reason keeps the ticket.
    detail->cancel();
    // Null presses "no". Nothing may be changed by then, so the ticket has to be open still for
    // the second attempt.
    answer("askText", nullptr);
    EXPECT_TRUE(t->isOpen());
    detail->cancel();
    answer("askText", "العميل غير رأيه");
    EXPECT_EQ(t->status, RepairStatus::cancelled);
    EXPECT_DOUBLE_EQ(part->stock, 2);
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0);
    // The reason typed in the dialog is joined to the cancellation entry. The store appends its
    // history, so the latest entry is at the back, while the screen shows it at the front.
    EXPECT_EQ(t->history.back().text, QStringLiteral("إلغاء — العميل غير رأيه"));
    auto events = detail->findChild<QWidget*>("history")->findChildren<QLabel*>("title");
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(withoutBidiMarks(events.front()->text()),
              QStringLiteral("إلغاء — العميل غير رأيه"));  // newest first
}

TEST_F(RepairsTest, TheCurrentStatusChipIsDrawnSelected) {
    // The chip's fill comes from the application's style, so a theme has to be in force before the
    // screen is drawn.
    applyTheme(buildTheme(appPalettes()[0]));
    auto t = inside(f.store).openRepair(QStringLiteral("سعيد"), QStringLiteral("Oppo"), QStringLiteral("شحن"),
                                        QStringLiteral("0100"), 0);
    f.store.setRepairStatus(*t, RepairStatus::repairing);
    auto* detail = new RepairDetailScreen(f.ctx, t);
    f.nav->push(detail);
    test::settle();
    // Inside the outline, above the label: the fill the chip is drawn with.
    auto fill = [&](const char* status) {
        auto* chip = detail->findChild<QPushButton*>(QStringLiteral("chip_") + QLatin1String(status));
        const QImage img = chip->grab().toImage();
        // Halfway across and six pixels down lies inside the chip's border but above its text, so
        // neither can lend its colour to the sample.
        return img.pixelColor(img.width() / 2, 6);
    };
    EXPECT_EQ(fill("repairing"), BrandContext::primary());
    for (const char* other : {"received", "ready"}) EXPECT_NE(fill(other), BrandContext::primary()) << other;
    // The style sheet belongs to the whole application, so it is cleared for the tests that run
    // later in the same process.
    qApp->setStyleSheet(QString());
}

// A deposit of 500 against labour of 300 leaves -200. The negative rest is shown in green, and
// delivery then pays out instead of collecting.
TEST_F(RepairsTest, DepositAboveTheTotalIsPaidBack) {
    RepairIntake in;
    in.deposit = 500;
    auto t = inside(f.store).openRepair(QStringLiteral("سعيد"), QStringLiteral("Oppo"), QStringLiteral("شحن"),
                                        QStringLiteral("0100"), 0, in);
    auto* detail = new RepairDetailScreen(f.ctx, t);
    f.nav->push(detail);
    detail->editLabor();
    answer("askAmount", "300");
    EXPECT_EQ(row(*detail, "r_rest"), QStringLiteral("-200 ج.م"));
    EXPECT_TRUE(
        detail->findChild<RowKV*>("r_rest")->findChild<QLabel*>("value")->styleSheet().contains("#16a34a"));
    // Read after the deposit came in, so the one difference left to see is the 200 going out.
    const double cash0 = f.store.cashBalance();
    detail->deliver();
    bool said = false;
    for (auto* l : f.openDialog<QDialog>("confirm")->findChildren<QLabel*>())
        said |= l->text() == QStringLiteral("الحساب 300 ج.م\nهترجّع للعميل 200 ج.م");
    EXPECT_TRUE(said);
    answer("confirm", "");
    EXPECT_DOUBLE_EQ(f.store.cashBalance(), cash0 - 200);
}

TEST_F(RepairsTest, WarrantyBannerOnASecondIntake) {
    const QString imei = QStringLiteral("356938035643809");
    auto first =
        inside(f.store).openRepair(QStringLiteral("منى"), QStringLiteral("iPhone"), QStringLiteral("سماعة"),
                                   QString(), 0, RepairIntake{.imei = imei, .warrantyDays = 30});
    f.store.deliverRepair(*first);
    // Twenty days after delivery it is 2026/03/21, still inside the thirty days that end on
    // 2026/03/31.
    f.fx.clock.set(f.fx.clock.now().addDays(20));
    NewRepairScreen form(f.ctx);
    auto* banner = form.findChild<QLabel*>("warrantyBanner");
    const QString expected = QStringLiteral(
        "🛡️ الجهاز ده في الضمان من تذكرة R-1001 (لحد 2026/03/31) — كان: "
        "سماعة");
    // The same number three ways: plain, broken up by blanks, dashes and a slash, and in Arabic
    // digits. All must find the earlier ticket, so the form has to reduce them to one spelling
    // before looking.
    for (const QString& typed :
         {imei, QStringLiteral("3569-3803 5643/809"), QStringLiteral("٣٥٦٩٣٨٠٣٥٦٤٣٨٠٩")}) {
        form.findChild<QLineEdit*>("imei")->setText(typed);
        EXPECT_FALSE(banner->isHidden()) << typed.toStdString();
        EXPECT_EQ(banner->text(), expected);
    }
    form.findChild<QLineEdit*>("imei")->setText(QStringLiteral("111"));
    EXPECT_TRUE(banner->isHidden());
    // Seven days of warranty are over after twenty; an open ticket never gives one.
    first->warrantyDays = 7;
    inside(f.store).commit();
    // The field holds "111" at this point, so setting the number again makes the form look once
    // more. Seven days from 1 March end on the 8th, well before the 21st.
    form.findChild<QLineEdit*>("imei")->setText(imei);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_EQ(warrantyBanner(f.store, imei), QString());
}

TEST_F(RepairsTest, FormRefusalsAndCustomerPick) {
    auto* form = new NewRepairScreen(f.ctx);
    f.nav->push(form);
    auto* save = form->findChild<QPushButton*>("save");
    const struct {
        const char *name, *device, *issue, *deposit;
        const char* error;
    } cases[] = {
        {"", "iPhone", "شاشة", "", "اكتب اسم العميل والجهاز والعطل"},
        {"منى", "  ", "شاشة", "", "اكتب اسم العميل والجهاز والعطل"},
        {"منى", "iPhone", "   ", "", "اكتب اسم العميل والجهاز والعطل"},
        {"منى", "iPhone", "شاشة", "-50", "المبلغ غير صحيح"},
    };
    // Each round fills in all four fields, so nothing carries over from the one before. Fields
    // with nothing but blanks count as empty. No refusal may leave a ticket behind.
    for (const auto& c : cases) {
        form->findChild<QLineEdit*>("name")->setText(QString::fromUtf8(c.name));
        form->findChild<QLineEdit*>("device")->setText(QString::fromUtf8(c.device));
        form->findChild<QLineEdit*>("issue")->setText(QString::fromUtf8(c.issue));
        form->findChild<QLineEdit*>("deposit")->setText(QString::fromUtf8(c.deposit));
        QTest::mouseClick(save, Qt::LeftButton);
        EXPECT_EQ(form->errorText(), QString::fromUtf8(c.error));
        EXPECT_FALSE(form->findChild<QLabel*>("error")->isHidden());
        EXPECT_TRUE(inside(f.store).repairs.empty());
    }
    // Picking a customer hides name and phone; going back to a new customer keeps what was typed.
    auto mona = f.customer(QStringLiteral("منى سمير"));
    mona->phone.clear();
    inside(f.store).commit();
    auto* box = form->findChild<QComboBox*>("customer");
    // One entry for a new customer and one for the customer just added; the open form picked him
    // up after the commit.
    ASSERT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), QStringLiteral("عميل جديد (اكتب بياناته)"));
    // The separator stays although the phone after it is empty.
    EXPECT_EQ(box->itemText(1), QStringLiteral("منى سمير • "));
    form->setCustomer(mona);
    EXPECT_TRUE(form->findChild<QLineEdit*>("name")->isHidden());
    form->setCustomer(nullptr);
    EXPECT_FALSE(form->findChild<QLineEdit*>("name")->isHidden());
    // The name left over from the last refused case; picking a customer hides the field but does
    // not clear it.
    EXPECT_EQ(form->findChild<QLineEdit*>("name")->text(), QStringLiteral("منى"));
    form->setCustomer(mona);
    // The last refused case left -50 here, which would stop this save as well. Device and fault
    // are kept from that case and are valid.
    form->findChild<QLineEdit*>("deposit")->clear();
    QTest::mouseClick(form->findChild<QAbstractButton*>("chip_0"), Qt::LeftButton);  // "بدون"
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_EQ(inside(f.store).repairs.size(), 1u);
    const auto& t = inside(f.store).repairs.front();
    // With a customer picked, the name comes from his record and not from the hidden field, which
    // still holds the shorter one.
    EXPECT_EQ(t->customerName, QStringLiteral("منى سمير"));
    EXPECT_EQ(t->phone, QString());
    EXPECT_EQ(t->customerId, mona->id);
    EXPECT_EQ(t->warrantyDays, 0);
    EXPECT_TRUE(inside(f.store).cash.empty());  // no deposit, no cash move
}

TEST_F(RepairsTest, Suggestions) {
    f.product(QStringLiteral("Galaxy A15"), 8000, 0, true);
    f.product(QStringLiteral("جراب Galaxy"), 100, 5);
    f.product(QStringLiteral("iPhone 13"), 20000, 0, true);
    // An empty field suggests no devices, whereas an empty technician field below offers all the
    // names.
    EXPECT_EQ(repairDeviceSuggestions(f.store, QString()), QStringList());
    EXPECT_EQ(repairDeviceSuggestions(f.store, QStringLiteral("gal")),
              QStringList{QStringLiteral("Galaxy A15")});
    auto t = ticket(QStringLiteral("منى"), QStringLiteral("x"), RepairStatus::received);
    t->technician = QStringLiteral("سارة");  // also a cashier
    auto u = ticket(QStringLiteral("منى"), QStringLiteral("x"), RepairStatus::received);
    u->technician = QStringLiteral("Hassan");
    inside(f.store).commit();
    // The name that is both a cashier's and a ticket's technician is listed once. The people who
    // sign in come before a name known just from a ticket.
    EXPECT_EQ(technicianSuggestions(f.store, QString()),
              (QStringList{QStringLiteral("أحمد"), QStringLiteral("سارة"), QStringLiteral("Hassan")}));
    EXPECT_EQ(technicianSuggestions(f.store, QStringLiteral("hass")), QStringList());  // letter case counts
    EXPECT_EQ(technicianSuggestions(f.store, QStringLiteral("Hass")), QStringList{QStringLiteral("Hassan")});
}

TEST_F(RepairsTest, StatusMessageExactly) {
    auto t = ticket(QStringLiteral("منى"), QStringLiteral("iPhone 13"), RepairStatus::received);
    EXPECT_EQ(repairStatusText(inside(f.store).settings, *t),
              QStringLiteral("*موبايلات النور* — صيانة\nتذكرة: R-1001\nالجهاز: iPhone 13\n\n"
                             "استلمنا جهازك وهيدخل الفحص قريب\nشكراً لتعاملكم معنا\n"));
    // An estimate is set as well, to show that a finished repair quotes the real account: labour
    // of 300 less the deposit of 100 leaves 200, and the 500 does not appear.
    t->estimate = 500;
    t->status = RepairStatus::ready;
    t->labor = 300;
    t->deposit = 100;
    EXPECT_EQ(
        repairStatusText(inside(f.store).settings, *t),
        QStringLiteral("*موبايلات النور* — صيانة\nتذكرة: R-1001\nالجهاز: iPhone 13\n\n"
                       "جهازك جاهز! تقدر تيجي تستلمه\nالحساب: 300 ج.م\nالمقدم: 100 ج.م — الباقي: 200 ج.م\n"
                       "ضمان الصيانة: 30 يوم\nشكراً لتعاملكم معنا\n"));
    // Back in an early status, the same ticket quotes the estimate instead.
    t->status = RepairStatus::diagnosing;
    EXPECT_TRUE(repairStatusText(inside(f.store).settings, *t)
                    .contains(QStringLiteral("\nالتكلفة المبدئية: 500 ج.م\n")));
    // Through the button, to the chat link.
    auto* detail = new RepairDetailScreen(f.ctx, t);
    f.nav->push(detail);
    QTest::mouseClick(detail->findChild<QPushButton*>("whatsApp"), Qt::LeftButton);
    test::settle();
    ASSERT_EQ(f.fx.urls.opened().size(), 1);
    // The chat link needs the international form: the leading 0 of 01099998888 gives way to the
    // country code 20.
    EXPECT_TRUE(f.fx.urls.opened().front().toString().contains(QStringLiteral("201099998888")));
}

TEST_F(RepairsTest, ProfitOnlyForManagersWithCostsShown) {
    auto t = ticket(QStringLiteral("منى"), QStringLiteral("iPhone"), RepairStatus::received);
    // One screen stays open for the whole test, so the rows have to follow each commit without
    // being built again.
    RepairDetailScreen detail(f.ctx, t);
    EXPECT_NE(row(detail, "r_profit"), QStringLiteral("<hidden>"));
    inside(f.store).settings.showCost = false;
    inside(f.store).commit();
    EXPECT_EQ(row(detail, "r_profit"), QStringLiteral("<hidden>"));
    // Costs are switched back on before the cashier signs in, so the role alone accounts for the
    // hidden profit that follows.
    inside(f.store).settings.showCost = true;
    f.signInCashier();
    inside(f.store).commit();
    EXPECT_EQ(row(detail, "r_profit"), QStringLiteral("<hidden>"));
    EXPECT_EQ(row(detail, "r_passcode"), QStringLiteral("<hidden>"));  // no passcode given
}

}  // namespace
}  // namespace zv
