#pragma once

// One row of goods of an invoice or an order.

#include <QString>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// The fields every row of goods writes first, in this order: productId, name, qty, price and cost.
Json goodsJson(const QString& productId, const QString& name, double qty, double price, double cost);

class Line {
  public:
    QString productId;  // also the special ids that name no product (markup, shipping, unlinked online goods)
    QString name;
    double qty = 0;  // below zero in a return
    double price = 0;
    double cost = 0;
    std::vector<QString> serials;  // written only when not empty

    Line() = default;
    Line(QString productId, QString name, double qty, double price, double cost,
         std::vector<QString> serials = {})
        : productId(std::move(productId)),
          name(std::move(name)),
          qty(qty),
          price(price),
          cost(cost),
          serials(std::move(serials)) {}

    // A line of its own: changing either line's serials leaves the other's alone.
    Line copy() const { return *this; }

    static Line fromJson(JsonIn j);
    Json toJson() const;                     // "serials" only when there are some
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
