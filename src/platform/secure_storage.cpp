/*
 * Reads, writes and removes secrets, either through QtKeychain jobs or in an in-memory map for
 * tests. The keychain methods set up a job on their coroutine frame, pass it to runJob and
 * translate the error code into a SecretResult, so callers look at `ok` instead of catching
 * exceptions.
 */
#include "platform/secure_storage.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>

namespace zv {

namespace {
template <class JobT>
QCoro::Task<QKeychain::Error> runJob(JobT& job) {
    // The job is a local of the calling coroutine, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);  // a secret never lands in a plain settings file
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    co_return job.error();
}
}  // namespace

QCoro::Task<SecretResult> QtSecureStorage::read(const QString& key) {
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    const auto error = co_await runJob(job);
    if (error == QKeychain::NoError) co_return SecretResult{true, job.textData()};
    // An absent key is a normal answer: ok is true with no value, while other errors give ok
    // false.
    if (error == QKeychain::EntryNotFound) co_return SecretResult{true, std::nullopt};
    co_return SecretResult{};
}

QCoro::Task<SecretResult> QtSecureStorage::write(const QString& key, const QString& value) {
    QKeychain::WritePasswordJob job(service_);
    job.setKey(key);
    job.setTextData(value);
    const auto error = co_await runJob(job);
    co_return SecretResult{error == QKeychain::NoError, std::nullopt};
}

QCoro::Task<SecretResult> QtSecureStorage::remove(const QString& key) {
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    const auto error = co_await runJob(job);
    // Removing a key that is not there already has the wanted result, so it counts as success.
    co_return SecretResult{error == QKeychain::NoError || error == QKeychain::EntryNotFound, std::nullopt};
}

QCoro::Task<SecretResult> MemorySecureStorage::read(const QString& key) {
    ++steps;
    // The step was counted before this check, so failed attempts show up in `steps` as well.
    if (failReads) co_return SecretResult{};
    auto it = secrets.find(key);
    co_return SecretResult{true, it == secrets.end() ? std::nullopt : std::optional<QString>(it->second)};
}

QCoro::Task<SecretResult> MemorySecureStorage::write(const QString& key, const QString& value) {
    ++steps;
    if (failWrites) co_return SecretResult{};
    secrets[key] = value;
    co_return SecretResult{true, std::nullopt};
}

QCoro::Task<SecretResult> MemorySecureStorage::remove(const QString& key) {
    ++steps;
    if (failRemoves) co_return SecretResult{};
    secrets.erase(key);
    co_return SecretResult{true, std::nullopt};
}

}  // namespace zv
