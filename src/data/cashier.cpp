/*
 * Builds a cashier from form values or from JSON, and keeps the PIN as a salt and hash made by the
 * `PinHasher` passed in. Both routes can go through `setPin`, and `pinMatches` hands the stored
 * pair back to the hasher.
 */
#include "data/cashier.h"

namespace zv {

std::shared_ptr<Cashier> Cashier::make(QString id, QString name, const QString& pin, bool admin,
                                       const PinHasher& pins) {
    auto c = std::make_shared<Cashier>();
    c->id = std::move(id);
    c->name = std::move(name);
    c->admin = admin;
    c->setPin(pin, pins);
    return c;
}

void Cashier::setPin(const QString& pin, const PinHasher& pins) {
    auto h = pins.hashNew(pin);
    // Salt and hash come from one `hashNew` call and must be replaced together, or `pinMatches`
    // would check the PIN against a mismatched pair.
    pinSalt = std::move(h.salt);
    pinHash = std::move(h.hash);
}

bool Cashier::pinMatches(const QString& pin, const PinHasher& pins) const {
    return pins.matches(pinSalt, pinHash, pin);
}

std::shared_ptr<Cashier> Cashier::fromJson(JsonIn o, const PinHasher& pins) {
    auto c = std::make_shared<Cashier>();
    c->id = textReq(o, "id");
    c->name = textReq(o, "name");
    // A record without `pinHash` must hold a plain `pin`, which is hashed on reading; `toJson`
    // then writes only the salt and hash.
    if (!absent(o, "pinHash")) {
        c->pinHash = textReq(o, "pinHash");
        c->pinSalt = textReq(o, "pinSalt");
    } else {
        c->setPin(textReq(o, "pin"), pins);
    }
    c->admin = flagOr(o, "admin", false);
    return c;
}

Json Cashier::toJson() const {
    Json o = Json::object();
    o["id"] = jtext(id);
    o["name"] = jtext(name);
    o["pinSalt"] = jtext(pinSalt);
    o["pinHash"] = jtext(pinHash);
    o["admin"] = admin;
    return o;
}

void Cashier::fingerprint(Fingerprint& f) const {
    f.all(id, name, pinSalt, pinHash, admin);
}

}  // namespace zv
