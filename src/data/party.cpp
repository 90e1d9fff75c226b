/*
 * Reads a party from a JSON object, writes it back under the same eight keys and hands the same
 * eight fields to a fingerprint. A new field has to go into all three, or it is lost on saving or
 * its changes go unnoticed.
 */
#include "data/party.h"

namespace zv {

std::shared_ptr<Party> Party::fromJson(JsonIn o) {
    auto p = std::make_shared<Party>();
    p->id = textReq(o, "id");
    p->supplier = flagOr(o, "supplier", false);
    p->name = textReq(o, "name");
    p->phone = textOr(o, "phone");
    p->address = textOr(o, "address");
    p->balance = numD(o, "balance");
    // Taken as stored: nothing here adds it to `balance`.
    p->opening = numD(o, "opening");
    p->creditLimit = numD(o, "creditLimit");
    return p;
}

Json Party::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["supplier"] = supplier;
    o["name"] = jtext(name);
    o["phone"] = jtext(phone);
    o["address"] = jtext(address);
    o["balance"] = balance;
    o["opening"] = opening;
    o["creditLimit"] = creditLimit;
    return o;
}

void Party::fingerprint(Fingerprint& f) const {
    f.all(id, supplier, name, phone, address, balance, opening, creditLimit);
}

}  // namespace zv
