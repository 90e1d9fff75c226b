#pragma once

#include <QString>
#include <map>
#include <memory>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// A catalog item. `stock` is its quantity in the main store ("main"); `cashierStock` holds the
// quantity of every cashier's store under the store id (a missing entry is 0). Quantities may go
// below zero. A new product takes the defaults below; reading a document gives minStock 0 when the
// key is missing.
class Product {
  public:
    QString id;
    QString name;
    QString description;
    QString barcode;  // "" when none
    QString categoryId;
    QString unit = QStringLiteral("كرتونة");
    double cost = 0;            // average unit cost
    double price = 0;           // level 1
    double wholesalePrice = 0;  // level 2, also the price of the customers' ordering screen
    double price3 = 0;          // level 3
    double stock = 0;
    std::map<QString, double> cashierStock;
    double minStock = 5;
    bool online = true;
    bool serialized = false;

    // "main" changes `stock`; any other store id its `cashierStock` entry (created when absent).
    void addQty(const QString& storeId, double qty);
    double qtyIn(const QString& storeId) const;
    double totalStock() const;  // every store together

    static std::shared_ptr<Product> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
