#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace zv {

class Preferences;
class SecureStorage;
struct SecretResult;

// Keeps the online store's access token in the platform's secret store, and moves a token left
// in the preferences by older versions into it. A failing secret store only turns
// `secureAvailable` off for the rest of the run; nothing here ever fails.
class SecureTokenVault {
  public:
    static constexpr char kSecretKey[] = "tovrix_access_token";
    static constexpr char kLegacyKey[] = "zarvela_tovrix_token_fallback";

    SecureTokenVault(SecureStorage& secrets, Preferences& prefs) : secrets_(secrets), prefs_(prefs) {}

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<void> write(QString token);
    // A token the shop typed: stored, and an older plain copy dropped even when the secret store
    // is out of use, so that a later run never brings the old token back.
    QCoro::Task<void> replace(QString token);
    QCoro::Task<void> remove();  // also drops the legacy copy

    bool secureAvailable() const { return secureAvailable_; }

  private:
    std::optional<QString> legacy() const;
    QCoro::Task<void> dropLegacy();
    // On the secret store's first failure it is given up for the run.
    bool worked(const SecretResult& result);

    SecureStorage& secrets_;
    Preferences& prefs_;
    bool secureAvailable_ = true;
};

}  // namespace zv
