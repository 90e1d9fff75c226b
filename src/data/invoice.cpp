/*
 * Works out an invoice's sums from its lines, picks its Arabic labels and carries it to and from
 * JSON. The sums are computed on each call, so they follow any change to the lines. A stored field
 * has to appear in fromJson, toJson and fingerprint alike; `settled` is in none of them, so a
 * reloaded invoice starts with 0.
 */
#include "data/invoice.h"

namespace zv {

double Invoice::subtotal() const {
    double sum = 0;
    for (const Line& l : lines) sum += l.qty * l.price;
    return sum;
}

double Invoice::cogs() const {
    double sum = 0;
    for (const Line& l : lines) sum += l.cost * l.qty;
    return sum;
}

// A return also has type "sale", so returnOf is tested first, or it would be labelled a plain
// sale.
QString Invoice::typeLabel() const {
    if (returnOf) return QStringLiteral("مرتجع مبيعات");
    return isSale() ? QStringLiteral("فاتورة بيع") : QStringLiteral("فاتورة شراء");
}

QString Invoice::sourceLabel() const {
    if (source == u"online") return QStringLiteral("طلب أونلاين");
    if (source == u"tovrix") return QStringLiteral("متجر Tovrix");
    return QStringLiteral("الكاشير");
}

// A missing or null id, number, type or date throws ReadError; a missing discount or paid reads as
// 0.
std::shared_ptr<Invoice> Invoice::fromJson(JsonIn o) {
    auto inv = std::make_shared<Invoice>();
    inv->id = textReq(o, "id");
    inv->number = intReq(o, "number");
    inv->type = sharedReq(o, "type");
    inv->partyId = sharedOpt(o, "partyId");
    inv->partyName = sharedOr(o, "partyName");
    const auto lines = maps(o, "lines");
    inv->lines.reserve(lines.size());
    for (JsonIn l : lines) inv->lines.push_back(Line::fromJson(l));
    inv->discount = numD(o, "discount");
    inv->paid = numD(o, "paid");
    inv->date = dateReq(o, "date");
    inv->cashier = sharedOr(o, "cashier");
    inv->source = sharedOr(o, "source", QStringLiteral("pos"));
    inv->storeId = sharedOr(o, "storeId", QStringLiteral("main"));
    inv->returnOf = textOpt(o, "returnOf");
    return inv;
}

Json Invoice::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["number"] = number;
    o["type"] = jtext(type);
    o["partyId"] = jtextOrNull(partyId);
    o["partyName"] = jtext(partyName);
    Json list = Json::array();
    for (const Line& l : lines) list.push_back(l.toJson());
    o["lines"] = std::move(list);
    o["discount"] = discount;
    o["paid"] = paid;
    o["date"] = jdate(date);
    o["cashier"] = jtext(cashier);
    o["source"] = jtext(source);
    o["storeId"] = jtext(storeId);
    // Left out when unset, which textOpt reads back as none.
    if (returnOf) o["returnOf"] = jtext(*returnOf);
    return o;
}

void Invoice::fingerprint(Fingerprint& f) const {
    f.all(id, number, type, partyId, partyName, discount, paid, date, cashier, source, storeId, returnOf);
    f.add(lines);
}

}  // namespace zv
