#include "platform/bluetooth_link.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QBluetoothSocket>
#include <QBluetoothUuid>
#include <stdexcept>

#ifdef Q_OS_LINUX
#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#endif

#include "platform/await_signal.h"

namespace zv {

// ---- QtBluetoothLink

struct QtBluetoothLink::Impl {
    // Null before the first connectTo and after disconnect. A socket can also be here without a
    // connection, after a failed attempt or a drop, so users test its state as well.
    std::unique_ptr<QBluetoothSocket> socket;
};

QtBluetoothLink::QtBluetoothLink() : d_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
QtBluetoothLink::~QtBluetoothLink() = default;

QCoro::Task<bool> QtBluetoothLink::isOn() {
    QBluetoothLocalDevice local;
    // A missing adapter is an exception, so that false can mean one thing: the adapter is there
    // but powered off.
    if (!local.isValid()) throw std::runtime_error("no Bluetooth adapter");
    co_return local.hostMode() != QBluetoothLocalDevice::HostPoweredOff;
}

QCoro::Task<bool> QtBluetoothLink::isConnected() {
    co_return d_->socket && d_->socket->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QString QtBluetoothLink::connectedAddress() const {
    if (!d_->socket || d_->socket->state() != QBluetoothSocket::SocketState::ConnectedState) return {};
    return d_->socket->peerAddress().toString();
}

QCoro::Task<bool> QtBluetoothLink::connectTo(QString address) {
    // Replacing the pointer destroys an earlier socket, and its connection with it, even if the
    // new attempt then fails.
    d_->socket = std::make_unique<QBluetoothSocket>(QBluetoothServiceInfo::RfcommProtocol);
    QBluetoothSocket* s = d_->socket.get();
    // The service class lets the printer's RFCOMM channel be looked up, so no channel number has
    // to be known.
    s->connectToService(QBluetoothAddress(address),
                        QBluetoothUuid(QBluetoothUuid::ServiceClassUuid::SerialPort));
    // The state is tested before each wait, so an attempt that has already failed or succeeded
    // does not wait for a signal that is past. The error test ends the wait even if the state has
    // not yet gone back to unconnected.
    while (s->state() != QBluetoothSocket::SocketState::ConnectedState &&
           s->state() != QBluetoothSocket::SocketState::UnconnectedState &&
           s->error() == QBluetoothSocket::SocketError::NoSocketError) {
        AnySignal change;
        change.on(s, &QBluetoothSocket::stateChanged).on(s, &QBluetoothSocket::errorOccurred);
        co_await change;
    }
    co_return s->state() == QBluetoothSocket::SocketState::ConnectedState;
}

QCoro::Task<void> QtBluetoothLink::disconnect() {
    if (!d_->socket) co_return;
    QBluetoothSocket* s = d_->socket.get();
    if (s->state() != QBluetoothSocket::SocketState::UnconnectedState) {
        s->disconnectFromService();
        // Closing may take a while, as bytes still buffered are sent first; the socket has to live
        // until it reports that it is unconnected.
        while (s->state() != QBluetoothSocket::SocketState::UnconnectedState) {
            AnySignal change;
            change.on(s, &QBluetoothSocket::stateChanged).on(s, &QBluetoothSocket::errorOccurred);
            co_await change;
        }
    }
    // Destroying the socket is allowed at this point because AnySignal resumes from the event
    // loop, not from inside the socket's own signal.
    d_->socket.reset();
}

QCoro::Task<bool> QtBluetoothLink::write(QByteArray bytes) {
    QBluetoothSocket* s = d_->socket.get();
    if (!s || s->state() != QBluetoothSocket::SocketState::ConnectedState) co_return false;
    // This only puts the bytes in the socket's buffer; a count other than the full size counts as
    // failure.
    if (s->write(bytes) != bytes.size()) co_return false;
    // Waits for the buffer to drain, or for the connection to end, after which it might never
    // drain.
    while (s->bytesToWrite() > 0 && s->state() == QBluetoothSocket::SocketState::ConnectedState) {
        AnySignal change;
        change.on(s, &QBluetoothSocket::bytesWritten)
            .on(s, &QBluetoothSocket::stateChanged)
            .on(s, &QBluetoothSocket::errorOccurred);
        co_await change;
    }
    // The loop ends for either reason, so both are tested again: an empty buffer on a dropped
    // connection is still a failure.
    co_return s->bytesToWrite() == 0 && s->state() == QBluetoothSocket::SocketState::ConnectedState;
}

#ifdef Q_OS_LINUX
// BlueZ keeps every paired device as an object of the system bus, whether the device is in
// reach or not; a discovery scan would miss a paired printer that is switched off.
QCoro::Task<QList<BluetoothDevice>> QtBluetoothLink::pairedDevices() {
    QBluetoothLocalDevice local;
    if (!local.isValid()) throw std::runtime_error("no Bluetooth adapter");
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.bluez"), QStringLiteral("/"),
                                                       QStringLiteral("org.freedesktop.DBus.ObjectManager"),
                                                       QStringLiteral("GetManagedObjects"));
    QDBusPendingCallWatcher watcher(QDBusConnection::systemBus().asyncCall(call));
    if (!watcher.isFinished()) co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusMessage reply = watcher.reply();
    // A D-Bus error also arrives as a reply message, only of another type. The empty check
    // protects the first() below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw std::runtime_error("Bluetooth service did not answer");

    // a{oa{sa{sv}}}: object path -> interface -> property -> value
    QList<BluetoothDevice> out;
    // Const, so that beginMap, endMapEntry and the like pick their reading overloads; the ones for
    // a non-const argument are for writing.
    const QDBusArgument objects = reply.arguments().first().value<QDBusArgument>();
    objects.beginMap();
    while (!objects.atEnd()) {
        QDBusObjectPath path;
        QMap<QString, QVariantMap> interfaces;
        objects.beginMapEntry();
        // The entry is read to its end before it is judged, so that the continue below leaves the
        // reader at the start of the next one.
        objects >> path >> interfaces;
        objects.endMapEntry();
        const auto device = interfaces.constFind(QStringLiteral("org.bluez.Device1"));
        // Adapters and other objects in the same map lack this interface. A missing Paired
        // property reads as false, so such a device is left out.
        if (device == interfaces.constEnd() || !device->value(QStringLiteral("Paired")).toBool()) continue;
        const QString address = device->value(QStringLiteral("Address")).toString();
        // The alias can be set by the user, so it goes before the device's own name, which serves
        // only when the alias is empty.
        QString name = device->value(QStringLiteral("Alias")).toString();
        if (name.isEmpty()) name = device->value(QStringLiteral("Name")).toString();
        out.push_back({name, address});
    }
    objects.endMap();
    co_return out;
}
#else
QCoro::Task<QList<BluetoothDevice>> QtBluetoothLink::pairedDevices() {
    QBluetoothLocalDevice local;
    if (!local.isValid()) throw std::runtime_error("no Bluetooth adapter");
    QBluetoothDeviceDiscoveryAgent agent;
    // RFCOMM belongs to classic Bluetooth, so low-energy devices are not searched for.
    agent.start(QBluetoothDeviceDiscoveryAgent::ClassicMethod);
    while (agent.isActive() && agent.error() == QBluetoothDeviceDiscoveryAgent::NoError) {
        AnySignal change;
        change.on(&agent, &QBluetoothDeviceDiscoveryAgent::finished)
            .on(&agent, &QBluetoothDeviceDiscoveryAgent::canceled)
            .on(&agent, &QBluetoothDeviceDiscoveryAgent::errorOccurred);
        co_await change;
    }
    QList<BluetoothDevice> out;
    // The scan also finds strangers in reach. Comparing with Unpaired keeps both paired and
    // authorized-paired devices.
    for (const auto& info : agent.discoveredDevices())
        if (local.pairingStatus(info.address()) != QBluetoothLocalDevice::Unpaired)
            out.push_back({info.name(), info.address().toString()});
    co_return out;
}
#endif

// ---- FakeBluetoothLink

void FakeBluetoothLink::record(const QString& call) {
    // Logged before the throw, so a call that fails is still seen in the list.
    calls << call;
    // Matches by prefix: "connect" hits "connect <address>" but neither "disconnect" nor
    // "isConnected". The empty test is needed because every string starts with the empty one.
    if (!throwOn.isEmpty() && call.startsWith(throwOn)) throw std::runtime_error("Bluetooth platform error");
}

QCoro::Task<bool> FakeBluetoothLink::isOn() {
    record("isOn");
    co_return on;
}

QCoro::Task<bool> FakeBluetoothLink::isConnected() {
    record("isConnected");
    co_return connected;
}

QCoro::Task<bool> FakeBluetoothLink::connectTo(QString address) {
    record("connect " + address);
    // A refused attempt also ends an earlier connection, as the real link does when it replaces
    // its socket.
    connected = connectSucceeds;
    connectedTo = connectSucceeds ? address : QString();
    co_return connected;
}

QCoro::Task<void> FakeBluetoothLink::disconnect() {
    record("disconnect");
    connected = false;
    connectedTo.clear();
    co_return;
}

QCoro::Task<bool> FakeBluetoothLink::write(QByteArray bytes) {
    record("write " + QString::number(bytes.size()));
    // The counter moves on before the connection is tested, so a write made while disconnected
    // uses up an index too. With failWriteAt 1, the first write (index 0) passes, the second fails
    // and the third passes again.
    if (writes_++ == failWriteAt || !connected) co_return false;
    received += bytes;
    co_return true;
}

QCoro::Task<QList<BluetoothDevice>> FakeBluetoothLink::pairedDevices() {
    record("paired");
    co_return QList<BluetoothDevice>(paired);  // QCoro moves from a returned lvalue
}

}  // namespace zv
