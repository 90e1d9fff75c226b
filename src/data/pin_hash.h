#pragma once

#include <QByteArray>
#include <QString>

namespace zv {

// Cashier PINs are kept only as PBKDF2-HMAC-SHA256 of a 16-byte random salt and the PIN's UTF-8 text,
// both written as lower-case hex. The iteration count is the store's setting: the default costs tens
// of milliseconds per hash on a shop PC; tests pass a small count to stay fast.
class PinHasher {
  public:
    static constexpr int kDefaultIterations = 50000;

    explicit PinHasher(int iterations = kDefaultIterations);

    int iterations() const { return iterations_; }

    struct Hashed {
        QString salt;  // 32 hex digits
        QString hash;  // 64 hex digits
    };
    // A new salt and the hash of the text exactly as given.
    Hashed hashNew(const QString& pin) const;
    QString hash(const QString& saltHex, const QString& pin) const;
    // Compares in constant time, so a wrong PIN tells nothing about how close it was.
    bool matches(const QString& saltHex, const QString& hashHex, const QString& pin) const;

  private:
    QByteArray derive(const QByteArray& salt, const QString& pin) const;
    int iterations_;
};

}  // namespace zv
