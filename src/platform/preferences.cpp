#include "platform/preferences.h"

#include <QDir>
#include <QFile>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <cerrno>
#include <mutex>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/futures.h"
#include "platform/log.h"

namespace zv {

// ---- Preferences

std::optional<QByteArray> Preferences::getUtf8(const QString& key) {
    auto s = getString(key);
    if (!s) return std::nullopt;
    return s->toUtf8();
}

bool Preferences::has(const QString& key) {
    return getString(key).has_value();
}

QFuture<bool> Preferences::setUtf8(const QString& key, const QByteArray& value) {
    return setString(key, QString::fromUtf8(value));
}

namespace {
QByteArray joined(const Utf8Pieces& pieces) {
    QByteArray all;
    pieces([&all](QByteArrayView v) {
        all += v;
        return true;
    });
    return all;
}
}  // namespace

QFuture<bool> Preferences::setUtf8Pieces(const QString& key, Utf8Pieces pieces) {
    return setUtf8(key, joined(pieces));
}

std::optional<qint64> Preferences::freeSpaceFor(const QString&) {
    return std::nullopt;
}

std::optional<QByteArray> Preferences::getJournal(const QString&) {
    return std::nullopt;
}

QFuture<bool> Preferences::appendJournal(const QString&, QByteArray, qint64) {
    return readyFuture(false);
}

QFuture<bool> Preferences::replaceJournal(const QString&, QByteArray) {
    return readyFuture(false);
}

QFuture<bool> Preferences::moveJournal(const QString&, const QString&) {
    return readyFuture(false);
}

QFuture<bool> Preferences::keepJournalAside(const QString&, const QString&) {
    return readyFuture(false);
}

// ---- MemoryPreferences

namespace {
// The saver appends from its writer thread while the test's thread reads and writes.
std::recursive_mutex& memoryPrefsMutex() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace

std::optional<QString> MemoryPreferences::getString(const QString& key) {
    std::lock_guard lock(memoryPrefsMutex());
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

QFuture<bool> MemoryPreferences::setString(const QString& key, const QString& value) {
    std::lock_guard lock(memoryPrefsMutex());
    ++writes_;
    if (heldKey_ && key == *heldKey_) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        held_.push_back(Held{key, value, promise});
        return promise->future();
    }
    if (fails(key) || folderReadOnly_) return readyFuture(false);
    const auto old = values_.find(key);
    if (limitsSpace_ &&
        !fitsValue(value.toUtf8().size(), old == values_.end() ? 0 : old->second.toUtf8().size()))
        return readyFuture(false);
    values_[key] = value;
    return readyFuture(true);
}

bool MemoryPreferences::takeSpace(qint64 bytes) {
    std::lock_guard lock(memoryPrefsMutex());
    if (!limitsSpace_) return true;
    if (bytes > *freeSpace_) return false;
    *freeSpace_ -= bytes;
    return true;
}

bool MemoryPreferences::fitsValue(qint64 bytes, qint64 old) {
    std::lock_guard lock(memoryPrefsMutex());
    if (!takeSpace(bytes)) return false;
    if (limitsSpace_) *freeSpace_ += old;
    return true;
}

void MemoryPreferences::releaseHeldWrites() {
    std::lock_guard lock(memoryPrefsMutex());
    heldKey_.reset();
    for (Held& h : std::exchange(held_, {})) {
        const bool ok = !fails(h.key);
        if (ok) values_[h.key] = h.value;
        h.promise->addResult(ok);
        h.promise->finish();
    }
}

std::optional<QByteArray> MemoryPreferences::getJournal(const QString& key) {
    std::lock_guard lock(memoryPrefsMutex());
    if (!keepsJournals_) return std::nullopt;
    auto it = journals_.find(key);
    if (it == journals_.end()) return std::nullopt;
    return it->second;
}

QFuture<bool> MemoryPreferences::appendJournal(const QString& key, QByteArray bytes, qint64 after) {
    std::lock_guard lock(memoryPrefsMutex());
    ++writes_;
    auto it = journals_.find(key);
    if (!keepsJournals_ || fails(key) || it == journals_.end()) return readyFuture(false);
    if (after >= 0 && it->second.size() != after) {
        if (it->second.size() < after) return readyFuture(false);
        if (limitsSpace_) *freeSpace_ += it->second.size() - after;
        it->second.truncate(after);
    }
    if (!takeSpace(bytes.size())) return readyFuture(false);
    it->second += bytes;
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::replaceJournal(const QString& key, QByteArray bytes) {
    std::lock_guard lock(memoryPrefsMutex());
    ++writes_;
    if (!keepsJournals_ || fails(key) || folderReadOnly_) return readyFuture(false);
    const auto old = journals_.find(key);
    if (!fitsValue(bytes.size(), old == journals_.end() ? 0 : old->second.size())) return readyFuture(false);
    journals_[key] = std::move(bytes);
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::keepJournalAside(const QString& from, const QString& to) {
    std::lock_guard lock(memoryPrefsMutex());
    ++writes_;
    if (!keepsJournals_ || fails(from) || fails(to) || journals_.count(to)) return readyFuture(false);
    auto it = journals_.find(from);
    if (it != journals_.end()) {
        journals_[to] = std::move(it->second);
        journals_.erase(from);
    }
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::moveJournal(const QString& from, const QString& to) {
    std::lock_guard lock(memoryPrefsMutex());
    ++writes_;
    if (!keepsJournals_ || fails(from) || fails(to) || !values_.count(to)) return readyFuture(false);
    auto it = journals_.find(from);
    if (it != journals_.end()) {
        journals_[to] = std::move(it->second);
        journals_.erase(from);
    }
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::remove(const QString& key) {
    std::lock_guard lock(memoryPrefsMutex());
    if (failWrites_) return readyFuture(false);
    values_.erase(key);
    return readyFuture(true);
}

QStringList MemoryPreferences::keys() {
    std::lock_guard lock(memoryPrefsMutex());
    QStringList out;
    for (const auto& [k, v] : values_) out << k;
    return out;
}

// ---- FilePreferences

// A value on its way to the disk, in the form it was given; the writer thread turns text into UTF-8.
struct FilePreferences::Value {
    std::optional<QString> text;
    QByteArray utf8;
    Utf8Pieces pieces;
    QByteArray bytes() const { return text ? text->toUtf8() : pieces ? joined(pieces) : utf8; }
};

struct FilePreferences::Pending {
    std::optional<Value> value;  // none: remove the key (unless there is an action)
    std::function<bool()> action;
    QString what;  // the action's, for the log
    std::vector<std::shared_ptr<QPromise<bool>>> promises;
};

FilePreferences::FilePreferences(QString folder) : folder_(std::move(folder)) {
    QDir().mkpath(folder_);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A write cut short by a kill leaves its temporary file; the value it was writing never counted.
    const QDir dir(folder_);
    for (const QString& f : dir.entryList({QStringLiteral("*.pref.*"), QStringLiteral("*.journal.*")},
                                          QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    worker_ = std::thread([this] { run(); });
}

FilePreferences::~FilePreferences() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

QString FilePreferences::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// Keys become file names; anything but letters, digits, "_", "-" and "." is escaped so that
// a key can never name a path outside the folder.
QString FilePreferences::fileFor(const QString& key) const {
    QString name;
    for (QChar c : key) {
        const ushort u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
            u == '-')
            name += c;
        else
            name += u'%' + QStringLiteral("%1").arg(u, 4, 16, QChar(u'0'));
    }
    return folder_ + QStringLiteral("/") + name + QStringLiteral(".pref");
}

QString FilePreferences::journalFileFor(const QString& key) const {
    QString f = fileFor(key);
    f.chop(5);
    return f + QStringLiteral(".journal");
}

QString FilePreferences::keyFromFile(const QString& fileName) {
    QString base = fileName;
    if (!base.endsWith(QStringLiteral(".pref"))) return {};
    base.chop(5);
    QString key;
    for (int i = 0; i < base.size(); ++i) {
        if (base[i] == u'%' && i + 4 < base.size()) {
            bool ok = false;
            const ushort u = base.mid(i + 1, 4).toUShort(&ok, 16);
            if (!ok) return {};
            key += QChar(u);
            i += 4;
        } else {
            key += base[i];
        }
    }
    return key;
}

std::optional<QString> FilePreferences::getString(const QString& key) {
    auto bytes = getUtf8(key);
    if (!bytes) return std::nullopt;
    return QString::fromUtf8(*bytes);
}

const FilePreferences::Pending* FilePreferences::pendingFor(const QString& key) const {
    if (auto it = pending_.find(key); it != pending_.end()) return it->second.get();
    if (writing_ && writingKey_ == key) return writing_.get();
    return nullptr;
}

bool FilePreferences::has(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        if (const Pending* p = pendingFor(key)) return p->value.has_value();
    }
    // Readable, as getUtf8 needs it to be.
    QFile f(fileFor(key));
    return f.open(QIODevice::ReadOnly);
}

std::optional<QByteArray> FilePreferences::getUtf8(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        if (const Pending* p = pendingFor(key)) {
            if (!p->value) return std::nullopt;
            return p->value->bytes();
        }
    }
    QFile f(fileFor(key));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // One buffer of the file's size: a large document is not grown piece by piece.
    QByteArray bytes(f.size(), Qt::Uninitialized);
    const qint64 got = f.read(bytes.data(), bytes.size());
    if (got < 0) return std::nullopt;
    bytes.truncate(got);
    if (!f.atEnd()) bytes += f.readAll();
    return bytes;
}

QFuture<bool> FilePreferences::setString(const QString& key, const QString& value) {
    return enqueue(key, Value{value, {}, {}});
}

QFuture<bool> FilePreferences::setUtf8(const QString& key, const QByteArray& value) {
    return enqueue(key, Value{std::nullopt, value, {}});
}

QFuture<bool> FilePreferences::setUtf8Pieces(const QString& key, Utf8Pieces pieces) {
    return enqueue(key, Value{std::nullopt, {}, std::move(pieces)});
}

QFuture<bool> FilePreferences::remove(const QString& key) {
    return enqueue(key, std::nullopt);
}

QFuture<bool> FilePreferences::enqueue(const QString& key, std::optional<Value> value) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    {
        std::lock_guard lock(mutex_);
        auto& slot = pending_[key];
        if (!slot) {
            slot = std::make_shared<Pending>();
            order_.push_back(key);
        }
        slot->value = std::move(value);
        slot->promises.push_back(std::move(promise));
    }
    wake_.notify_one();
    return future;
}

std::optional<QByteArray> FilePreferences::getJournal(const QString& key) {
    flush();
    QFile f(journalFileFor(key));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QFuture<bool> FilePreferences::appendJournal(const QString& key, QByteArray bytes, qint64 after) {
    return enqueueAction(QStringLiteral("appending to the journal of ") + key,
                         [path = journalFileFor(key), bytes = std::move(bytes), after] {
                             return appendToFileSynced(path, bytes, after);
                         });
}

QFuture<bool> FilePreferences::replaceJournal(const QString& key, QByteArray bytes) {
    return enqueueAction(QStringLiteral("replacing the journal of ") + key,
                         [path = journalFileFor(key), bytes = std::move(bytes)] {
                             return replaceFileAtomically(path, bytes);
                         });
}

QFuture<bool> FilePreferences::enqueueAction(QString what, std::function<bool()> action) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    {
        std::lock_guard lock(mutex_);
        // A place of its own in the queue: no key a value is stored under starts with this character.
        const QString slotKey = QChar(1) + QString::number(++actions_);
        auto slot = std::make_shared<Pending>();
        slot->action = std::move(action);
        slot->what = std::move(what);
        slot->promises.push_back(std::move(promise));
        pending_[slotKey] = std::move(slot);
        order_.push_back(slotKey);
    }
    wake_.notify_one();
    return future;
}

std::optional<qint64> FilePreferences::freeSpaceFor(const QString&) {
    // Every key lives in the one folder.
    QStorageInfo disk(folder_);
    disk.refresh();
    if (!disk.isValid() || !disk.isReady()) return std::nullopt;
    const qint64 free = disk.bytesAvailable();
    if (free < 0) return std::nullopt;
    return free;
}

QFuture<bool> FilePreferences::moveJournal(const QString& from, const QString& to) {
    return enqueueAction(QStringLiteral("keeping the journal of ") + from + QStringLiteral(" as ") + to,
                         [source = journalFileFor(from), target = journalFileFor(to), value = fileFor(to)] {
                             if (!QFile::exists(value)) return false;
                             return !QFile::exists(source) || renameFileSynced(source, target);
                         });
}

QFuture<bool> FilePreferences::keepJournalAside(const QString& from, const QString& to) {
    return enqueueAction(QStringLiteral("keeping the journal of ") + from + QStringLiteral(" aside as ") + to,
                         [source = journalFileFor(from), target = journalFileFor(to)] {
                             if (!QFile::exists(source)) return true;
                             if (QFile::exists(target)) {
                                 errno = EEXIST;
                                 return false;
                             }
                             return renameFileSynced(source, target);
                         });
}

QStringList FilePreferences::keys() {
    flush();
    QStringList out;
    for (const QString& f : QDir(folder_).entryList({QStringLiteral("*.pref")}, QDir::Files, QDir::Name)) {
        const QString k = keyFromFile(f);
        if (!k.isEmpty()) out << k;
    }
    return out;
}

bool FilePreferences::flush() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return order_.empty() && inFlight_ == 0; });
    const bool ok = allOk_;
    allOk_ = true;
    return ok;
}

void FilePreferences::run() {
    for (;;) {
        QString key;
        std::shared_ptr<Pending> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !order_.empty(); });
            if (order_.empty()) return;  // stopping, nothing left
            key = order_.front();
            order_.pop_front();
            job = pending_[key];
            pending_.erase(key);
            writingKey_ = key;  // still visible to readers until it is on disk
            writing_ = job;
            ++inFlight_;
        }
        bool ok;
        const QString path = fileFor(key);
        if (job->action) {
            ok = job->action();
        } else if (!job->value) {
            ok = !QFile::exists(path) || QFile::remove(path);
        } else {
            const Value& v = *job->value;
            ok = v.pieces ? replaceFileAtomically(path, v.pieces) : replaceFileAtomically(path, v.bytes());
        }
        const int error = ok ? 0 : errno;
        {
            std::lock_guard lock(mutex_);
            writing_.reset();  // on disk now: readers read the file
        }
        if (!ok && job->action) {
            qCWarning(logPlatform).noquote()
                << job->what << "in" << folder_ << "failed:" << qt_error_string(error);
        } else if (!ok) {
            qCWarning(logPlatform).noquote() << (job->value ? "storing" : "removing") << key << "in"
                                             << folder_ << "failed:" << qt_error_string(error);
        }
        // A large document is let go of before anyone hears of the write: freeing it stalls every
        // thread of the program for a moment, and the one who hears is typically about to commit again.
        job->value.reset();
        job->action = nullptr;
        for (auto& p : job->promises) {
            p->addResult(ok);
            p->finish();
        }
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
            if (!ok) allOk_ = false;
        }
        idle_.notify_all();
    }
}

}  // namespace zv
