#pragma once

#include <QString>
#include <memory>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// A customer (`supplier` false) or a supplier. `balance`: what a customer owes the shop, or what the
// shop owes a supplier; below zero an advance. It includes `opening`. `creditLimit` 0 means none.
class Party {
  public:
    QString id;
    bool supplier = false;
    QString name;
    QString phone;
    QString address;
    double balance = 0;
    double opening = 0;
    double creditLimit = 0;

    static std::shared_ptr<Party> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
