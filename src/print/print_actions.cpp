/*
 * Runs each print, from the user's choice to the closing message. The show and print functions
 * copy the record, wrap a job coroutine in a std::function and await runPrint, which turns an
 * exception into a red message. The jobs load Docs, build the PDF bytes and hand them to
 * PrintService or to the save dialog. For invoices, the sheet and the result of the last save come
 * before the job. PrintEnv carries references, so the store, the print service and the dialogs
 * must outlive a running job.
 */
#include "print/print_actions.h"

#include <QCoroFuture>

#include <cxxabi.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <typeinfo>

#include "data/app_store.h"
#include "platform/file_dialogs.h"
#include "print/documents.h"
#include "print/printer.h"
#include "ui/bottom_sheet.h"
#include "ui/dialogs.h"
#include "ui/icons.h"
#include "ui/messaging.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace zv {

// Works only while an exception is being handled, as in runPrint's catch-all; outside a handler
// the runtime has no current type and the answer is "unknown".
QString failureTypeName() {
    const std::type_info* type = abi::__cxa_current_exception_type();
    if (!type) return QStringLiteral("unknown");
    int status = 0;
    // With a null buffer the demangler allocates the name itself, so it must be freed here; on
    // failure it returns null, which free accepts, and the raw name is used.
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    const QString out = QString::fromLatin1(status == 0 && name ? name : type->name());
    std::free(name);
    return out;
}

QCoro::Task<void> runPrint(QWidget* context, std::function<QCoro::Task<void>()> job,
                           std::optional<QString> done) {
    QPointer<QWidget> host = Navigator::overlayHost(context);
    std::optional<Refusal> refused;
    // PrintError is caught ahead of the catch-all so its own wording reaches the user; a plain
    // Refusal from a job falls through and is named by its type.
    try {
        co_await job();
    } catch (const PrintError& e) {
        refused = e;
    } catch (...) {
        refused = Refusal(QStringLiteral("الطباعة ماكملتش: ") + failureTypeName());
    }
    // With the window gone there is nowhere to tell the outcome, so even a failure ends silently.
    if (!host) co_return;
    if (refused)
        showRefusal(host, *refused);
    else if (done)
        toast(host, *done);
}

namespace {

QPushButton* sheetEntry(QWidget* parent, const QString& name, Icon icon, const QString& title,
                        const QString& subtitle = {}) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    // A row of the sheet's list, not a button of its own.
    b->setProperty("variant", QStringLiteral("listEntry"));
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumHeight(subtitle.isEmpty() ? 52 : 62);
    auto* row = new QHBoxLayout(b);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(14);
    auto* pic = new QLabel(b);
    pic->setPixmap(iconPixmap(icon, colors::text, 24));
    row->addWidget(pic);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* t = new QLabel(title, b);
    t->setObjectName("title");
    t->setFont(appFont(15, QFont::DemiBold));
    texts->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = new QLabel(subtitle, b);
        s->setObjectName("subtitle");
        setTone(s, "grey");
        texts->addWidget(s);
    }
    row->addLayout(texts, 1);
    // Must run after the labels exist: it lets the mouse pass through them to the button they
    // cover.
    for (auto* l : b->findChildren<QLabel*>()) l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

enum Choice { none = 0, roll = 1, a4 = 2, share = 3 };

}  // namespace

// The jobs are plain coroutine functions: every argument is copied into the job's own frame,
// so nothing it uses lives in a closure that may go away first.
QCoro::Task<void> invoiceJob(PrintEnv env, Invoice invoice, int choice, int paperMm, QString name) {
    const Docs docs = co_await Docs::load();
    // Only roll gives false as the third argument, so a4 and share build the same document and the
    // shared file matches the A4 print.
    const QByteArray bytes = co_await docs.receipt(env.store.settings, invoice, choice != roll, paperMm);
    if (choice == share) {
        const QString title = QStringLiteral("مشاركة PDF");
        const QString fileName = name + ".pdf";
        const FileAccess access = FileAccess::Folder;
        co_await env.files.saveFile(title, fileName, bytes, access);
        co_return;
    }
    // The drawer is asked for on sales alone, not on returns; printPdf ignores the wish when the
    // page goes to the dialog, so an A4 sale never opens it.
    const bool drawer = invoice.type == u"sale" && !invoice.returnOf;
    co_await env.print.printPdf(bytes, name, choice == roll, drawer);
}

QCoro::Task<void> repairJob(PrintEnv env, RepairTicket ticket, bool label) {
    const Docs docs = co_await Docs::load();
    const int paper = env.print.settings().paperMm;
    QByteArray bytes;  // one co_await per statement: this compiler mishandles them inside ?:
    if (label)
        bytes = co_await docs.repairLabel(ticket, paper);
    else
        bytes = co_await docs.repairReceipt(env.store.settings, ticket, paper);
    const QString name = (label ? QStringLiteral("ملصق") : QStringLiteral("إيصال")) + "-" + ticket.code();
    // The defaults apply: roll true and drawer false, so a repair never asks for the drawer.
    co_await env.print.printPdf(bytes, name);
}

QCoro::Task<void> contractJob(PrintEnv env, InstallmentPlan plan, QString text, bool share) {
    const Docs docs = co_await Docs::load();
    const QByteArray bytes = co_await docs.installmentContract(env.store.settings, plan, text);
    const QString number = QString::number(plan.number);
    const QString title = QStringLiteral("مشاركة PDF");
    // Plan number 7 gives the file عقد-T-7.pdf and the print job عقد T-7.
    const QString fileName = QStringLiteral("عقد-T-") + number + ".pdf";
    const QString jobName = QStringLiteral("عقد T-") + number;
    const FileAccess access = FileAccess::Folder;
    if (share)
        co_await env.files.saveFile(title, fileName, bytes, access);
    else
        co_await env.print.printPdf(bytes, jobName, false);
}

QCoro::Task<void> showInvoicePrintSheet(QWidget* context, PrintEnv env,
                                        std::shared_ptr<const Invoice> invoice) {
    QPointer<QWidget> caller(context);
    // The sheet and the job use the settings as they were when the sheet opened.
    const PrinterSettings settings = env.print.settings();

    auto* sheet = new BottomSheet(context);
    sheet->setObjectName(QStringLiteral("invoicePrintSheet"));
    const std::pair<QPushButton*, Choice> entries[] = {
        {sheetEntry(sheet, "printRoll", Icon::Receipt,
                    QStringLiteral("إيصال ") + QString::number(settings.paperMm) + QStringLiteral(" مم"),
                    settings.label()),
         roll},
        {sheetEntry(sheet, "printA4", Icon::Print, QStringLiteral("فاتورة A4")), a4},
        {sheetEntry(sheet, "printShare", Icon::Share, QStringLiteral("مشاركة PDF")), share},
    };
    for (auto [button, choice] : entries) {
        sheet->content()->addWidget(button);
        // The choice is copied because the loop's pair is gone when a click arrives; finish hands
        // it to the co_await of run below.
        QObject::connect(button, &QPushButton::clicked, sheet, [sheet, c = choice] { sheet->finish(c); });
    }
    const int choice = co_await sheet->run();
    // A hidden caller also ends it here; after the later waits only its existence is checked
    // again.
    if (choice == none || !caller || !caller->isVisible()) co_return;

    // A receipt is a promise that the sale is kept: it waits until the sale is on the disk, and
    // where saving failed it prints only when the cashier says so.
    const QFuture<bool> stored = env.store.lastSave();
    // All three choices wait here, sharing included.
    const bool kept = co_await stored;
    if (!caller) co_return;
    if (!kept) {
        const QString title = QStringLiteral("الفاتورة ماتحفظتش");
        const QString message =
            QStringLiteral("الحفظ على الجهاز فشل، والفاتورة ممكن تضيع لو الجهاز قفل. تطبع برضه؟");
        const bool anyway = co_await confirm(caller, title, message);
        if (!anyway || !caller) co_return;
    }

    const QString name = invoice->typeLabel() + "-" + QString::number(invoice->number);
    // Only a roll on a thermal printer gets the message; the print dialog and the save dialog
    // finish without one.
    const std::optional<QString> done =
        choice == roll && settings.kind != PrinterKind::system ? std::optional(kSentToPrinter) : std::nullopt;
    const Invoice copy = *invoice;
    const int paper = settings.paperMm;
    // Named, not a temporary of the co_await expression: this compiler destroys those twice.
    const std::function<QCoro::Task<void>()> job = [=] { return invoiceJob(env, copy, choice, paper, name); };
    co_await runPrint(caller, job, done);
}

QCoro::Task<void> printRepair(QWidget* context, PrintEnv env, std::shared_ptr<const RepairTicket> ticket,
                              bool label) {
    // Receipt and label both go to the roll, so the printer kind alone decides whether success is
    // announced.
    const std::optional<QString> done =
        env.print.settings().kind != PrinterKind::system ? std::optional(kSentToPrinter) : std::nullopt;
    const RepairTicket copy = *ticket;
    const std::function<QCoro::Task<void>()> job = [=] { return repairJob(env, copy, label); };
    co_await runPrint(context, job, done);
}

QCoro::Task<void> printContract(QWidget* context, PrintEnv env, std::shared_ptr<const InstallmentPlan> plan,
                                QString text, bool share) {
    const InstallmentPlan copy = *plan;
    const std::function<QCoro::Task<void>()> job = [=] { return contractJob(env, copy, text, share); };
    // Stays empty: a contract goes to a dialog either way, and success is left without a message.
    const std::optional<QString> done;
    co_await runPrint(context, job, done);
}

}  // namespace zv
