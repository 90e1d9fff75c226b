#pragma once

#include <memory>

#include "platform/bluetooth_link.h"
#include "platform/file_dialogs.h"
#include "platform/print_dialog.h"
#include "print/printer.h"
#include "support/counter_fixture.h"

namespace zv::test {

// The counter's shop with the printing service and the file dialogs of a test run: a fake
// Bluetooth link, print dialog and file dialogs.
class DeskFixture : public CounterFixture {
  public:
    DeskFixture();
    ~DeskFixture();

    FakeBluetoothLink bluetooth;
    FakePrintDialog printDialog;
    FakeFileDialogs files;
    std::unique_ptr<PrintService> print;
};

}  // namespace zv::test
