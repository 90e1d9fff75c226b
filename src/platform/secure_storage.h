#pragma once

#include <QCoroTask>
#include <QString>
#include <map>
#include <optional>

namespace zv {

// The outcome of one step on the secret store. `ok` false means the store could not be used
// (missing, locked, refusing); a key that simply holds nothing is `ok` with no value.
struct SecretResult {
    bool ok = false;
    std::optional<QString> value;
};

// The platform's store of secrets (the desktop's keyring). Being unavailable is a normal state:
// every step reports it in its result and never throws.
class SecureStorage {
  public:
    virtual ~SecureStorage() = default;
    virtual QCoro::Task<SecretResult> read(const QString& key) = 0;
    virtual QCoro::Task<SecretResult> write(const QString& key, const QString& value) = 0;
    virtual QCoro::Task<SecretResult> remove(const QString& key) = 0;  // a missing key is ok
};

// The desktop's keyring through QtKeychain. Never falls back to a plain-text file.
class QtSecureStorage final : public SecureStorage {
  public:
    explicit QtSecureStorage(QString service = QStringLiteral("zarvela")) : service_(std::move(service)) {}
    QCoro::Task<SecretResult> read(const QString& key) override;
    QCoro::Task<SecretResult> write(const QString& key, const QString& value) override;
    QCoro::Task<SecretResult> remove(const QString& key) override;

  private:
    QString service_;
};

// For tests: secrets in memory; each kind of step can be told to fail.
class MemorySecureStorage final : public SecureStorage {
  public:
    QCoro::Task<SecretResult> read(const QString& key) override;
    QCoro::Task<SecretResult> write(const QString& key, const QString& value) override;
    QCoro::Task<SecretResult> remove(const QString& key) override;

    std::map<QString, QString> secrets;
    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    int steps = 0;  // every step tried, failed or not
};

}  // namespace zv
