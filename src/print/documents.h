#pragma once

// Every printed or shared document of the shop, built as PDF bytes.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QString>

#include "data/installment_plan.h"
#include "data/invoice.h"
#include "data/repair_ticket.h"
#include "data/settings.h"
#include "print/doc_kit.h"

namespace zv {

struct RollFormat {
    double width;   // points: the printable width of the paper
    double margin;  // points, on every side
    double base;    // text size
};
RollFormat rollFormat(int paperMm);

class Docs {
  public:
    explicit Docs(PrintFonts fonts) : fonts_(std::move(fonts)) {}
    // Docs over the bundled fonts (registered once per run).
    static QCoro::Task<Docs> load();

    // The roll receipt (a4 false) or the A4 invoice.
    QCoro::Task<QByteArray> receipt(AppSettings shop, Invoice invoice, bool a4, int paperMm) const;
    QCoro::Task<QByteArray> repairReceipt(AppSettings shop, RepairTicket ticket, int paperMm) const;
    QCoro::Task<QByteArray> repairLabel(RepairTicket ticket, int paperMm) const;
    // The contract text on A4: its first line the title, the lines from the first one that starts
    // with "توقيع" under the schedule; every page carries the shop, the plan and its page number.
    QCoro::Task<QByteArray> installmentContract(AppSettings shop, InstallmentPlan plan, QString text) const;

    // QR payloads.
    static QString invoiceQr(const Invoice& invoice);
    static QString ticketQr(const RepairTicket& ticket);

  private:
    QByteArray rollReceipt(const AppSettings& shop, const Invoice& inv, int paperMm) const;
    QByteArray a4Invoice(const AppSettings& shop, const Invoice& inv) const;

    PrintFonts fonts_;
};

}  // namespace zv
