#pragma once

// A repair job from intake to delivery or cancellation.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "platform/date_time.h"

namespace zv {

// The statuses of a ticket, in their order; the first five are the open ones.
struct RepairStatus {
    static inline const QString received = QStringLiteral("received");
    static inline const QString diagnosing = QStringLiteral("diagnosing");
    static inline const QString waitingPart = QStringLiteral("waiting_part");
    static inline const QString repairing = QStringLiteral("repairing");
    static inline const QString ready = QStringLiteral("ready");
    static inline const QString delivered = QStringLiteral("delivered");
    static inline const QString cancelled = QStringLiteral("cancelled");

    static const QStringList& all();
    static bool isOpen(const QString& status);
    // Unknown values give themselves.
    static QString label(const QString& status);
    static QString customerText(const QString& status);
};

// A spare part taken from stock into a ticket.
class RepairPart {
  public:
    QString productId;
    QString name;
    double qty = 1;
    double price = 0;                          // charged for one unit
    double cost = 0;                           // the product's cost when fitted
    QString storeId = QStringLiteral("main");  // the store it was taken from, and goes back to

    static RepairPart fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class RepairEvent {
  public:
    DateTime date;
    QString text;
    QString by;

    static RepairEvent fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class RepairTicket {
  public:
    QString id;
    qint64 number = 0;
    DateTime createdAt;
    QString customerName;
    QString phone;
    std::optional<QString> customerId;
    QString deviceName;
    QString imei;
    QString issue;
    QString accessories;
    QString passcode;
    double estimate = 0;
    double deposit = 0;
    double labor = 0;
    QString technician;
    QString status = RepairStatus::received;
    int warrantyDays = 30;
    std::optional<DateTime> deliveredAt;
    std::vector<RepairPart> parts;
    std::vector<RepairEvent> history;  // oldest first

    QString code() const { return QStringLiteral("R-") + QString::number(number); }
    bool isOpen() const { return RepairStatus::isOpen(status); }
    double partsTotal() const;
    double partsCost() const;
    double total() const { return labor + partsTotal(); }  // the estimate is not billed
    double remaining() const { return total() - deposit; }
    double profit() const { return labor + partsTotal() - partsCost(); }
    // Delivery plus the warranty days on the calendar; none while not delivered.
    std::optional<DateTime> warrantyUntil() const;
    bool underWarranty(const DateTime& now) const;

    static std::shared_ptr<RepairTicket> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
