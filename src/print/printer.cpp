/*
 * Holds the printer settings and carries finished PDFs to paper. printPdf decides the way: a roll
 * page for a thermal printer is rasterised to ESC/POS by escposFromPdf and sent by sendRaw over
 * Bluetooth or TCP, and everything else goes to the system dialog. settings_ is the shared state:
 * load fills it from the preferences, save replaces it, and printing reads it. Failures a user can
 * act on leave as PrintError with a ready message.
 */
#include "print/printer.h"

#include <qcoro/qcorofuture.h>
#include <QTcpSocket>

#include "platform/await_signal.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/print_dialog.h"
#include "print/pdf_raster.h"

namespace zv {

namespace {
const QString kEmptyDocument = QStringLiteral("المستند فاضي");
const QString kSystemIsNotRaw = QStringLiteral("طابعة النظام بتطبع PDF مش أوامر خام");
const QString kChooseBluetooth = QStringLiteral("اختار طابعة البلوتوث من إعدادات الطابعة");
const QString kBluetoothOff = QStringLiteral("شغّل البلوتوث الأول");
const QString kBluetoothNoConnect =
    QStringLiteral("مش قادر أوصل لطابعة البلوتوث — اتأكد إنها شغالة ومتعملها pairing");
const QString kBluetoothStopped = QStringLiteral("الطباعة على البلوتوث وقفت في النص");
const QString kBluetoothUnavailable =
    QStringLiteral("البلوتوث مش متاح — اسمح للتطبيق بـ«الأجهزة القريبة» من إعدادات الموبايل");
const QString kTypeHost = QStringLiteral("اكتب عنوان IP الطابعة من إعدادات الطابعة");

QString networkFailure(const QString& host, qint64 port) {
    return QStringLiteral("مش قادر أوصل للطابعة على ") + host + ":" + QString::number(port) +
           QStringLiteral(" — اتأكد إنها شغالة وعلى نفس الشبكة");
}
}  // namespace

// These words are what toJson stores and fromJson compares, so renaming one turns saved printers
// of that kind into the system printer.
QString printerKindName(PrinterKind kind) {
    switch (kind) {
        case PrinterKind::network:
            return "network";
        case PrinterKind::bluetooth:
            return "bluetooth";
        case PrinterKind::system:
            break;
    }
    return "system";
}

QString PrinterSettings::label() const {
    switch (kind) {
        case PrinterKind::network:
            return QStringLiteral("حرارية على الشبكة ") + (host.isEmpty() ? QString() : "(" + host + ")");
        case PrinterKind::bluetooth:
            return QStringLiteral("حرارية بلوتوث ") + (btName.isEmpty() ? QString() : "(" + btName + ")");
        case PrinterKind::system:
            break;
    }
    return QStringLiteral("طابعة النظام / USB");
}

Json PrinterSettings::toJson() const {
    Json j = Json::object();
    j["kind"] = printerKindName(kind).toStdString();
    j["paperMm"] = paperMm;
    j["host"] = jtext(host);
    j["port"] = port;
    j["btAddress"] = jtext(btAddress);
    j["btName"] = jtext(btName);
    j["openDrawer"] = openDrawer;
    return j;
}

PrinterSettings PrinterSettings::fromJson(const Json& j) {
    if (!j.is_object()) throw ReadError("printer settings are not an object");
    PrinterSettings s;
    // A missing kind reads as system, and so does an unknown word; a missing port becomes 9100,
    // and its range is left to sendNetwork.
    const QString kind = textOr(j, "kind", "system");
    s.kind = kind == "network"     ? PrinterKind::network
             : kind == "bluetooth" ? PrinterKind::bluetooth
                                   : PrinterKind::system;
    // Only an exact 58 selects the narrow paper; any other value (text too) is the wide one.
    auto paper = j.find("paperMm");
    s.paperMm = paper != j.end() && paper->is_number() && paper->get<double>() == 58.0 ? 58 : 80;
    s.host = textOr(j, "host");
    s.port = intOr(j, "port", 9100);
    s.btAddress = textOr(j, "btAddress");
    s.btName = textOr(j, "btName");
    s.openDrawer = flagOr(j, "openDrawer", false);
    return s;
}

PrintService::PrintService(Preferences& prefs, BluetoothLink& bluetooth, PrintDialog& dialog, QObject* parent)
    : QObject(parent), prefs_(prefs), bluetooth_(bluetooth), dialog_(dialog), rasterizer_(&rasterizePdf) {}

QCoro::Task<void> PrintService::load() {
    const auto text = prefs_.getString(kPrinterPrefsKey);
    if (!text) co_return;
    try {
        // settings_ is assigned only after the whole text was read, so a failure midway cannot
        // leave a mix of old and new values.
        settings_ = PrinterSettings::fromJson(parseJson(text->toStdString()));
    } catch (const std::exception&) {
        // Unreadable settings: the defaults serve this run; the stored text stays until the next save.
        qCWarning(logPrint) << "the printer settings under" << kPrinterPrefsKey
                            << "could not be read: the defaults serve until they are saved again";
    }
}

QCoro::Task<bool> PrintService::save(PrinterSettings settings) {
    // Current before the write is awaited, so a print started meanwhile already uses the new
    // printer; changed() follows the write whether it gave true or false.
    settings_ = std::move(settings);
    // Values are named rather than made inside the co_await expression: this compiler may destroy
    // such temporaries twice.
    const QString text = QString::fromStdString(settings_.toJson().dump());
    const bool stored = co_await prefs_.setString(kPrinterPrefsKey, text);
    emit changed();
    co_return stored;
}

QCoro::Task<void> PrintService::printPdf(QByteArray pdf, QString name, bool roll, bool drawer) {
    if (roll && settings_.kind != PrinterKind::system) {
        const QByteArray bytes = co_await escposFromPdf(pdf, drawer && settings_.openDrawer);
        co_await sendRaw(bytes);
    } else {
        co_await dialog_.printPdf(name, pdf);
    }
}

QCoro::Task<QByteArray> PrintService::escposFromPdf(QByteArray pdf, bool drawer) {
    const auto images = co_await rasterizer_(pdf, settings_.paperMm);
    // Without this, a PDF with no pages would still feed and cut an empty strip.
    if (images.empty()) throw PrintError(kEmptyDocument);
    co_return EscPos::document(images, drawer);
}

QCoro::Task<void> PrintService::sendRaw(QByteArray bytes) {
    // The kind is looked up here, after any rasterising; address, host and port are copied into
    // the send, so a later save cannot redirect a job under way.
    switch (settings_.kind) {
        case PrinterKind::bluetooth:
            co_await sendBluetooth(settings_.btAddress, bytes);
            co_return;
        case PrinterKind::network:
            co_await sendNetwork(settings_.host, settings_.port, bytes);
            co_return;
        case PrinterKind::system:
            break;
    }
    throw PrintError(kSystemIsNotRaw);
}

QCoro::Task<void> PrintService::sendBluetooth(QString address, QByteArray bytes) {
    if (address.isEmpty()) throw PrintError(kChooseBluetooth);
    // Messages from writeBluetooth pass unchanged; whatever else the link throws becomes the hint
    // about Bluetooth access.
    try {
        co_await writeBluetooth(address, bytes);
    } catch (const PrintError&) {
        throw;
    } catch (...) {
        throw PrintError(kBluetoothUnavailable);
    }
}

namespace {
// Bluetooth addresses are hexadecimal: "aa:bb:…" and "AA:BB:…" name the same printer.
bool sameBluetoothAddress(const QString& a, const QString& b) {
    // An empty connected address matches nothing, which makes the caller reconnect; outer spaces
    // and case are ignored, so " aa:bb" equals "AA:BB".
    return !a.isEmpty() && a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}
}  // namespace

QCoro::Task<void> PrintService::writeBluetooth(QString address, QByteArray bytes) {
    if (!co_await bluetooth_.isOn()) throw PrintError(kBluetoothOff);
    // An open connection is reused when it goes to this printer, whoever opened it; one to
    // another printer is closed, or the job would come out of the printer the shop moved from.
    const bool connected = co_await bluetooth_.isConnected();
    if (!connected || !sameBluetoothAddress(bluetooth_.connectedAddress(), address)) {
        if (connected) co_await bluetooth_.disconnect();
        if (!co_await bluetooth_.connectTo(address)) throw PrintError(kBluetoothNoConnect);
    }
    // 10000 bytes go out as 4096, 4096 and 1808, each awaited before the next. A failed piece
    // stops the job, but what was sent before it may already be printed. The connection stays open
    // for the next job.
    for (qsizetype at = 0; at < bytes.size(); at += kBluetoothChunk) {
        const QByteArray piece = bytes.mid(at, kBluetoothChunk);
        if (!co_await bluetooth_.write(piece)) throw PrintError(kBluetoothStopped);
    }
}

// Each job opens its own connection, waits until nothing is left to write, and only then starts
// closing it; closing counts as part of the job, so an error there fails it too.
QCoro::Task<void> PrintService::sendNetwork(QString host, qint64 port, QByteArray bytes) {
    const QString target = host.trimmed();
    if (target.isEmpty()) throw PrintError(kTypeHost);
    const QString failure = networkFailure(host, port);
    // Checked before the cast to quint16, which would wrap: 74636 would turn into 9100 and reach a
    // wrong port.
    if (port < 0 || port > 65535) throw PrintError(failure);

    QTcpSocket socket;
    // Qt reports UnknownSocketError until something goes wrong, so here it stands for no error.
    // busy is tested again after each signal, since one may arrive while the wait must go on, such
    // as bytesWritten with bytes left.
    auto waitWhile = [&socket](auto busy) -> QCoro::Task<void> {
        while (busy() && socket.error() == QAbstractSocket::UnknownSocketError) {
            AnySignal change;
            change.on(&socket, &QAbstractSocket::stateChanged)
                .on(&socket, &QAbstractSocket::errorOccurred)
                .on(&socket, &QIODevice::bytesWritten);
            co_await change;
        }
    };
    socket.connectToHost(target, quint16(port));
    const auto connecting = [&] {
        return socket.state() == QAbstractSocket::HostLookupState ||
               socket.state() == QAbstractSocket::ConnectingState;
    };
    co_await waitWhile(connecting);
    if (socket.state() != QAbstractSocket::ConnectedState) throw PrintError(failure);
    // write only queues the bytes; the wait below lets the event loop send them.
    if (socket.write(bytes) != bytes.size()) throw PrintError(failure);
    const auto writing = [&] {
        return socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState;
    };
    co_await waitWhile(writing);
    if (socket.bytesToWrite() > 0 || socket.state() != QAbstractSocket::ConnectedState)
        throw PrintError(failure);
    socket.disconnectFromHost();
    const auto closing = [&] { return socket.state() != QAbstractSocket::UnconnectedState; };
    co_await waitWhile(closing);
    // The printer closing its side is a normal end here, since all bytes were already written.
    if (socket.error() != QAbstractSocket::UnknownSocketError &&
        socket.error() != QAbstractSocket::RemoteHostClosedError)
        throw PrintError(failure);
}

QCoro::Task<QList<BluetoothDevice>> PrintService::pairedBluetooth() {
    // A failure to list devices looks the same to the caller as having none paired.
    try {
        co_return co_await bluetooth_.pairedDevices();
    } catch (...) {
        co_return {};
    }
}

}  // namespace zv
