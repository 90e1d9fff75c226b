#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// A used phone bought from a person or taken in trade against a sale. After it is made, only
// `tradeInInvoiceId` changes (when a sale takes the phone in trade).
class UsedBuy {
  public:
    QString id;
    qint64 number = 0;  // one series for buys and trade-ins, from 1
    DateTime date;
    QString imei;  // canonical form
    QString productId;
    QString sellerName;
    QString sellerPhone;
    QString sellerIdNo;
    std::vector<std::pair<QString, bool>> checks;  // inspection item to passed, in the checklist's order
    std::optional<qint64> battery;                 // battery health in percent
    QString notes;
    double price = 0;
    QString cashier;
    std::optional<QString> tradeInInvoiceId;

    QStringList failed() const;  // the items that did not pass, in order

    static std::shared_ptr<UsedBuy> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
