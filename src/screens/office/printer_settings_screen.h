#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>
#include <optional>

#include "platform/bluetooth_link.h"
#include "print/printer.h"
#include "screens/app_context.h"

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace zv {

class SegmentedButtons;
class TextField;
class ToggleSwitch;

// The port as typed: a whole number in decimal (with an optional sign) or in hexadecimal after
// "0x", blanks around it allowed; anything else is the printer port 9100. The range is checked
// only when printing.
qint64 parsePort(const QString& text);

// Edits a copy of the print service's settings; nothing reaches the service before "حفظ".
class PrinterSettingsScreen final : public QWidget {
    Q_OBJECT
  public:
    explicit PrinterSettingsScreen(AppContext& ctx, QWidget* parent = nullptr);

    const PrinterSettings& editing() const { return s_; }
    QCoro::Task<> save(bool quiet = false);
    QCoro::Task<> testPrint();
    QCoro::Task<> loadPaired();

  private:
    void sync();
    void showPaired();

    AppContext& ctx_;
    PrinterSettings s_;
    std::optional<QList<BluetoothDevice>> paired_;  // none until the user asks for them
    SegmentedButtons* paper_;
    QList<QAbstractButton*> kinds_;
    QWidget* networkRow_;
    TextField* host_;
    TextField* port_;
    QWidget* btCard_;
    QLabel* btName_;
    QLabel* btAddress_;
    QLabel* noDevices_;
    QVBoxLayout* devices_;
    QWidget* drawerRow_;
    ToggleSwitch* drawer_;
};

}  // namespace zv
