#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/fingerprint.h"
#include "data/json_read.h"

namespace zv {

// One movement of the cash box: above zero money in, below zero money out.
class CashMove {
  public:
    QString id;
    DateTime date;
    double amount = 0;
    QString kind;  // "sale", "purchase", "receipt", "payment", "expense", "used_buy", "repair", ...
    QString note;
    std::optional<QString> partyId;

    // Never written: the debts a settlement was spread over (label, amount), filled by the
    // allocation over open invoices.
    std::vector<std::pair<QString, double>> allocations;

    // The kind as the screens show it; an unknown kind is shown as it stands.
    QString kindLabel() const;

    static std::shared_ptr<CashMove> fromJson(JsonIn o);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
