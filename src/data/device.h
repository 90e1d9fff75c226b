#pragma once

// A serialised unit (a phone by its IMEI) and its history.

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "platform/date_time.h"

namespace zv {

// The statuses a device can be in, with their Arabic labels.
struct DeviceStatus {
    static inline const QString available = QStringLiteral("available");
    static inline const QString sold = QStringLiteral("sold");
    static inline const QString repair = QStringLiteral("repair");
    static inline const QString returned = QStringLiteral("returned");

    // An unknown status is its own label.
    static QString label(const QString& status);
};

class DeviceEvent {
  public:
    DateTime date;
    QString kind = QStringLiteral("note");
    QString note;
    std::optional<QString> ref;

    // "ملاحظة" for "note" and for every kind it does not know.
    QString label() const;

    static DeviceEvent fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

class Device {
  public:
    QString id;
    QString imei;
    QString productId;
    QString status = DeviceStatus::available;
    QString storeId = QStringLiteral("main");
    double cost = 0;
    std::optional<QString> buyInvoiceId;
    std::optional<QString> saleInvoiceId;
    std::optional<QString> customerId;
    bool used = false;
    std::optional<QString> usedBuyId;
    std::vector<DeviceEvent> history;  // oldest first

    bool isAvailable() const { return status == DeviceStatus::available; }

    static std::shared_ptr<Device> fromJson(JsonIn j);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
