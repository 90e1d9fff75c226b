#pragma once

// The only way screens print: build the document, send it to the printer, the print dialog or
// the save dialog, and tell the outcome in one floating message.

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "data/installment_plan.h"
#include "data/invoice.h"
#include "data/repair_ticket.h"

namespace zv {

class AppStore;
class FileDialogs;
class PrintService;

// What the actions use of the app-wide objects; the screens hand it in.
struct PrintEnv {
    AppStore& store;
    PrintService& print;
    FileDialogs& files;  // sharing a PDF is saving it on the desktop
};

inline const QString kSentToPrinter = QStringLiteral("اتبعت للطابعة");

// Runs the job; on success shows `done` (when given), a PrintError's message in red, any other
// failure as "الطباعة ماكملتش: " and the failure's type in red. The message goes to the window
// the context was shown in when the job started, even if the screen closed meanwhile.
QCoro::Task<void> runPrint(QWidget* context, std::function<QCoro::Task<void>()> job,
                           std::optional<QString> done = std::nullopt);

// The sheet with the roll receipt, the A4 invoice and sharing the A4 PDF.
QCoro::Task<void> showInvoicePrintSheet(QWidget* context, PrintEnv env,
                                        std::shared_ptr<const Invoice> invoice);

// The intake receipt, or the label, on the roll.
QCoro::Task<void> printRepair(QWidget* context, PrintEnv env, std::shared_ptr<const RepairTicket> ticket,
                              bool label);

// The contract on A4 through the print dialog (never the roll), or saved as a PDF.
QCoro::Task<void> printContract(QWidget* context, PrintEnv env, std::shared_ptr<const InstallmentPlan> plan,
                                QString text, bool share = false);

// The failure's type as the red message names it.
QString failureTypeName();

}  // namespace zv
