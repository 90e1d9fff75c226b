#include "data/party.h"

#include "data/untouched.h"

namespace zv {

std::shared_ptr<Party> Party::fromJson(const Json& o) {
    auto p = std::make_shared<Party>();
    p->id = textReq(o, "id");
    p->supplier = flagOr(o, "supplier", false);
    p->name = textReq(o, "name");
    p->phone = textOr(o, "phone");
    p->address = textOr(o, "address");
    p->balance = numD(o, "balance");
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

bool Party::unchangedSince(const Party& p) const {
    return untouched(id, p.id) && untouched(supplier, p.supplier) && untouched(name, p.name) &&
           untouched(phone, p.phone) && untouched(address, p.address) && untouched(balance, p.balance) &&
           untouched(opening, p.opening) && untouched(creditLimit, p.creditLimit);
}

}  // namespace zv
