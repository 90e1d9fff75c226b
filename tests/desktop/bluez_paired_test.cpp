// The paired printers as the desktop's Bluetooth daemon lists them. Run by bluez.py, which puts a
// mock daemon on a private system bus and names in ZV_PAIRED the devices to be found.

#include <gtest/gtest.h>

#include "platform/bluetooth_link.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "support/wait.h"

using namespace zv;

namespace zv {
void PrintTo(const BluetoothDevice& d, std::ostream* os) {
    *os << d.address.toStdString() << " " << d.name.toStdString();
}
}  // namespace zv

TEST(BluezMock, PrinterSettingsOfferThePairedDevices) {
    ASSERT_TRUE(qEnvironmentVariableIsSet("ZV_PAIRED") &&
                qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
        << "run this through tests/desktop/bluez.py";
    QList<BluetoothDevice> expected;
    for (const QString& line : qEnvironmentVariable("ZV_PAIRED").split('\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(' ');
        expected.push_back({line.mid(blank + 1), line.left(blank)});
    }

    QtBluetoothLink link;
    MemoryPreferences prefs;
    FakePrintDialog dialog;
    PrintService service(prefs, link, dialog);
    EXPECT_EQ(test::wait(service.pairedBluetooth()), expected);
}
