/*
 * Turns used phone purchases into JSON and back, and lists the inspection items a phone did not
 * pass. The same fourteen fields pass through reading, writing and fingerprinting, so a field
 * added to the record has to be added in all three places.
 */
#include "data/used_buy.h"

#include "data/json_tree.h"

namespace zv {

// Walks the checks in their stored order. A record with no checks gives an empty list too, so an
// empty result alone does not show that an inspection took place.
QStringList UsedBuy::failed() const {
    QStringList out;
    for (const auto& [item, passed] : checks)
        if (!passed) out << item;
    return out;
}

std::shared_ptr<UsedBuy> UsedBuy::fromJson(JsonIn o) {
    auto b = std::make_shared<UsedBuy>();
    b->id = textReq(o, "id");
    b->number = intOr(o, "number", 0);
    b->date = dateReq(o, "date");
    b->imei = textReq(o, "imei");
    b->productId = sharedReq(o, "productId");
    b->sellerName = textOr(o, "sellerName");
    b->sellerPhone = textOr(o, "sellerPhone");
    b->sellerIdNo = textOr(o, "sellerIdNo");
    // Without a checks object the list stays empty. An item whose value is, say, the number 1 or
    // the text "true" is still kept, but as not passed.
    if (const auto checks = objectOpt(o, "checks")) {
        // Only the JSON value true counts as passed.
        for (const auto& [item, value] : checks->members())
            b->checks.emplace_back(SharedTexts::text(item),
                                   value.kind() == JsonIn::Kind::Flag && value.flag());
    }
    b->battery = intOpt(o, "battery");
    b->notes = textOr(o, "notes");
    b->price = numD(o, "price");
    b->cashier = sharedOr(o, "cashier");
    b->tradeInInvoiceId = textOpt(o, "tradeInInvoiceId");
    return b;
}

Json UsedBuy::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["number"] = number;
    o["date"] = jdate(date);
    o["imei"] = jtext(imei);
    o["productId"] = jtext(productId);
    o["sellerName"] = jtext(sellerName);
    o["sellerPhone"] = jtext(sellerPhone);
    o["sellerIdNo"] = jtext(sellerIdNo);
    JsonObjectFiller c;  // an index, not a walk over the keys before each one
    for (const auto& [item, passed] : checks) c[ss(item)] = passed;
    o["checks"] = c.take();
    // An unknown battery health is written as null, which keeps it distinct from a real 0.
    o["battery"] = battery ? Json(*battery) : Json(nullptr);
    o["notes"] = jtext(notes);
    o["price"] = price;
    o["cashier"] = jtext(cashier);
    o["tradeInInvoiceId"] = jtextOrNull(tradeInInvoiceId);
    return o;
}

void UsedBuy::fingerprint(Fingerprint& f) const {
    f.all(id, number, date, imei, productId, sellerName, sellerPhone, sellerIdNo, checks, battery, notes,
          price, cashier, tradeInInvoiceId);
}

}  // namespace zv
