/*
 * Drives the printer settings screen through its widgets and compares three places a setting can
 * live: the screen's own edited copy, the print service, and the stored preferences. Edits stay in
 * the screen's copy until a save, which passes them to the service and the preferences together.
 * The test print saves first, then opens a print sheet whose answer sends the bytes, here to a
 * local listener standing for a network printer. Port parsing is checked apart, without a screen.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "data/app_store.h"
#include "screens/office/printer_settings_screen.h"
#include "support/desk_fixture.h"
#include "support/qt_print.h"
#include "support/tcp_listener.h"
#include "support/text_probe.h"
#include "support/wait.h"
#include "ui/bottom_sheet.h"
#include "ui/choices.h"

namespace zv {
namespace {

class PrinterSettingsTest : public ::testing::Test {
  protected:
    PrinterSettingsScreen* open() {
        auto* s = new PrinterSettingsScreen(f.ctx);
        f.nav->push(s);
        test::settle();
        return s;
    }
    static void chooseKind(PrinterSettingsScreen* s, const char* kind) {
        s->findChild<QRadioButton*>(QStringLiteral("kind_") + QLatin1String(kind))->click();
    }
    // isVisibleTo asks whether the part would appear if the screen itself were shown, so the
    // answer depends on the chosen kind and not on the state of the window around it.
    static bool shown(PrinterSettingsScreen* s, const char* name) {
        return s->findChild<QWidget*>(name)->isVisibleTo(s);
    }
    static void type(PrinterSettingsScreen* s, const char* field, const QString& text) {
        s->findChild<QLineEdit*>(field)->setText(text);
    }
    // Reads the preferences directly and not through the print service, so a test can tell what
    // was really persisted. An empty result means nothing has been written under the key.
    std::optional<PrinterSettings> stored() {
        auto text = f.fx.prefs.getString(QString::fromLatin1(kPrinterPrefsKey));
        if (!text) return std::nullopt;
        return PrinterSettings::fromJson(Json::parse(text->toStdString()));
    }
    test::DeskFixture f;
};

// Surrounding spaces, a sign and hexadecimal are accepted, and the number is not limited to a
// port's range: -5 and 70000 come back as typed. Whatever does not parse as a whole qint64 gives
// 9100, including a bare 0x, an inner space and the long run of nines, which overflows. 0x238C is
// itself 9100, so it is 0x10 giving 16 that tells hexadecimal reading from the fallback.
TEST(PortParsing, WholeNumbersOrThePrinterPort) {
    const struct {
        const char* typed;
        qint64 port;
    } cases[] = {
        {"9100", 9100},
        {"  515 ", 515},
        {"+80", 80},
        {"-5", -5},
        {"0x238C", 0x238C},
        {"0x10", 16},
        {"", 9100},
        {"abc", 9100},
        {"91.5", 9100},
        {"9 100", 9100},
        {"70000", 70000},
        {"0x", 9100},
        {"99999999999999999999", 9100},
    };
    for (const auto& c : cases) EXPECT_EQ(parsePort(QString::fromUtf8(c.typed)), c.port) << c.typed;
}

TEST_F(PrinterSettingsTest, OnlyWhatTheKindNeedsIsShown) {
    PrinterSettingsScreen* s = open();
    EXPECT_TRUE(s->findChild<QRadioButton*>("kind_system")->isChecked());
    for (const char* part : {"host", "bluetoothCard", "drawer"}) EXPECT_FALSE(shown(s, part)) << part;
    chooseKind(s, "network");
    EXPECT_TRUE(shown(s, "host"));
    EXPECT_TRUE(shown(s, "drawer"));
    EXPECT_FALSE(shown(s, "bluetoothCard"));
    chooseKind(s, "bluetooth");
    EXPECT_FALSE(shown(s, "host"));
    EXPECT_TRUE(shown(s, "bluetoothCard"));
    EXPECT_FALSE(s->findChild<QRadioButton*>("kind_network")->isChecked());
    EXPECT_EQ(s->findChild<QLabel*>("btName")->text(), QStringLiteral("مفيش طابعة مختارة"));
    EXPECT_EQ(s->findChild<QLabel*>("btAddress")->text(),
              QStringLiteral("اعمل pairing للطابعة من إعدادات البلوتوث الأول"));
}

// Text that begins with Latin letters can be taken for left-to-right and drawn from the left edge.
// The test therefore measures where the text is really painted instead of asking the label for its
// alignment.
TEST_F(PrinterSettingsTest, KindSubtitlesThatStartWithLatinTextStillStartAtTheRight) {
    PrinterSettingsScreen* s = open();
    for (const char* kind : {"kindRow_network", "kindRow_bluetooth"}) {
        auto* row = s->findChild<QWidget*>(kind);
        ASSERT_TRUE(row) << kind;
        auto* subtitle = row->findChild<QLabel*>("subtitle");
        ASSERT_TRUE(subtitle) << kind;
        const auto drawn = test::drawnTexts(subtitle);
        ASSERT_FALSE(drawn.isEmpty()) << kind;
        // One label may be painted as several pieces of text, so the rightmost edge among them is
        // compared with the label's contents, within 3 pixels.
        double right = 0;
        for (const auto& t : drawn) right = std::max(right, t.box.right());
        EXPECT_NEAR(right, subtitle->contentsRect().right(), 3) << kind;
    }
}

TEST_F(PrinterSettingsTest, NothingReachesTheServiceBeforeSave) {
    PrinterSettingsScreen* s = open();
    chooseKind(s, "network");
    s->findChild<SegmentedButtons*>("paper")->segment(0)->click();
    EXPECT_EQ(s->editing().paperMm, 58);
    // The edit is visible in the screen's copy (58 mm) while the service still holds its defaults.
    // Leaving the screen must then drop the edit, not save it.
    EXPECT_EQ(f.print->settings(), PrinterSettings());
    f.nav->pop();
    test::settle();
    EXPECT_EQ(f.print->settings(), PrinterSettings());
    EXPECT_FALSE(stored());
}

TEST_F(PrinterSettingsTest, SavedSettingsAreStoredAndReadBack) {
    PrinterSettingsScreen* s = open();
    chooseKind(s, "network");
    s->findChild<SegmentedButtons*>("paper")->segment(0)->click();
    // The spaces are deliberate: the host is expected back trimmed and the port as the number
    // 9101.
    type(s, "host", QStringLiteral("  192.168.1.50 "));
    type(s, "port", QStringLiteral(" 9101 "));
    s->findChild<ToggleSwitch*>("drawer")->click();
    test::wait(s->save());
    EXPECT_EQ(f.toastText(), QStringLiteral("تم حفظ إعدادات الطابعة"));
    PrinterSettings expected;
    expected.kind = PrinterKind::network;
    expected.paperMm = 58;
    expected.host = QStringLiteral("192.168.1.50");
    expected.port = 9101;
    expected.openDrawer = true;
    EXPECT_EQ(f.print->settings(), expected);
    EXPECT_EQ(stored(), expected);

    // A change after saving stays on the screen; a reopened screen shows what was saved.
    s->findChild<SegmentedButtons*>("paper")->segment(1)->click();
    type(s, "port", QStringLiteral("letters"));
    f.nav->pop();
    test::settle();
    EXPECT_EQ(f.print->settings().paperMm, 58);
    PrinterSettingsScreen* again = open();
    EXPECT_EQ(again->editing(), expected);
    EXPECT_EQ(again->findChild<QLineEdit*>("host")->text(), QStringLiteral("192.168.1.50"));
    EXPECT_EQ(again->findChild<QLineEdit*>("port")->text(), QStringLiteral("9101"));
    EXPECT_EQ(again->findChild<SegmentedButtons*>("paper")->selected(), 0);
    // Unlike the same text typed above and abandoned, this one is saved, so the port goes through
    // the fallback and becomes 9100.
    type(again, "port", QStringLiteral("letters"));
    test::wait(again->save());
    EXPECT_EQ(f.print->settings().port, 9100);
}

TEST_F(PrinterSettingsTest, PairedPrintersAreListedAndChosen) {
    PrinterSettingsScreen* s = open();
    chooseKind(s, "bluetooth");
    EXPECT_FALSE(shown(s, "noDevices"));  // not loaded yet
    // With Bluetooth off the load still finishes, and the screen shows the empty notice instead of
    // a list.
    f.bluetooth.on = false;
    test::wait(s->loadPaired());
    EXPECT_TRUE(shown(s, "noDevices"));

    f.bluetooth.paired = {{QStringLiteral("XP-58"), QStringLiteral("00:11:22:33:44:55")},
                          {QStringLiteral("Sunmi"), QStringLiteral("66:77:88:99:AA:BB")}};
    test::wait(s->loadPaired());
    EXPECT_FALSE(shown(s, "noDevices"));
    // Rows are named by their position in the paired list, counted from 0, so device_1 is the
    // second printer.
    auto* second = s->findChild<QWidget*>("device_1");
    ASSERT_TRUE(second);
    QTest::mouseClick(second, Qt::LeftButton);
    EXPECT_EQ(s->editing().btName, QStringLiteral("Sunmi"));
    EXPECT_EQ(s->editing().btAddress, QStringLiteral("66:77:88:99:AA:BB"));
    EXPECT_EQ(s->findChild<QLabel*>("btName")->text(), QStringLiteral("Sunmi"));
    EXPECT_EQ(s->findChild<QLabel*>("btAddress")->text(), QStringLiteral("66:77:88:99:AA:BB"));
    EXPECT_TRUE(second->property("chosen").toBool());
    EXPECT_FALSE(s->findChild<QWidget*>("device_0")->property("chosen").toBool());
}

TEST_F(PrinterSettingsTest, TestReceiptUsesTheKindOnTheScreenAndReachesTheNetworkPrinter) {
    test::TcpListener printer;
    PrinterSettingsScreen* s = open();
    chooseKind(s, "network");
    type(s, "host", QStringLiteral("127.0.0.1"));
    type(s, "port", QString::number(printer.port()));
    s->findChild<SegmentedButtons*>("paper")->segment(0)->click();
    s->findChild<ToggleSwitch*>("drawer")->click();
    // The task is held, not waited for, because it cannot finish until the print sheet is
    // answered. Waiting here would block before the button below is pressed.
    auto task = s->testPrint();
    test::settle();
    EXPECT_EQ(f.print->settings().kind, PrinterKind::network);  // saved first
    auto* sheet = f.nav->window()->findChild<BottomSheet*>("invoicePrintSheet");
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QPushButton*>("printRoll")->findChild<QLabel*>("title")->text(),
              QStringLiteral("إيصال 58 مم"));
    sheet->findChild<QPushButton*>("printRoll")->click();
    test::wait(std::move(task));
    // The bytes may reach the listener after the task has ended, so this polls for the drawer
    // command, which comes last, for at most 50 rounds of 20 ms, about one second.
    for (int i = 0; i < 50 && !printer.received.endsWith(QByteArray::fromHex("1b700019fa")); ++i)
        QTest::qWait(20);
    ASSERT_EQ(printer.connections, 1);
    // Raster bands 384 dots (48 bytes) wide, then feed and cut, then the drawer of a plain sale.
    EXPECT_TRUE(printer.received.startsWith(QByteArray::fromHex("1b401b61011d7630003000")));
    EXPECT_TRUE(
        printer.received.endsWith(QByteArray::fromHex("1b64041d564200") + QByteArray::fromHex("1b700019fa")));
    EXPECT_EQ(f.toastText(), QStringLiteral("اتبعت للطابعة"));
}

}  // namespace
}  // namespace zv
