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

QCoro::Task<std::optional<SecretResult>> SecureTokenVault::secure(
    std::function<QCoro::Task<SecretResult>()> step) {
    if (!secureAvailable_) co_return std::nullopt;
    SecretResult result = co_await step();
    if (!result.ok) {
        secureAvailable_ = false;
        co_return std::nullopt;
    }
    co_return result;
}

QCoro::Task<std::optional<QString>> SecureTokenVault::read() {
    auto stored = co_await secure([this] { return secrets_.read(secretKey); });
    if (!stored) co_return legacy();  // the secret store is out of use: the legacy entry stays
    if (stored->value && !stored->value->isEmpty()) co_return stored->value;
    const auto old = legacy();
    if (!old) co_return std::nullopt;
    co_await write(*old);
    // Only once the token is safely in the secret store does the plain copy go.
    if (secureAvailable_) co_await dropLegacy();
    co_return old;
}

QCoro::Task<void> SecureTokenVault::write(const QString& token) {
    const auto written = co_await secure([this, token] { return secrets_.write(secretKey, token); });
    (void)written;  // unavailable: the token lives in the engine's memory only
}

QCoro::Task<void> SecureTokenVault::replace(const QString& token) {
    co_await write(token);
    co_await dropLegacy();
}

QCoro::Task<void> SecureTokenVault::remove() {
    co_await secure([this] { return secrets_.remove(secretKey); });
    co_await dropLegacy();
}

}  // namespace zv
