#pragma once

// The printer settings and the one print service of the application.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <stdexcept>
#include <vector>

#include "data/json_read.h"
#include "platform/bluetooth_link.h"
#include "print/escpos.h"

namespace zv {

class Preferences;
class PrintDialog;

enum class PrinterKind { system, network, bluetooth };

QString printerKindName(PrinterKind kind);

struct PrinterSettings {
    PrinterKind kind = PrinterKind::system;
    int paperMm = 80;  // 58 or 80
    QString host;
    qint64 port = 9100;  // range is checked only when printing
    QString btAddress;
    QString btName;
    bool openDrawer = false;

    // Subtitle of the roll choice in the print sheet.
    QString label() const;

    Json toJson() const;
    // Tolerant of unknown kinds and paper widths; a value of the wrong type throws ReadError.
    static PrinterSettings fromJson(const Json& j);

    bool operator==(const PrinterSettings&) const = default;
};

// A printing failure with its message for the user.
class PrintError : public Refusal {
  public:
    using Refusal::Refusal;
};

inline constexpr const char* kPrinterPrefsKey = "zarvela_printer_v1";

class PrintService : public QObject {
    Q_OBJECT
  public:
    using Rasterizer = std::function<QCoro::Task<std::vector<MonoImage>>(QByteArray pdf, int paperMm)>;

    PrintService(Preferences& prefs, BluetoothLink& bluetooth, PrintDialog& dialog,
                 QObject* parent = nullptr);

    const PrinterSettings& settings() const { return settings_; }
    // Replaces the PDF rasteriser (rasterizePdf unless set).
    void setRasterizer(Rasterizer rasterizer) { rasterizer_ = std::move(rasterizer); }

    // Reads the stored settings; anything unreadable keeps the current ones, silently.
    QCoro::Task<void> load();
    // Makes the settings current, stores them and tells the listeners. Gives false when the
    // preferences store could not write them (the settings are current all the same).
    QCoro::Task<bool> save(PrinterSettings settings);

    // A roll document on a thermal printer goes out as ESC/POS; anything else goes to the
    // system print dialog. The drawer opens only when asked and enabled in the settings.
    QCoro::Task<void> printPdf(QByteArray pdf, QString name, bool roll = true, bool drawer = false);
    QCoro::Task<QByteArray> escposFromPdf(QByteArray pdf, bool drawer);
    QCoro::Task<void> sendRaw(QByteArray bytes);
    // Writes to the named Bluetooth printer over the open connection when it goes there; a
    // connection to another printer is closed first, so a job never reaches a printer other
    // than the one named.
    QCoro::Task<void> sendBluetooth(QString address, QByteArray bytes);
    static QCoro::Task<void> sendNetwork(QString host, qint64 port, QByteArray bytes);
    QCoro::Task<QList<BluetoothDevice>> pairedBluetooth();

    static constexpr qsizetype kBluetoothChunk = 4096;

  signals:
    void changed();

  private:
    QCoro::Task<void> writeBluetooth(QString address, QByteArray bytes);

    Preferences& prefs_;
    BluetoothLink& bluetooth_;
    PrintDialog& dialog_;
    PrinterSettings settings_;
    Rasterizer rasterizer_;
};

}  // namespace zv
