/*
 * Drives the print actions from the screen to their destination: the invoice sheet, repair papers,
 * contracts and the toast that reports the outcome. A real PrintService runs over a fake Bluetooth
 * link, a fake print dialog, fake file dialogs and, for the network, a local TCP listener. A
 * typical test saves printer settings, starts an action, presses an entry found by its object
 * name, waits for the task, and then looks at the bytes, jobs or files that arrived. The action
 * has to be started before the press and waited for after it, since the sheet exists only while
 * the action is running.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

#include "data/store_inside.h"
#include "platform/bluetooth_link.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "print/print_actions.h"
#include "print/printer.h"
#include "support/pdf_probe.h"
#include "support/store_fixture.h"
#include "support/tcp_listener.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

using namespace zv;

namespace {

const QByteArray kPulse = QByteArray::fromHex("1b700019fa");
// The feed and cut that end a roll job. The drawer pulse comes after the cut, so a stream ending
// in these bytes carries no pulse at its end.
const QByteArray kCut = QByteArray::fromHex("1b64041d564200");

// What a toast says and whether it is marked as an error. The defaulted comparison lets a test
// check both at once.
struct Message {
    QString text;
    bool error = false;
    bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& o, const std::optional<Message>& m) {
    return o << (m ? m->text.toStdString() + (m->error ? " (red)" : "") : std::string("none"));
}

// The fakes are declared before the service that works through them, so they outlive it: members
// are destroyed in reverse order, the screen first.
class PrintActionsTest : public StoreFixture {
  protected:
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    FakeFileDialogs files;
    std::unique_ptr<PrintService> print;
    QWidget screen;

    void SetUp() override {
        // Comes first because the next lines use the store and the preferences.
        setUpShop();
        inside(*store).settings.storeName = QStringLiteral("زرفيلا موبايل");
        print = std::make_unique<PrintService>(prefs, bt, dialog);
        screen.resize(420, 700);
        screen.show();
    }
    PrintEnv env() { return {*store, *print, files}; }
    // Starts from default settings on each call, so nothing carries over from an earlier call in
    // the same test. Whatever the callback leaves alone has its default value, such as 80 mm
    // paper.
    void use(std::function<void(PrinterSettings&)> change) {
        PrinterSettings s;
        change(s);
        test::wait(print->save(s));
    }
    static std::shared_ptr<Invoice> invoice(QString type = "sale", bool isReturn = false) {
        auto inv = std::make_shared<Invoice>();
        inv->id = "i15";
        inv->number = 15;
        inv->type = type;
        inv->partyName = QStringLiteral("محمود حسن");
        inv->lines = {Line("p1", QStringLiteral("شاحن سريع"), isReturn ? -1 : 1, 350, 200)};
        // A return differs from a sale in two ways: a quantity of -1 and a link to the invoice it
        // reverses.
        if (isReturn) inv->returnOf = "i9";
        // Taken after the lines are set, since the total comes from them. The invoice is therefore
        // fully paid.
        inv->paid = inv->total();
        inv->date = DateTime(2026, 3, 1, 18, 5);
        return inv;
    }
    // Opens the sheet, picks the entry (or dismisses it) and waits for the job.
    void choose(std::shared_ptr<Invoice> inv, const char* entry) {
        // The task runs far enough to open the sheet before it is waited for. Waiting at this
        // point would be for a choice that nobody has made yet.
        auto task = showInvoicePrintSheet(&screen, env(), inv);
        auto* sheet = screen.findChild<BottomSheet*>("invoicePrintSheet");
        // A failed assertion here leaves choose() but not the test that called it, so the test's
        // own checks still run.
        ASSERT_TRUE(sheet);
        if (entry)
            sheet->findChild<QPushButton*>(entry)->click();
        else
            sheet->dismiss();
        test::wait(std::move(task));
    }
    // Finds the toast by object name in the screen's window. No label gives nullopt, which tests
    // use to check that an action stayed silent.
    std::optional<Message> message() {
        auto* t = screen.window()->findChild<QLabel*>("toast");
        if (!t) return std::nullopt;
        return Message{t->text(), t->property("error").toBool()};
    }
};

}  // namespace

TEST_F(PrintActionsTest, RollOfASaleGoesToTheNetworkPrinterWithTheDrawerWhenEnabled) {
    for (bool drawer : {false, true}) {
        // A new listener for each round starts with no connections and no bytes, and its port goes
        // into the settings.
        test::TcpListener printer;
        use([&](auto& s) {
            s.kind = PrinterKind::network, s.host = "127.0.0.1", s.port = printer.port(),
            s.openDrawer = drawer;
        });
        choose(invoice(), "printRoll");
        // Gives the listener a turn to take in what is still queued after the sender has finished.
        QCoreApplication::processEvents();
        ASSERT_EQ(printer.connections, 1);
        // The prefix is the start-up bytes and the beginning of a band header with 0x48 = 72 bytes
        // per row, the width for 80 mm paper. It stops before the row count, which depends on the
        // receipt's length.
        EXPECT_TRUE(printer.received.startsWith(QByteArray::fromHex("1b401b61011d7630004800")));
        EXPECT_TRUE(printer.received.endsWith(drawer ? kCut + kPulse : kCut)) << drawer;
        EXPECT_TRUE(dialog.jobs.empty());
        EXPECT_EQ(message(), (Message{"اتبعت للطابعة", false}));
    }
}

TEST_F(PrintActionsTest, ReturnsAndPurchasesNeverOpenTheDrawer) {
    use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA:BB", s.openDrawer = true; });
    for (auto inv : {invoice("sale", true), invoice("purchase")}) {
        bt.received.clear();
        choose(inv, "printRoll");
        // The drawer is enabled in the settings, so ending at the cut shows that the kind of
        // invoice held the pulse back.
        EXPECT_TRUE(bt.received.endsWith(kCut));
    }
    bt.received.clear();
    // The counter-check: under the same settings an ordinary sale does end with the pulse, so the
    // loop above didn't pass because the setting was lost.
    choose(invoice(), "printRoll");
    EXPECT_TRUE(bt.received.endsWith(kPulse));
}

TEST_F(PrintActionsTest, A4AndSystemPrinterGoToTheDialogShareToAFile) {
    struct Case {
        PrinterKind kind;
        const char* entry;
        // Widths are in points: 595.28 is the 210 mm of A4, and 204.09 is 72 mm, the printable
        // width of an 80 mm roll (72 / 25.4 * 72).
        double pageWidth;  // 0: nothing reaches the dialog
        bool saved;
    } cases[] = {
        {PrinterKind::network, "printA4", 595.28, false},  {PrinterKind::system, "printA4", 595.28, false},
        {PrinterKind::system, "printRoll", 204.09, false}, {PrinterKind::bluetooth, "printShare", 0, true},
        {PrinterKind::bluetooth, nullptr, 0, false},  // dismissed
    };
    for (const auto& c : cases) {
        dialog.jobs.clear();
        files.saved.clear();
        bt.calls.clear();
        // Both printer addresses are filled in for every kind, so a job sent the wrong way isn't
        // stopped early by an empty address.
        use([&](auto& s) { s.kind = c.kind, s.host = "127.0.0.1", s.port = 9, s.btAddress = "AA"; });
        choose(invoice(), c.entry);
        SCOPED_TRACE(c.entry ? c.entry : "dismissed");
        ASSERT_EQ(dialog.jobs.size(), c.pageWidth > 0 ? 1u : 0u);
        if (c.pageWidth > 0) {
            EXPECT_EQ(dialog.jobs[0].name, "فاتورة بيع-15");
            EXPECT_NEAR(test::pdfPageSizes(dialog.jobs[0].pdf).value(0).width(), c.pageWidth, 0.5);
        }
        ASSERT_EQ(files.saved.size(), c.saved ? 1u : 0u);
        if (c.saved) {
            EXPECT_EQ(files.saved[0].name, "فاتورة بيع-15.pdf");
            // What is shared is the A4 document, even though a roll printer is configured.
            EXPECT_NEAR(test::pdfPageSizes(files.saved[0].bytes).value(0).width(), 595.28, 0.5);
        }
        EXPECT_TRUE(bt.calls.isEmpty());
        // Handing over to the dialog, sharing and dismissing all leave the screen without a toast.
        // The network cases would show an error here if they tried the printer.
        EXPECT_EQ(message(), std::nullopt);
    }
}

// Through the system printer the document is printed once the dialog closes: a printed job says
// nothing more, a printer that fails says so in red.
TEST_F(PrintActionsTest, SystemPrinterPrintsAndSpeaksOnlyOfAFailure) {
    QTemporaryDir dir;
    auto plan = std::make_shared<InstallmentPlan>();
    plan->number = 7;
    const std::optional<Message> nothing;
    // The text carries the exception's type, not its own message.
    const Message failed{"الطباعة ماكملتش: std::runtime_error", true};
    struct Case {
        const char* entry;  // nullptr: the contract
        QString into;
        std::optional<Message> message;
        bool printed;
    } cases[] = {
        {"printA4", dir.filePath("a4.pdf"), nothing, true},
        {"printRoll", dir.filePath("roll.pdf"), nothing, true},
        {nullptr, dir.filePath("contract.pdf"), nothing, true},
        {"printA4", dir.filePath("missing/a4.pdf"), failed, false},
        {nullptr, dir.filePath("missing/contract.pdf"), failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry ? c.entry : "contract");
        // Removes the toast of the previous case, so an old failure can't stand in for a new one.
        // Deleting null is harmless when there was none.
        delete screen.window()->findChild<QLabel*>("toast");
        dialog.jobs.clear();
        // The fake dialog prints into this path. The "missing" folder is never created, so
        // printing into it fails.
        dialog.printInto = c.into;
        if (c.entry)
            choose(invoice(), c.entry);
        else
            test::wait(printContract(&screen, env(), plan, QStringLiteral("عقد بيع بالتقسيط\nتوقيع البائع")));
        // The job reaches the dialog in the failing cases too; the failure comes afterwards, while
        // printing.
        ASSERT_EQ(dialog.jobs.size(), 1u);
        EXPECT_EQ(message(), c.message);
        ASSERT_EQ(QFile::exists(c.into), c.printed);
        if (!c.printed) continue;
        QFile file(c.into);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The printed file must have as many pages as the PDF handed to the dialog.
        EXPECT_EQ(test::pdfPageSizes(file.readAll()).size(), test::pdfPageSizes(dialog.jobs[0].pdf).size());
    }
}

TEST_F(PrintActionsTest, SheetShowsThePaperAndThePrinter) {
    // Nothing is sent in this test, so the address needn't be reachable; it has to appear in the
    // subtitle, as the paper width does in the title.
    use([](auto& s) { s.kind = PrinterKind::network, s.paperMm = 58, s.host = "192.168.1.100"; });
    auto task = showInvoicePrintSheet(&screen, env(), invoice());
    auto* sheet = screen.findChild<BottomSheet*>("invoicePrintSheet");
    ASSERT_TRUE(sheet);
    auto* roll = sheet->findChild<QPushButton*>("printRoll");
    EXPECT_EQ(roll->findChild<QLabel*>("title")->text(), "إيصال 58 مم");
    EXPECT_EQ(roll->findChild<QLabel*>("subtitle")->text(), "حرارية على الشبكة (192.168.1.100)");
    EXPECT_EQ(sheet->findChild<QPushButton*>("printA4")->findChild<QLabel*>("title")->text(), "فاتورة A4");
    EXPECT_EQ(sheet->findChild<QPushButton*>("printShare")->findChild<QLabel*>("title")->text(),
              "مشاركة PDF");
    // Closing the sheet lets the task end while the screen and the services it uses still exist.
    sheet->dismiss();
    test::wait(std::move(task));
}

TEST_F(PrintActionsTest, PrinterFailuresShowInRed) {
    use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA"; });
    bt.on = false;
    choose(invoice(), "printRoll");
    EXPECT_EQ(message(), (Message{"شغّل البلوتوث الأول", true}));

    // The co_return after the throw is never reached but makes the lambda a coroutine. Without it
    // the exception would leave the call itself, before there was a task for runPrint to await.
    test::wait(runPrint(&screen, []() -> QCoro::Task<void> {
        throw std::length_error("x");
        co_return;
    }));
    EXPECT_EQ(message(), (Message{"الطباعة ماكملتش: std::length_error", true}));
    // The second failure replaced the first toast; they don't pile up.
    EXPECT_EQ(screen.window()->findChildren<QLabel*>("toast").size(), 1);

    // A success text, when given, is shown as a plain message that replaces the red one.
    test::wait(runPrint(
        &screen, []() -> QCoro::Task<void> { co_return; }, QStringLiteral("تم")));
    EXPECT_EQ(message(), (Message{"تم", false}));
}

TEST_F(PrintActionsTest, RepairDocumentsGoToTheRollWithoutTheDrawer) {
    auto ticket = std::make_shared<RepairTicket>();
    ticket->number = 1001;
    ticket->customerName = QStringLiteral("أحمد علي");
    ticket->deviceName = QStringLiteral("آيفون 12");
    ticket->issue = QStringLiteral("الشاشة");
    use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA", s.openDrawer = true; });
    // False prints the receipt and true the label, as the job names further down show.
    for (bool label : {false, true}) {
        bt.received.clear();
        test::wait(printRepair(&screen, env(), ticket, label));
        // The drawer is enabled, yet neither repair document ends with a pulse.
        EXPECT_TRUE(bt.received.endsWith(kCut));
        EXPECT_EQ(message(), (Message{"اتبعت للطابعة", false}));
    }
    use([](auto& s) { s.kind = PrinterKind::system; });
    // Plants a message beforehand. If a system print said anything, this text would be replaced,
    // so finding it unchanged at the end proves silence.
    toast(&screen, "old");
    for (bool label : {false, true}) test::wait(printRepair(&screen, env(), ticket, label));
    // Exactly two jobs also shows that the Bluetooth rounds above put nothing in the dialog.
    ASSERT_EQ(dialog.jobs.size(), 2u);
    EXPECT_EQ(dialog.jobs[0].name, "إيصال-R-1001");
    EXPECT_EQ(dialog.jobs[1].name, "ملصق-R-1001");
    EXPECT_NEAR(test::pdfPageSizes(dialog.jobs[1].pdf).value(0).width(), 204.09, 0.5);
    EXPECT_EQ(message(), (Message{"old", false}));  // nothing new said
}

TEST_F(PrintActionsTest, ContractAlwaysUsesTheDialogOrIsShared) {
    auto plan = std::make_shared<InstallmentPlan>();
    plan->number = 7;
    Installment due;
    due.due = DateTime(2026, 4, 1);
    due.amount = 1000;
    plan->schedule = {due};
    // A roll printer is chosen on purpose: the contract must still go to the dialog as an A4 page
    // and leave the Bluetooth link untouched.
    use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA"; });
    test::wait(printContract(&screen, env(), plan, QStringLiteral("عقد بيع بالتقسيط\nتوقيع البائع")));
    ASSERT_EQ(dialog.jobs.size(), 1u);
    EXPECT_EQ(dialog.jobs[0].name, "عقد T-7");
    EXPECT_NEAR(test::pdfPageSizes(dialog.jobs[0].pdf).value(0).width(), 595.28, 0.5);
    EXPECT_TRUE(bt.calls.isEmpty());
    // The last argument asks for sharing, which saves a file instead of adding a dialog job. The
    // file name has a hyphen where the job name has a space.
    test::wait(printContract(&screen, env(), plan, QStringLiteral("عقد"), true));
    ASSERT_EQ(files.saved.size(), 1u);
    EXPECT_EQ(files.saved[0].name, "عقد-T-7.pdf");
    EXPECT_EQ(message(), std::nullopt);
}

namespace {
// Relative luminance from 0 for black to 1 for white. The channels are made linear before they are
// weighted, because sRGB values aren't proportional to light.
double luminance(QColor c) {
    const auto f = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * f(c.redF()) + 0.7152 * f(c.greenF()) + 0.0722 * f(c.blueF());
}
// The order of the colours doesn't matter. The ratio runs from 1 for equal colours to 21 for black
// on white, (1 + 0.05) / (0 + 0.05).
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
}  // namespace

// The entries are rows of the sheet's list (icon, title, subtitle on the sheet's white), not
// filled buttons, and the subtitle reads well in every palette.
TEST_F(PrintActionsTest, SheetEntriesAreListRowsWithAReadableSubtitle) {
    for (int palette = 0; palette < 4; ++palette) {
        SCOPED_TRACE(palette);
        // The theme is applied before the sheet is built, so the widgets are created with the
        // palette under test.
        applyTheme(buildTheme(appPalettes()[palette]));
        auto task = showInvoicePrintSheet(&screen, env(), invoice());
        auto* sheet = screen.findChild<BottomSheet*>("invoicePrintSheet");
        ASSERT_TRUE(sheet);
        // Lets pending layout and paint work finish before positions are read and the picture is
        // taken.
        QCoreApplication::processEvents();
        auto* entry = sheet->findChild<QPushButton*>("printRoll");
        auto* subtitle = entry->findChild<QLabel*>("subtitle");
        ASSERT_TRUE(subtitle);
        EXPECT_EQ(subtitle->text(), QStringLiteral("طابعة النظام / USB"));
        // The sheet as shown, with the entry on it.
        QWidget* panel = sheet->findChild<QWidget*>("sheetPanel");
        const QImage picture = panel->grab().toImage();
        const qreal dpr = picture.devicePixelRatio();
        // Widget geometry is in logical pixels and the picture in device pixels, so both position
        // and size are scaled. With a ratio of 2, a label at (10, 20) starts at pixel (20, 40).
        const QRect area(subtitle->mapTo(panel, QPoint(0, 0)) * dpr, subtitle->size() * dpr);
        // The row's own colour: a corner of the entry, away from its texts and icon.
        const QColor background =
            picture.pixelColor((entry->mapTo(panel, QPoint(0, 0)) + QPoint(3, 3)) * dpr);
        EXPECT_GT(luminance(background), 0.8) << background.name().toStdString();  // white, not the primary
        // The highest contrast in the label's area stands for the text colour. Smoothed glyph
        // edges blend into the background and would give lower values, so an average would
        // understate it. 1 is the lowest possible ratio.
        double best = 1;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                best = std::max(best, contrast(picture.pixelColor(x, y), background));
        EXPECT_GE(best, 4.5);
        sheet->dismiss();
        test::wait(std::move(task));
    }
    // The theme belongs to the whole application, so the first palette is put back for the tests
    // that follow.
    applyTheme(buildTheme(appPalettes()[0]));
}

namespace {
// Returns the visible confirmation dialog, or null if there is none. Checking visibility skips a
// dialog that was closed but not yet deleted, which matters when the warning is raised twice in a
// row.
QDialog* openConfirm() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("confirm") && w->isVisible()) return qobject_cast<QDialog*>(w);
    return nullptr;
}
}  // namespace

// A receipt goes out only once the sale is on the disk; where saving failed, only when the cashier
// says so after the warning.
TEST_F(PrintActionsTest, TheReceiptWaitsForTheSaleToBeStored) {
    use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA:BB"; });
    // Holds back the write of the store's document, so the commit on the next line stays
    // unfinished until it is released.
    prefs.holdWritesOf(QString::fromLatin1(AppStore::kDocumentKey));
    inside(*store).commit();
    {
        auto task = showInvoicePrintSheet(&screen, env(), invoice());
        screen.findChild<BottomSheet*>("invoicePrintSheet")->findChild<QPushButton*>("printRoll")->click();
        // Runs the event loop for a while, so a job that didn't wait for the write would have time
        // to send its bytes and be caught.
        QTest::qWait(50);
        EXPECT_TRUE(bt.received.isEmpty());  // the sale is still on its way
        prefs.releaseHeldWrites();
        test::wait(std::move(task));
        EXPECT_TRUE(bt.received.endsWith(kCut));
        // A write that succeeds late is not a failure, so no warning is left open.
        EXPECT_FALSE(openConfirm());
    }
    // Set before the commit, since it is this commit that has to fail. Both rounds below rest on
    // the one failure, so the warning must come up for each print.
    prefs.setFailWrites(true);
    inside(*store).commit();
    for (const bool anyway : {false, true}) {
        SCOPED_TRACE(anyway);
        bt.received.clear();
        auto task = showInvoicePrintSheet(&screen, env(), invoice());
        screen.findChild<BottomSheet*>("invoicePrintSheet")->findChild<QPushButton*>("printRoll")->click();
        // The dialog appears while the event loop runs, so it is polled for up to two seconds
        // rather than expected right after the click.
        ASSERT_TRUE(QTest::qWaitFor([] { return openConfirm() != nullptr; }, 2000));
        openConfirm()->findChild<QPushButton*>(anyway ? "yes" : "no")->click();
        test::wait(std::move(task));
        // After "no" the buffer is still empty as cleared above, and the task ends all the same.
        EXPECT_EQ(bt.received.endsWith(kCut), anyway);
    }
}
