#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "data/line.h"

namespace zv {

// A sale, a purchase, or a return of a sale (type "sale" naming the sale in `returnOf`).
class Invoice {
  public:
    QString id;
    qint64 number = 0;               // in the series of its type; returns share the sale series
    QString type;                    // "sale" or "purchase"
    std::optional<QString> partyId;  // none for a walk-in cash customer and for online orders
    QString partyName;
    std::vector<Line> lines;
    double discount = 0;
    double paid = 0;  // paid at the time of the invoice
    DateTime date;
    QString cashier;  // the signed-in cashier's name, "النظام", or the online order's text
    QString source = QStringLiteral("pos");  // "pos", "online" or "tovrix"
    QString storeId = QStringLiteral("main");
    std::optional<QString> returnOf;  // written only when set

    // Never written: the part of the remainder covered by later settlements of the party,
    // filled by the allocation over open invoices.
    double settled = 0;

    double subtotal() const;  // qty times price over the lines, in order
    double total() const { return subtotal() - discount; }
    double cogs() const;  // cost times qty over the lines
    double profit() const { return total() - cogs(); }
    bool isSale() const { return type == u"sale"; }
    QString typeLabel() const;
    bool isOnline() const { return source == u"online" || source == u"tovrix"; }
    QString sourceLabel() const;

    static std::shared_ptr<Invoice> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

// What is still owed on an invoice: total − paid − settled.
inline double invoiceRemaining(const Invoice& invoice) {
    return invoice.total() - invoice.paid - invoice.settled;
}

}  // namespace zv
