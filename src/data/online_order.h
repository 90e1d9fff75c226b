#pragma once

// An order placed on the shop's own ordering screen ("local") or taken from the online platform.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "data/line.h"
#include "platform/date_time.h"

namespace zv {

struct OrderStatus {
    static inline const QString fresh = QStringLiteral("new");
    static inline const QString preparing = QStringLiteral("preparing");
    static inline const QString delivering = QStringLiteral("delivering");
    static inline const QString delivered = QStringLiteral("delivered");
    static inline const QString cancelled = QStringLiteral("cancelled");
    static inline const QString returned = QStringLiteral("returned");

    static QString label(const QString& status);  // an unknown status is its own label
};

class OnlineOrder {
  public:
    QString id;
    qint64 number = 0;
    QString customerName;
    QString phone;
    QString address;
    QString note;
    std::vector<Line> lines;
    DateTime date;
    QString status = OrderStatus::fresh;
    std::optional<qint64> invoiceNumber;
    QString source = QStringLiteral("local");
    std::optional<QString> externalId;
    QString code;
    QString currency;
    QString paymentStatus;
    QString gateway;
    double shipping = 0;
    double discount = 0;
    std::optional<qint64> returnInvoiceNumber;
    bool stockTracked = false;
    bool stockApplied = false;

    QString statusLabel() const { return OrderStatus::label(status); }
    double total() const;  // lines plus shipping minus discount
    bool isCod() const;    // an empty gateway, or one whose name holds "cod" or "cash"
    QString displayCode() const { return code.isEmpty() ? QString::number(number) : code; }
    bool foreignCurrency() const;  // set and not EGP
    bool isTovrix() const { return source == u"tovrix"; }
    // Stock follows an open order; invoices follow a kept one.
    bool isOpen() const { return status != OrderStatus::cancelled && status != OrderStatus::returned; }
    bool isKept() const { return isOpen() && paymentStatus != u"refunded"; }
    // What stands in the cashier field of its invoices and in the notes of its cash moves.
    QString invoiceText() const;

    static std::shared_ptr<OnlineOrder> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
