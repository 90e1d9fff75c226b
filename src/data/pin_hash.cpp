/*
 * Turns a PIN and a salt into a 32-byte key. Each hash goes through derive(), which works on raw
 * bytes, while the methods around it turn hex into bytes and back. The iteration count is not part
 * of the result, so matches() needs a hasher with the count the hash was made with.
 */
#include "data/pin_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <algorithm>

namespace zv {

// PBKDF2 needs at least one round, so 0 or -5 becomes 1.
PinHasher::PinHasher(int iterations) : iterations_(std::max(1, iterations)) {}

QByteArray PinHasher::derive(const QByteArray& salt, const QString& pin) const {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations_,
                                              32);
}

PinHasher::Hashed PinHasher::hashNew(const QString& pin) const {
    QByteArray salt(16, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return {QString::fromLatin1(salt.toHex()), QString::fromLatin1(derive(salt, pin).toHex())};
}

QString PinHasher::hash(const QString& saltHex, const QString& pin) const {
    return QString::fromLatin1(derive(QByteArray::fromHex(saltHex.toLatin1()), pin).toHex());
}

bool PinHasher::matches(const QString& saltHex, const QString& hashHex, const QString& pin) const {
    const QByteArray want = QByteArray::fromHex(hashHex.toLatin1());
    const QByteArray got = derive(QByteArray::fromHex(saltHex.toLatin1()), pin);
    if (want.size() != got.size()) return false;
    unsigned char diff = 0;
    // Gathers the differing bits of every byte instead of leaving at the first one: 0x3a against
    // 0x3b leaves 1, and no later byte can clear it.
    for (qsizetype i = 0; i < got.size(); ++i) diff |= static_cast<unsigned char>(want[i] ^ got[i]);
    return diff == 0;
}

}  // namespace zv
