#pragma once

// The Bluetooth link to paired thermal printers (RFCOMM serial port). Any failure of the
// platform itself (no adapter, no permission) is thrown as an exception.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace zv {

struct BluetoothDevice {
    QString name;
    QString address;
    bool operator==(const BluetoothDevice&) const = default;
};

class BluetoothLink {
  public:
    virtual ~BluetoothLink() = default;
    virtual QCoro::Task<bool> isOn() = 0;
    virtual QCoro::Task<bool> isConnected() = 0;
    // The printer the open connection goes to, as the link names it; "" without one.
    virtual QString connectedAddress() const = 0;
    virtual QCoro::Task<bool> connectTo(QString address) = 0;  // true when connected
    virtual QCoro::Task<void> disconnect() = 0;
    virtual QCoro::Task<bool> write(QByteArray bytes) = 0;  // true when every byte went out
    virtual QCoro::Task<QList<BluetoothDevice>> pairedDevices() = 0;
};

// The desktop link over QtBluetooth.
class QtBluetoothLink final : public BluetoothLink {
  public:
    QtBluetoothLink();
    ~QtBluetoothLink() override;
    QCoro::Task<bool> isOn() override;
    QCoro::Task<bool> isConnected() override;
    QString connectedAddress() const override;
    QCoro::Task<bool> connectTo(QString address) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// For tests: a scripted printer that records every call in order.
class FakeBluetoothLink final : public BluetoothLink {
  public:
    QCoro::Task<bool> isOn() override;
    QCoro::Task<bool> isConnected() override;
    QString connectedAddress() const override { return connected ? connectedTo : QString(); }
    QCoro::Task<bool> connectTo(QString address) override;
    QCoro::Task<void> disconnect() override;
    QCoro::Task<bool> write(QByteArray bytes) override;
    QCoro::Task<QList<BluetoothDevice>> pairedDevices() override;

    // Calls as "isOn", "isConnected", "connect <address>", "disconnect", "write <size>", "paired".
    QStringList calls;
    QByteArray received;  // everything written, in order
    bool on = true;
    bool connected = false;
    QString connectedTo;  // address of the current connection
    bool connectSucceeds = true;
    int failWriteAt = -1;  // index of the write that reports failure (-1: none)
    QString throwOn;       // a call name that throws a platform error
    QList<BluetoothDevice> paired;

  private:
    void record(const QString& call);
    int writes_ = 0;
};

}  // namespace zv
