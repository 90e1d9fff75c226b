/*
 * Stores text, or nothing, under the printer key, has a PrintService load it and compares the
 * resulting settings with expected ones built from the defaults. The load cases go through
 * loadFrom, which makes a fresh service for each case and counts its change signals. The save test
 * keeps one preferences object across two services, so the second can know the settings only from
 * what the first one wrote. The label test needs no service, because the label comes from the
 * settings alone.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "platform/bluetooth_link.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "support/json_keys.h"
#include "support/wait.h"

using namespace zv;

namespace {
struct Loaded {
    PrinterSettings settings;
    int notified;
};
// An empty optional leaves the key absent, which is a different case from storing an empty object.
// The settings and the signal count are copied out, since the service and the fakes it was given
// end with this call.
Loaded loadFrom(std::optional<QString> stored) {
    MemoryPreferences prefs;
    if (stored) prefs.setString(kPrinterPrefsKey, *stored);
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    PrintService service(prefs, bt, dialog);
    // Connected before load() starts, so a signal sent during the load would be counted too.
    QSignalSpy spy(&service, &PrintService::changed);
    test::wait(service.load());
    return {service.settings(), int(spy.count())};
}
// Starts from default settings, so a case names just the fields that differ and the others must
// come back as defaults.
PrinterSettings with(std::function<void(PrinterSettings&)> change) {
    PrinterSettings s;
    change(s);
    return s;
}
}  // namespace

// There are two degrees of tolerance. An unknown kind or a bad paper width falls back alone and
// the other fields survive. A wrong type in kind, host, port or openDrawer drops the whole object:
// a paperMm of 58 stored beside the port "9100" comes back as 80.
TEST(PrinterSettings, ReadingIsTolerantOfKindAndPaperButNotOfTypes) {
    const PrinterSettings defaults;
    struct Case {
        const char* what;
        std::optional<QString> stored;
        PrinterSettings want;
    } cases[] = {
        {"fresh install", std::nullopt, defaults},
        {"empty object", "{}", defaults},
        {"every field",
         R"({"kind":"bluetooth","paperMm":58,"host":"10.0.0.5","port":9101,"btAddress":"AA:BB","btName":"XP-58","openDrawer":true})",
         with([](auto& s) {
             s.kind = PrinterKind::bluetooth, s.paperMm = 58, s.host = "10.0.0.5", s.port = 9101;
             s.btAddress = "AA:BB", s.btName = "XP-58", s.openDrawer = true;
         })},
        {"unknown kind reads as system, the rest as stored",
         R"({"kind":"usb","host":"10.0.0.5","port":9101})",
         with([](auto& s) { s.host = "10.0.0.5", s.port = 9101; })},
        {"58.0 is 58", R"({"kind":"network","paperMm":58.0})",
         with([](auto& s) { s.kind = PrinterKind::network, s.paperMm = 58; })},
        {"76 is 80", R"({"paperMm":76})", defaults},
        {"57 is 80", R"({"paperMm":57})", defaults},
        {"paper as text is 80", R"({"kind":"network","paperMm":"58"})",
         with([](auto& s) { s.kind = PrinterKind::network; })},
        {"port out of range reads as stored", R"({"kind":"network","port":70000})",
         with([](auto& s) { s.kind = PrinterKind::network, s.port = 70000; })},
        {"null values take the defaults", R"({"kind":"network","host":null,"port":null})",
         with([](auto& s) { s.kind = PrinterKind::network; })},
        {"port as text fails the whole read", R"({"kind":"network","paperMm":58,"port":"9100"})", defaults},
        {"port not a whole number fails", R"({"kind":"network","port":9100.5})", defaults},
        {"port 9100.0 is no integer either", R"({"kind":"network","port":9100.0})", defaults},
        {"host as a number fails", R"({"kind":"network","host":5})", defaults},
        {"drawer as text fails", R"({"kind":"network","openDrawer":"yes"})", defaults},
        {"kind as a number fails", R"({"kind":2,"paperMm":58})", defaults},
        {"not JSON", "{kind:", defaults},
        {"not an object", R"(["network"])", defaults},
        {"nested as deep as it is long",
         R"({"kind":"network","x":)" + QString::fromStdString(test::nested(100000, false)) + "}", defaults},
        {"a great many keys, read in one pass",
         R"({"kind":"network",)" + QString::fromStdString(test::manyKeys(200000)) + R"(,"paperMm":58})",
         with([](auto& s) { s.kind = PrinterKind::network, s.paperMm = 58; })},
    };
    for (const auto& c : cases) {
        const Loaded got = loadFrom(c.stored);
        EXPECT_EQ(got.settings, c.want) << c.what;
        // Loading sends no changed signal even when the stored values differ from the defaults, so
        // code that needs them has to wait for load() itself.
        EXPECT_EQ(got.notified, 0) << c.what;
    }
    // The table compares with a default-constructed object and would follow a changed default
    // without failing. These lines pin the values that cases such as "76 is 80" rely on.
    EXPECT_EQ(defaults.kind, PrinterKind::system);
    EXPECT_EQ(defaults.paperMm, 80);
    EXPECT_EQ(defaults.port, 9100);
    EXPECT_FALSE(defaults.openDrawer);
}

TEST(PrinterSettings, SavingWritesTheKeysInOrderAndNotifies) {
    MemoryPreferences prefs;
    FakeBluetoothLink bt;
    FakePrintDialog dialog;
    PrintService service(prefs, bt, dialog);
    QSignalSpy spy(&service, &PrintService::changed);
    const PrinterSettings s = with([](auto& s) {
        s.kind = PrinterKind::network, s.paperMm = 58, s.host = "192.168.1.100", s.openDrawer = true;
    });
    EXPECT_TRUE(test::wait(service.save(s)));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(service.settings(), s);
    // The key is written out here, so a change to kPrinterPrefsKey fails the test instead of
    // silently losing stored settings. Comparing the whole text also fixes the key order and shows
    // that untouched defaults, such as port 9100, are written as well.
    EXPECT_EQ(prefs.getString("zarvela_printer_v1"),
              QString(R"({"kind":"network","paperMm":58,"host":"192.168.1.100","port":9100,"btAddress":"",)"
                      R"("btName":"","openDrawer":true})"));

    // What was saved reads back the same in a new run.
    PrintService next(prefs, bt, dialog);
    test::wait(next.load());
    EXPECT_EQ(next.settings(), s);

    // A write the store refuses is reported; the settings still serve this run.
    prefs.setFailWrites(true);
    // Built from the defaults and not from s, so the paper is 80 again and the host is empty.
    const PrinterSettings other = with([](auto& s) { s.kind = PrinterKind::bluetooth; });
    EXPECT_FALSE(test::wait(service.save(other)));
    EXPECT_EQ(service.settings(), other);
    // The spy has counted since before the first save, so 2 means one signal per save, the refused
    // write included.
    EXPECT_EQ(spy.count(), 2);
}

// The kind decides which field is shown: network shows the host, bluetooth the btName, and system
// neither, even when both are set. With an empty field the parentheses go but the space before
// them stays. A btAddress does not replace a missing btName.
TEST(PrinterSettings, Label) {
    struct Case {
        PrinterSettings s;
        QString label;
    } cases[] = {
        {with([](auto& s) { s.host = "1.2.3.4", s.btName = "x"; }), "طابعة النظام / USB"},
        {with([](auto& s) { s.kind = PrinterKind::network, s.host = "192.168.1.50"; }),
         "حرارية على الشبكة (192.168.1.50)"},
        {with([](auto& s) { s.kind = PrinterKind::network; }), "حرارية على الشبكة "},
        {with([](auto& s) { s.kind = PrinterKind::bluetooth, s.btName = "XP-58", s.host = "h"; }),
         "حرارية بلوتوث (XP-58)"},
        {with([](auto& s) { s.kind = PrinterKind::bluetooth, s.btAddress = "AA"; }), "حرارية بلوتوث "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.s.label(), c.label);
}
