#include "data/tovrix/token_vault.h"

#include <QCoroFuture>

#include "platform/preferences.h"
#include "platform/secure_storage.h"

namespace zv {

namespace {
const QString secretKey = QString::fromLatin1(SecureTokenVault::kSecretKey);
const QString legacyKey = QString::fromLatin1(SecureTokenVault::kLegacyKey);
}  // namespace

std::optional<QString> SecureTokenVault::legacy() const {
    auto value = prefs_.getString(legacyKey);
    if (value && value->trimmed().isEmpty()) return std::nullopt;
    return value;
}

QCoro::Task<void> SecureTokenVault::dropLegacy() {
    if (prefs_.getString(legacyKey)) co_await prefs_.remove(legacyKey);
}

bool SecureTokenVault::worked(const SecretResult& result) {
    if (!result.ok) secureAvailable_ = false;
    return result.ok;
}

QCoro::Task<std::optional<QString>> SecureTokenVault::read() {
    // Without the secret store the legacy entry is read and stays where it is.
    if (!secureAvailable_) co_return legacy();
    const SecretResult stored = co_await secrets_.read(secretKey);
    if (!worked(stored)) co_return legacy();
    if (stored.value && !stored.value->isEmpty()) co_return stored.value;
    const std::optional<QString> old = legacy();
    if (!old) co_return std::nullopt;
    co_await write(*old);
    // Only once the token is safely in the secret store does the plain copy go.
    if (secureAvailable_) co_await dropLegacy();
    co_return old;
}

QCoro::Task<void> SecureTokenVault::write(QString token) {
    // Unavailable: the token lives in the engine's memory only.
    if (!secureAvailable_) co_return;
    const SecretResult written = co_await secrets_.write(secretKey, token);
    worked(written);
}

QCoro::Task<void> SecureTokenVault::replace(QString token) {
    co_await write(token);
    co_await dropLegacy();
}

QCoro::Task<void> SecureTokenVault::remove() {
    if (secureAvailable_) {
        const SecretResult removed = co_await secrets_.remove(secretKey);
        worked(removed);
    }
    co_await dropLegacy();
}

}  // namespace zv
