#pragma once

#include <QString>
#include <memory>

#include "data/fingerprint.h"
#include "data/json_read.h"
#include "data/pin_hash.h"

namespace zv {

// A user of the till. Managers are the cashiers with `admin` set; every other cashier has a
// stock location of their own whose store id is the cashier's id. The PIN itself is never kept.
class Cashier {
  public:
    QString id;
    QString name;
    QString pinSalt;  // 16 random bytes as 32 lower-case hex digits
    QString pinHash;  // PBKDF2 of the salt and the PIN, lower-case hex
    bool admin = false;

    // A new cashier whose PIN is hashed exactly as given (with a new salt).
    static std::shared_ptr<Cashier> make(QString id, QString name, const QString& pin, bool admin,
                                         const PinHasher& pins);
    void setPin(const QString& pin, const PinHasher& pins);
    // The text as given: trimming the typed PIN is the sign-in's business.
    bool pinMatches(const QString& pin, const PinHasher& pins) const;

    // An older document's plain "pin" is hashed here with a new salt and then forgotten.
    static std::shared_ptr<Cashier> fromJson(JsonIn o, const PinHasher& pins);
    Json toJson() const;
    void fingerprint(Fingerprint& f) const;  // see fingerprint.h
};

}  // namespace zv
