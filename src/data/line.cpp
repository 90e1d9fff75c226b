/*
 * Turns one row of goods into JSON and back, and feeds its fields to the fingerprint. The five
 * common fields are written by goodsJson, so every caller gets the same keys in the same order,
 * and Line::toJson adds the serials behind them.
 */
#include "data/line.h"

namespace zv {

Line Line::fromJson(JsonIn j) {
    Line l;
    l.productId = sharedReq(j, "productId");
    l.name = sharedReq(j, "name");
    l.qty = numD(j, "qty");
    l.price = numD(j, "price");
    l.cost = numD(j, "cost");
    if (!absent(j, "serials")) {
        // The dereference holds because absent has already ruled out a missing key; a null is
        // skipped there too and leaves the serials empty.
        const JsonIn s = *j.find("serials");
        if (s.kind() != JsonIn::Kind::List) throw ReadError("\"serials\": a list was expected");
        for (const JsonIn& e : s.elements()) {
            // Older documents hold some serials as numbers; they are kept as their decimal text.
            if (e.isText())
                l.serials.push_back(qs(e.text()));
            else if (e.isNumber())
                l.serials.push_back(qs(e.numberText()));
            else
                throw ReadError("\"serials\": text was expected");
        }
    }
    return l;
}

Json goodsJson(const QString& productId, const QString& name, double qty, double price, double cost) {
    Json j = Json::object();
    j["productId"] = jtext(productId);
    j["name"] = jtext(name);
    j["qty"] = qty;
    j["price"] = price;
    j["cost"] = cost;
    return j;
}

Json Line::toJson() const {
    Json j = goodsJson(productId, name, qty, price, cost);
    // An empty list leaves the key out, which fromJson reads back as no serials.
    if (!serials.empty()) {
        Json s = Json::array();
        for (const QString& x : serials) s.push_back(jtext(x));
        j["serials"] = std::move(s);
    }
    return j;
}

void Line::fingerprint(Fingerprint& f) const {
    f.all(productId, name, qty, price, cost, serials);
}

}  // namespace zv
