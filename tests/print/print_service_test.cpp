/*
 * Exercises PrintService without any screens: which way a document goes, what bytes reach the
 * printer and which message a failure carries. A PDF goes either to the system dialog untouched or
 * through the rasterizer and EscPos to a TCP or Bluetooth printer, depending on the saved settings
 * and the roll flag. The fixture swaps the rasterizer for fixed pages, so the expected stream can
 * be computed from the same pages. The fake link logs its calls in order, which lets the Bluetooth
 * tests check the steps taken as well as the result.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "platform/bluetooth_link.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "support/tcp_listener.h"
#include "support/wait.h"

using namespace zv;

namespace {

// A page whose packed bytes differ from row to row.
MonoImage page(int width, int height) {
    const int bpr = MonoImage::bytesPerRow(width);
    std::vector<uint8_t> bits(size_t(bpr) * height);
    // The value wraps at 256, but rows still differ: at 72 bytes per row, row 0 starts with 7 and
    // row 1 with 2239 mod 256 = 191.
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 31 + 7);
    return MonoImage(width, height, bits);
}

using Listener = test::TcpListener;

struct Fixture {
    MemoryPreferences prefs;
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    // Declared after the three objects it is built from, because members are initialised in order
    // of declaration.
    PrintService service{prefs, bt, dialog};
    // 200 rows make two bands, 128 + 72, so a roll job covers splitting too.
    std::vector<MonoImage> pages{page(576, 200)};
    QList<int> rasterisedAt;

    Fixture() {
        // The lambda reads the pages when a job runs, so a test may change them after
        // construction. It captures this, so the fixture has to stay where it was built.
        service.setRasterizer([this](QByteArray, int paperMm) -> QCoro::Task<std::vector<MonoImage>> {
            rasterisedAt << paperMm;
            co_return std::vector<MonoImage>(pages);  // a copy: QCoro moves from lvalues
        });
    }
    // Begins with default settings each time; a second call doesn't build on the first.
    void use(std::function<void(PrinterSettings&)> change) {
        PrinterSettings s;
        change(s);
        test::wait(service.save(s));
    }
};

// Turns the outcome into text that can be compared. PrintError alone is caught; any other
// exception goes on to the test and fails it.
QString errorOf(QCoro::Task<void> task) {
    try {
        test::wait(std::move(task));
    } catch (const PrintError& e) {
        return e.message;
    }
    return "no error";
}

}  // namespace

TEST(PrintService, NetworkPrinterReceivesTheStream) {
    struct Case {
        // The pulse needs both: the caller asks for the drawer and the settings allow it.
        bool asked, enabled, pulse;
    } cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const auto& c : cases) {
        Listener printer;
        Fixture f;
        f.use([&](auto& s) {
            // The spaces around the host must not prevent the connection.
            s.kind = PrinterKind::network, s.host = " 127.0.0.1 ", s.port = printer.port();
            s.paperMm = 58, s.openDrawer = c.enabled;
        });
        test::wait(f.service.printPdf("%PDF", "فاتورة بيع-15", true, c.asked));
        QCoreApplication::processEvents();
        EXPECT_EQ(printer.connections, 1);
        EXPECT_EQ(printer.received, EscPos::document(f.pages, c.pulse));
        // Checked against literal bytes as well, since the comparison above takes its expected
        // value from EscPos itself.
        EXPECT_EQ(printer.received.endsWith(QByteArray::fromHex("1b700019fa")), c.pulse);
        // One entry means the PDF was rasterized once, with the paper width from the settings and
        // not the default.
        EXPECT_EQ(f.rasterisedAt, QList<int>{58});
        EXPECT_TRUE(f.dialog.jobs.empty());
    }
}

TEST(PrintService, NetworkFailures) {
    quint16 closedPort;
    {
        // Takes a free port from the system and gives it up at the end of the block, which leaves
        // a port number where nothing is listening.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        closedPort = s.serverPort();
    }
    // Gives the blank-host cases a port that would accept a connection, so the missing host is
    // what stops them.
    Listener untouched;
    const QString tail = " — اتأكد إنها شغالة وعلى نفس الشبكة";
    struct Case {
        QString host;
        // Wide enough for ports outside 0 to 65535. They must be refused as they are and not
        // wrapped: 70000 cut to 16 bits would be 4464, a different port.
        qint64 port;
        QString message;
    } cases[] = {
        {"127.0.0.1", closedPort, "مش قادر أوصل للطابعة على 127.0.0.1:" + QString::number(closedPort) + tail},
        {" 127.0.0.1", closedPort,
         "مش قادر أوصل للطابعة على  127.0.0.1:" + QString::number(closedPort) + tail},
        {"127.0.0.1", 70000, "مش قادر أوصل للطابعة على 127.0.0.1:70000" + tail},
        {"127.0.0.1", -1, "مش قادر أوصل للطابعة على 127.0.0.1:-1" + tail},
        {"   ", untouched.port(), "اكتب عنوان IP الطابعة من إعدادات الطابعة"},
        {"", untouched.port(), "اكتب عنوان IP الطابعة من إعدادات الطابعة"},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.use([&](auto& s) { s.kind = PrinterKind::network, s.host = c.host, s.port = c.port; });
        // The message repeats the host as it was typed, so the case with a leading space expects
        // two spaces before the address.
        EXPECT_EQ(errorOf(f.service.printPdf("%PDF", "x")), c.message) << c.host.toStdString() << c.port;
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(untouched.connections, 0);
}

TEST(PrintService, RouteByDocumentAndPrinter) {
    struct Case {
        PrinterKind kind;
        bool roll;
        bool toDialog;
    } cases[] = {
        {PrinterKind::system, true, true},     {PrinterKind::system, false, true},
        {PrinterKind::network, false, true},   {PrinterKind::bluetooth, false, true},
        {PrinterKind::bluetooth, true, false},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The network case needs no host, because a document that isn't for the roll goes to the
        // dialog before an address matters.
        f.use([&](auto& s) { s.kind = c.kind, s.btAddress = "AA:BB"; });
        test::wait(f.service.printPdf("%PDF-bytes", "عقد T-3", c.roll, true));
        ASSERT_EQ(f.dialog.jobs.size(), c.toDialog ? 1u : 0u);
        if (c.toDialog) {
            EXPECT_EQ(f.dialog.jobs[0].name, "عقد T-3");
            // The dialog gets the bytes unchanged; they aren't even a valid PDF, so nothing on
            // this route may parse them.
            EXPECT_EQ(f.dialog.jobs[0].pdf, "%PDF-bytes");
            EXPECT_TRUE(f.rasterisedAt.isEmpty());
            EXPECT_TRUE(f.bt.calls.isEmpty());
        } else {
            // The job asks for the drawer, but the settings leave it off, so no pulse is expected.
            EXPECT_EQ(f.bt.received, EscPos::document(f.pages, false));
        }
    }
}

TEST(PrintService, RawBytesNeedAThermalPrinterAndAPage) {
    Fixture f;
    // No settings were saved, so this runs with the default printer, the system one, which takes
    // no raw commands.
    EXPECT_EQ(errorOf(f.service.sendRaw("x")), "طابعة النظام بتطبع PDF مش أوامر خام");
    f.use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA"; });
    f.pages.clear();
    // The call gives no roll flag, and reaching the empty-document error shows that the default is
    // the roll. The check comes before the link is touched.
    EXPECT_EQ(errorOf(f.service.printPdf("%PDF", "x")), "المستند فاضي");
    EXPECT_TRUE(f.bt.calls.isEmpty());
}

TEST(PrintService, BluetoothWritesInPiecesAndKeepsTheConnection) {
    Fixture f;
    const QByteArray bytes(9000, 'z');
    test::wait(f.service.sendBluetooth("AA:BB", bytes));
    // 9000 bytes go out as 4096 + 4096 + 808.
    EXPECT_EQ(f.bt.calls,
              QStringList({"isOn", "isConnected", "connect AA:BB", "write 4096", "write 4096", "write 808"}));
    EXPECT_EQ(f.bt.received, bytes);

    // The next job reuses the open connection.
    f.bt.calls.clear();
    // Exactly one full piece, so no empty write may follow it.
    test::wait(f.service.sendBluetooth("AA:BB", QByteArray(4096, 'y')));
    EXPECT_EQ(f.bt.calls, QStringList({"isOn", "isConnected", "write 4096"}));

    // Another printer in the settings: the old connection is closed first.
    f.bt.calls.clear();
    test::wait(f.service.sendBluetooth("CC:DD", "abc"));
    EXPECT_EQ(f.bt.calls, QStringList({"isOn", "isConnected", "disconnect", "connect CC:DD", "write 3"}));
    EXPECT_EQ(f.bt.connectedTo, "CC:DD");
}

TEST(PrintService, BluetoothConnectionMadeElsewhereIsReplaced) {
    Fixture f;
    // Puts the link in a state the service didn't create, as if something else had connected it to
    // another printer.
    f.bt.connected = true;
    f.bt.connectedTo = "EE:FF";
    f.use([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA:BB"; });
    test::wait(f.service.sendRaw("abc"));
    EXPECT_EQ(f.bt.calls, QStringList({"isOn", "isConnected", "disconnect", "connect AA:BB", "write 3"}));
    EXPECT_EQ(f.bt.received, "abc");
}

// Whether the open connection is used is decided by the printer it goes to, as the link names
// it, not by which job opened it.
TEST(PrintService, BluetoothReusesAnOpenConnectionToTheNamedPrinterOnly) {
    struct Case {
        const char* what;
        bool connected;
        QString connectedTo;
        QStringList calls;
    } cases[] = {
        {"opened before this service existed", true, "AA:BB:CC:00:11:22", {"isOn", "isConnected", "write 3"}},
        {"the same printer in other letters", true, "aa:bb:cc:00:11:22", {"isOn", "isConnected", "write 3"}},
        {"another printer",
         true,
         "AA:BB:CC:00:11:23",
         {"isOn", "isConnected", "disconnect", "connect AA:BB:CC:00:11:22", "write 3"}},
        {"dropped by the printer",
         false,
         "AA:BB:CC:00:11:22",
         {"isOn", "isConnected", "connect AA:BB:CC:00:11:22", "write 3"}},
    };
    for (const auto& c : cases) {
        // A new service for each case has no memory of earlier jobs, so the decision has to come
        // from the address the link reports. Letter case is ignored, but one different digit at
        // the end is enough to reconnect.
        Fixture f;
        f.bt.connected = c.connected;
        f.bt.connectedTo = c.connectedTo;
        test::wait(f.service.sendBluetooth("AA:BB:CC:00:11:22", "abc"));
        EXPECT_EQ(f.bt.calls, c.calls) << c.what;
        EXPECT_EQ(f.bt.received, "abc") << c.what;
    }
}

// Going back and forth between two printers: every job reaches the printer it names.
TEST(PrintService, BluetoothJobsFollowTheChosenPrinter) {
    Fixture f;
    QStringList reached;
    for (const QString address : {"AA:01", "AA:01", "BB:02", "AA:01"}) {
        // The settings change between jobs on the same service, so the address must be read anew
        // for each job.
        f.use([&](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = address; });
        test::wait(f.service.sendRaw("x"));
        reached << f.bt.connectedTo;
    }
    EXPECT_EQ(reached, QStringList({"AA:01", "AA:01", "BB:02", "AA:01"}));
    // The trailing space in the filter leaves out "disconnect" and "isConnected". Four jobs need
    // three connections, because the second finds its printer already connected.
    EXPECT_EQ(f.bt.calls.filter("connect "),
              QStringList({"connect AA:01", "connect BB:02", "connect AA:01"}));
}

TEST(PrintService, BluetoothFailuresInTheOrderTheyAreChecked) {
    struct Case {
        const char* what;
        QString address;
        std::function<void(FakeBluetoothLink&)> setup;
        QString message;
        // The calls expected up to the failure. They show which check stopped the job and that no
        // later step was tried.
        QStringList calls;
    } cases[] = {
        {"no printer chosen, even with Bluetooth off",
         "",
         [](auto& bt) { bt.on = false; },
         "اختار طابعة البلوتوث من إعدادات الطابعة",
         {}},
        {"Bluetooth off",
         "AA",
         [](auto& bt) { bt.on = false, bt.connectSucceeds = false; },
         "شغّل البلوتوث الأول",
         {"isOn"}},
        {"printer unreachable",
         "AA",
         [](auto& bt) { bt.connectSucceeds = false; },
         "مش قادر أوصل لطابعة البلوتوث — اتأكد إنها شغالة ومتعملها pairing",
         {"isOn", "isConnected", "connect AA"}},
        {"write stops half way",
         "AA",
         [](auto& bt) { bt.failWriteAt = 1; },
         "الطباعة على البلوتوث وقفت في النص",
         {"isOn", "isConnected", "connect AA", "write 4096", "write 4096"}},
        {"platform error on the first call",
         "AA",
         [](auto& bt) { bt.throwOn = "isOn"; },
         "البلوتوث مش متاح — اسمح للتطبيق بـ«الأجهزة القريبة» من إعدادات الموبايل",
         {"isOn"}},
        {"platform error while writing",
         "AA",
         [](auto& bt) { bt.throwOn = "write"; },
         "البلوتوث مش متاح — اسمح للتطبيق بـ«الأجهزة القريبة» من إعدادات الموبايل",
         {"isOn", "isConnected", "connect AA", "write 4096"}},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Prepares the link before the job. A failing call is logged too: with failWriteAt at 1,
        // counted from zero, the first write succeeds, the second fails, and the last 808 bytes
        // are never tried.
        c.setup(f.bt);
        EXPECT_EQ(errorOf(f.service.sendBluetooth(c.address, QByteArray(9000, 'z'))), c.message) << c.what;
        EXPECT_EQ(f.bt.calls, c.calls) << c.what;
    }
}

TEST(PrintService, FailedConnectionIsTriedAgainOnTheNextJob) {
    Fixture f;
    f.bt.connectSucceeds = false;
    EXPECT_NE(errorOf(f.service.sendBluetooth("AA", "x")), "no error");
    f.bt.connectSucceeds = true;
    f.bt.calls.clear();
    test::wait(f.service.sendBluetooth("AA", "x"));
    // A failed attempt leaves nothing to close, so the next job connects directly without a
    // disconnect.
    EXPECT_EQ(f.bt.calls, QStringList({"isOn", "isConnected", "connect AA", "write 1"}));
}

TEST(PrintService, PairedDevicesInTheLinksOrderOrNoneOnFailure) {
    Fixture f;
    f.bt.paired = {{"XP-58", "AA"}, {"Rongta", "BB"}};
    EXPECT_EQ(test::wait(f.service.pairedBluetooth()), f.bt.paired);
    // An error while listing gives an empty list instead of an exception, so the caller can't tell
    // it from having no paired devices.
    f.bt.throwOn = "paired";
    EXPECT_TRUE(test::wait(f.service.pairedBluetooth()).isEmpty());
}
