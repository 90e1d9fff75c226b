/*
 * Copies the draft's fields one by one into the store's arguments; save records them at once,
 * while purchase alone lets a sale carry them along in its own request.
 */
#include "screens/common/used_draft.h"

#include "data/app_store.h"

namespace zv {

UsedPurchase UsedDraft::purchase(bool payFromCash) const {
    UsedPurchase in;
    in.battery = battery;
    in.checks = checks;
    in.imei = imei;
    in.notes = notes;
    in.payFromCash = payFromCash;
    in.price = price;
    in.product = product;
    in.sellerIdNo = sellerIdNo;
    in.sellerName = sellerName;
    in.sellerPhone = sellerPhone;
    return in;
}

std::shared_ptr<const UsedBuy> UsedDraft::save(AppStore& store, bool payFromCash) const {
    return store.saveUsedPurchase(purchase(payFromCash));
}

}  // namespace zv
