#pragma once

// An unsaved used-phone buy or trade-in, as the used-device form hands it over.

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zv {

class AppStore;
class Product;
class UsedBuy;
struct UsedPurchase;

class UsedDraft {
  public:
    std::shared_ptr<const Product> product;
    QString imei;  // canonical form
    double price = 0;
    QString sellerName;
    QString sellerPhone;
    QString sellerIdNo;
    std::vector<std::pair<QString, bool>> checks;  // inspection item to passed
    std::optional<qint64> battery;
    QString notes;

    // The store's arguments of the buy.
    UsedPurchase purchase(bool payFromCash) const;
    // Records the buy; `payFromCash` is cleared for a trade-in, whose price the sale deducts.
    // A refusal of the store passes through and records nothing.
    std::shared_ptr<const UsedBuy> save(AppStore& store, bool payFromCash) const;
};

}  // namespace zv
