/*
 * Implements the store's fallbacks, an in-memory store that imitates failing, full, read-only and
 * slow disks, and a store on disk. The disk store has two lanes, values and journals, each with
 * its own worker thread and queue; one mutex guards both, `wake_` tells of new work and `idle_` of
 * finished work. A value waits in one slot per key, where a later write replaces it, while
 * journal, staging and placing work is queued as actions that are never merged. Reads of a value
 * look at the waiting write before the file, whereas reads of journals and the list of keys flush
 * both lanes first.
 */
#include "platform/preferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QThread>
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

// Reads the whole value to answer; a store with large values overrides this.
bool Preferences::has(const QString& key) {
    return getString(key).has_value();
}

QFuture<bool> Preferences::setUtf8(const QString& key, const QByteArray& value) {
    return setString(key, QString::fromUtf8(value));
}

namespace {
// Collects the pieces in one buffer, so the whole value is in memory at once. Used where a store
// has no way to write piece by piece, and where a reader asks for a value that is still waiting as
// pieces.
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

// None means "not known", which a caller must keep apart from zero bytes free.
std::optional<qint64> Preferences::freeSpaceFor(const QString&) {
    return std::nullopt;
}

std::optional<QByteArray> Preferences::getJournal(const QString&, JournalFile) {
    return std::nullopt;
}

QFuture<bool> Preferences::appendJournal(const QString&, QByteArray, qint64, JournalFile) {
    return readyFuture(false);
}

QFuture<bool> Preferences::replaceJournal(const QString&, QByteArray, JournalFile) {
    return readyFuture(false);
}

QFuture<bool> Preferences::promoteJournal(const QString&, JournalMerge) {
    return readyFuture(false);
}

QFuture<bool> Preferences::stageUtf8Pieces(const QString&, Utf8Pieces) {
    return readyFuture(false);
}

QFuture<bool> Preferences::placeStaged(const QString&) {
    return readyFuture(false);
}

QFuture<bool> Preferences::moveJournal(const QString&, const QString&) {
    return readyFuture(false);
}

QFuture<bool> Preferences::keepJournalAside(const QString&, const QString&) {
    return readyFuture(false);
}

// ---- MemoryPreferences

std::optional<QString> MemoryPreferences::getString(const QString& key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

// The attempt is counted before anything can refuse it, so `writeCount` includes failed and held
// writes. A held key is looked at first: whether its write fails is decided at the release, not
// here.
QFuture<bool> MemoryPreferences::setString(const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (heldKey_ && key == *heldKey_) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        held_.push_back(Held{key, value, promise});
        return promise->future();
    }
    if (fails(key) || folderReadOnly_) return readyFuture(false);
    const auto old = values_.find(key);
    // Sizes are counted in UTF-8, as a file would hold them: "é" is one QChar but takes two bytes.
    if (limitsSpace_ &&
        !fitsValue(value.toUtf8().size(), old == values_.end() ? 0 : old->second.toUtf8().size()))
        return readyFuture(false);
    values_[key] = value;
    return readyFuture(true);
}

// Takes the bytes or changes nothing. Callers test it last, after their other reasons to refuse,
// so that a refused write uses up no space. The mutex is recursive because callers hold it
// already.
bool MemoryPreferences::takeSpace(qint64 bytes) {
    std::lock_guard lock(mutex_);
    if (!limitsSpace_) return true;
    if (bytes > *freeSpace_) return false;
    *freeSpace_ -= bytes;
    return true;
}

// The new copy must fit while the old one still takes its room. With 100 bytes free and an old
// value of 60, a new one of 80 leaves 20 and then, with the old one gone, 80; a new one of 110 is
// refused, although 50 would have been left in the end.
bool MemoryPreferences::fitsValue(qint64 bytes, qint64 old) {
    std::lock_guard lock(mutex_);
    if (!takeSpace(bytes)) return false;
    if (limitsSpace_) *freeSpace_ += old;
    return true;
}

void MemoryPreferences::releaseHeldWrites() {
    std::lock_guard lock(mutex_);
    // Cleared first, so that a write made by a continuation of one of these futures goes through
    // at once and is not held again.
    heldKey_.reset();
    // The list is emptied before the loop, since finishing a promise can run code that calls back
    // into this store on the same thread. The result follows the failure switches as they stand
    // now, not as they stood when the write was made.
    for (Held& h : std::exchange(held_, {})) {
        const bool ok = !fails(h.key) && !(h.staged && folderReadOnly_);
        if (ok && h.staged)
            staged_[h.key] = h.value.toUtf8();
        else if (ok)
            values_[h.key] = h.value;
        h.promise->addResult(ok);
        h.promise->finish();
    }
}

std::optional<QByteArray> MemoryPreferences::getJournal(const QString& key, JournalFile which) {
    std::lock_guard lock(mutex_);
    if (!keepsJournals_) return std::nullopt;
    auto& all = journals(which);
    auto it = all.find(key);
    if (it == all.end()) return std::nullopt;
    return it->second;
}

QFuture<bool> MemoryPreferences::appendJournal(const QString& key, QByteArray bytes, qint64 after,
                                               JournalFile which) {
    std::lock_guard lock(mutex_);
    ++writes_;
    auto& all = journals(which);
    auto it = all.find(key);
    // An append never creates a journal: without an earlier `replaceJournal` it fails.
    if (!keepsJournals_ || fails(key) || it == all.end()) return readyFuture(false);
    // With `after` 10, a stored journal of 13 bytes is cut to 10 and gives 3 bytes back, while one
    // of 8 bytes refuses, because whole entries are missing. A negative `after` skips the check
    // and appends to whatever is there.
    if (after >= 0 && it->second.size() != after) {
        if (it->second.size() < after) return readyFuture(false);
        if (limitsSpace_) *freeSpace_ += it->second.size() - after;
        it->second.truncate(after);
    }
    if (!takeSpace(bytes.size())) return readyFuture(false);
    it->second += bytes;
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::replaceJournal(const QString& key, QByteArray bytes, JournalFile which) {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!keepsJournals_ || fails(key) || folderReadOnly_) return readyFuture(false);
    auto& all = journals(which);
    const auto old = all.find(key);
    if (!fitsValue(bytes.size(), old == all.end() ? 0 : old->second.size())) return readyFuture(false);
    all[key] = std::move(bytes);
    // A new current journal makes the next one obsolete, so that goes too and its space is given
    // back. Replacing the next journal leaves the current one alone.
    if (which == JournalFile::Current && nextJournals_.count(key)) {
        if (limitsSpace_) *freeSpace_ += nextJournals_[key].size();
        nextJournals_.erase(key);
    }
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::promoteJournal(const QString& key, JournalMerge merge) {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!keepsJournals_ || fails(key)) return readyFuture(false);
    const auto next = nextJournals_.find(key);
    if (next == nextJournals_.end()) return readyFuture(true);
    if (folderReadOnly_) return readyFuture(false);
    const auto current = journals_.find(key);
    // A copy, none when there is no current journal; `merge` can thus tell a missing journal from
    // an empty one.
    const std::optional<QByteArray> was =
        current == journals_.end() ? std::nullopt : std::optional<QByteArray>(current->second);
    std::optional<QByteArray> merged = merge(was, next->second);
    // The merged journal needs room while both old ones still exist. With 60 bytes free, a current
    // journal of 40 and a next one of 10, a merged one of 50 leaves 10, then 50 without the old
    // current and 60 without the next. A refusal changes neither journal.
    if (!merged || !fitsValue(merged->size(), was ? was->size() : 0)) return readyFuture(false);
    if (limitsSpace_) *freeSpace_ += next->second.size();
    journals_[key] = std::move(*merged);
    nextJournals_.erase(next);
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::keepJournalAside(const QString& from, const QString& to) {
    std::lock_guard lock(mutex_);
    ++writes_;
    // Either journal under `to` is enough to refuse, so nothing kept aside earlier is overwritten.
    if (!keepsJournals_ || fails(from) || fails(to) || journals_.count(to) || nextJournals_.count(to))
        return readyFuture(false);
    for (auto* all : {&journals_, &nextJournals_}) {
        auto it = all->find(from);
        if (it == all->end()) continue;
        (*all)[to] = std::move(it->second);
        all->erase(from);
    }
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::moveJournal(const QString& from, const QString& to) {
    std::lock_guard lock(mutex_);
    ++writes_;
    // The value of `to` must be stored already; one that is merely staged or held does not count.
    if (!keepsJournals_ || fails(from) || fails(to) || !values_.count(to)) return readyFuture(false);
    for (auto* all : {&journals_, &nextJournals_}) {
        auto it = all->find(from);
        if (it == all->end()) continue;
        (*all)[to] = std::move(it->second);
        all->erase(from);
    }
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::stageUtf8Pieces(const QString& key, Utf8Pieces pieces) {
    std::lock_guard lock(mutex_);
    ++writes_;
    if (!keepsJournals_) return readyFuture(false);
    const QByteArray bytes = joined(pieces);
    // The hold works for staging as well; the flag makes the release put the bytes among the
    // staged values, so the key goes on reading its old value.
    if (heldKey_ && key == *heldKey_) {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        held_.push_back(Held{key, QString::fromUtf8(bytes), promise, true});
        return promise->future();
    }
    // The space is taken before an older staged copy gives its own back, since both exist until
    // the new one is complete.
    if (fails(key) || folderReadOnly_ || !takeSpace(bytes.size())) return readyFuture(false);
    if (const auto old = staged_.find(key); old != staged_.end() && limitsSpace_)
        *freeSpace_ += old->second.size();
    staged_[key] = bytes;
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::placeStaged(const QString& key) {
    std::lock_guard lock(mutex_);
    ++writes_;
    const auto staged = staged_.find(key);
    if (fails(key) || folderReadOnly_ || staged == staged_.end()) return readyFuture(false);
    // Placing needs no new space: the staged bytes were paid for when they were staged, so just
    // the old value's bytes come back.
    if (const auto old = values_.find(key); old != values_.end() && limitsSpace_)
        *freeSpace_ += old->second.toUtf8().size();
    values_[key] = QString::fromUtf8(staged->second);
    staged_.erase(staged);
    return readyFuture(true);
}

QFuture<bool> MemoryPreferences::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    if (failWrites_) return readyFuture(false);
    values_.erase(key);
    return readyFuture(true);
}

QStringList MemoryPreferences::keys() {
    std::lock_guard lock(mutex_);
    QStringList out;
    for (const auto& [k, v] : values_) out << k;
    return out;
}

// ---- FilePreferences

// A value on its way to the disk, in the form it was given; the writer thread turns text into UTF-8.
struct FilePreferences::Value {
    // The forms are tried in the order text, pieces, `utf8`. An optional is needed here because an
    // empty string is a value too; an empty byte array needs no mark, as `utf8` is what remains
    // when the other two are unset.
    std::optional<QString> text;
    QByteArray utf8;
    Utf8Pieces pieces;
    QByteArray bytes() const { return text ? text->toUtf8() : pieces ? joined(pieces) : utf8; }
};

// One job of a lane. An action wins over the value; with neither, the job removes the key. Merged
// writes of a key leave one promise each, and all of them get the result of the single write that
// is done.
struct FilePreferences::Pending {
    std::optional<Value> value;  // none: remove the key (unless there is an action)
    std::function<bool()> action;
    QString what;  // the action's, for the log
    std::vector<std::shared_ptr<QPromise<bool>>> promises;
    quint64 afterValues = 0;  // it waits until this many writes of values are finished
};

FilePreferences::FilePreferences(QString folder) : folder_(std::move(folder)) {
    QDir().mkpath(folder_);
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A write cut short by a kill leaves its temporary file, and a value staged but not placed is one
    // the kill came before; neither ever counted.
    const QDir dir(folder_);
    // The patterns need a dot after the ending, so "doc.pref.staged" and "doc.pref.old" go while
    // "doc.pref", "doc.journal" and "doc.next.journal" stay. This has to come before the workers
    // start, or it could delete a file one of them is writing.
    for (const QString& f : dir.entryList({QStringLiteral("*.pref.*"), QStringLiteral("*.journal.*")},
                                          QDir::Files | QDir::Hidden))
        QFile::remove(dir.filePath(f));
    values_.worker = std::thread([this] { run(values_); });
    journals_.worker = std::thread([this] { run(journals_); });
}

FilePreferences::~FilePreferences() {
    {
        // Set under the mutex, so that a worker which has just found nothing to do cannot miss the
        // wake-up and sleep on.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Both workers empty their queues before they end. A journal job that waits for values is
    // released by the values' worker, which finishes every value queued before it leaves.
    values_.worker.join();
    journals_.worker.join();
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
        // The dot is escaped like any other character: "doc.v1" becomes "doc%002ev1.pref". The
        // escape has exactly four hex digits per UTF-16 unit, which is what `keyFromFile` reads
        // back.
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
            u == '-')
            name += c;
        else
            name += u'%' + QStringLiteral("%1").arg(u, 4, 16, QChar(u'0'));
    }
    return folder_ + QStringLiteral("/") + name + QStringLiteral(".pref");
}

QString FilePreferences::journalFileFor(const QString& key, JournalFile which) const {
    QString f = fileFor(key);
    // Takes off the five characters of ".pref": "doc.pref" turns into "doc.journal" or
    // "doc.next.journal".
    f.chop(5);
    // A key's file name holds no other dot, so neither name can be another key's.
    return f + (which == JournalFile::Current ? QStringLiteral(".journal") : QStringLiteral(".next.journal"));
}

// The ending keeps the file out of `keys`, which lists names ending in ".pref", and within the
// patterns the constructor clears away.
QString FilePreferences::stagedFileFor(const QString& key) const {
    return fileFor(key) + QStringLiteral(".staged");
}

// The reverse of `fileFor`. An empty result means the name is no key's file: the ending is missing
// or an escape is not hexadecimal.
QString FilePreferences::keyFromFile(const QString& fileName) {
    QString base = fileName;
    if (!base.endsWith(QStringLiteral(".pref"))) return {};
    base.chop(5);
    QString key;
    for (int i = 0; i < base.size(); ++i) {
        // Four characters must follow the sign: in "%0020" it stands at 0 and the last digit at 4,
        // still below the size of 5. A sign with fewer characters after it is taken as it stands.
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

// The queued write comes first because it is newer than the one being written. The pointer is good
// only while the mutex is held. Actions are never found here, so a key whose value is being staged
// still reads its stored one.
const FilePreferences::Pending* FilePreferences::pendingFor(const QString& key) const {
    if (auto it = values_.pending.find(key); it != values_.pending.end()) return it->second.get();
    if (values_.writing && values_.writingKey == key) return values_.writing.get();
    return nullptr;
}

bool FilePreferences::has(const QString& key) {
    {
        std::lock_guard lock(mutex_);
        // A waiting removal is a job without a value, so the key counts as gone although its file
        // may still exist.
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
            // Built while the mutex is held, since the worker empties the job once the file is
            // written. For a value in pieces this joins them all.
            return p->value->bytes();
        }
    }
    QFile f(fileFor(key));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // One buffer of the file's size: a large document is not grown piece by piece.
    QByteArray bytes(f.size(), Qt::Uninitialized);
    // A read may give fewer bytes than the size promised, and the file may hold more; the buffer
    // is cut to what came, and the rest, if any, is added.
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

// The slot keeps the place of the key's first waiting write. If A=1, B=2 and A=3 arrive while the
// worker is busy, it writes A=3 and then B=2, and both futures of A end with the result of writing
// 3. A write already under way has left its slot, so a new value of that key gets another.
QFuture<bool> FilePreferences::enqueue(const QString& key, std::optional<Value> value) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    QFuture<bool> future = promise->future();
    {
        std::lock_guard lock(mutex_);
        auto& slot = values_.pending[key];
        if (!slot) {
            slot = std::make_shared<Pending>();
            values_.order.push_back(key);
        }
        slot->value = std::move(value);
        slot->promises.push_back(std::move(promise));
    }
    // Both workers and both lanes share this condition; waking just one thread could wake the
    // wrong worker and leave the job lying.
    wake_.notify_all();
    return future;
}

std::optional<QByteArray> FilePreferences::getJournal(const QString& key, JournalFile which) {
    // Waits for values as well as journals. It must not be reached from inside a job, which would
    // wait for its own end.
    flush();
    QFile f(journalFileFor(key, which));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

QFuture<bool> FilePreferences::appendJournal(const QString& key, QByteArray bytes, qint64 after,
                                             JournalFile which) {
    QFuture<bool> future;
    auto job = actionJob(
        QStringLiteral("appending to the journal of ") + key,
        [path = journalFileFor(key, which), bytes = std::move(bytes), after] {
            return appendToFileSynced(path, bytes, after);
        },
        future);
    // The UI thread never waits for a disk: it queues. Any other caller, typically the saver's writer
    // thread, appends at once when the journal writer has nothing to do, which saves waking it.
    const QCoreApplication* app = QCoreApplication::instance();
    const bool mayWait = !app || QThread::currentThread() != app->thread();
    QString slotKey;
    {
        std::lock_guard lock(mutex_);
        // The test and the taking happen under one lock, so the worker cannot start a job in
        // between. Once taken, the lane counts as busy: the worker and other callers' appends stay
        // behind this one.
        if (mayWait && journals_.order.empty() && journals_.inFlight == 0) {
            slotKey = QChar(1) + QString::number(++actions_);
            take(journals_, slotKey, job);
        } else {
            queue(journals_, std::move(job), false);
        }
    }
    if (slotKey.isEmpty()) {
        wake_.notify_all();
        return future;
    }
    // Done without the mutex, which `perform` locks itself and which is not recursive; readers and
    // other writers go on during the disk work.
    perform(journals_, slotKey, job);
    // What was queued meanwhile is the writer thread's again.
    wake_.notify_all();
    return future;
}

QFuture<bool> FilePreferences::replaceJournal(const QString& key, QByteArray bytes, JournalFile which) {
    return enqueueAction(
        journals_, QStringLiteral("replacing the journal of ") + key,
        [path = journalFileFor(key, which), bytes = std::move(bytes),
         next = which == JournalFile::Current ? journalFileFor(key, JournalFile::Next) : QString()] {
            // The next journal goes only after the new current one is in place, so a failure
            // before that leaves both as they were.
            return replaceFileAtomically(path, bytes) && (next.isEmpty() || removeFileSynced(next));
        });
}

namespace {
std::optional<QByteArray> readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = f.readAll();
    // `readAll` returns what it got even when the read broke off; the error check keeps part of a
    // journal from passing for the whole.
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}
}  // namespace

QFuture<bool> FilePreferences::promoteJournal(const QString& key, JournalMerge merge) {
    return enqueueAction(journals_, QStringLiteral("taking in the next journal of ") + key,
                         [current = journalFileFor(key), next = journalFileFor(key, JournalFile::Next),
                          merge = std::move(merge)] {
                             if (!QFile::exists(next)) return true;
                             const std::optional<QByteArray> following = readWhole(next);
                             if (!following) return false;
                             const std::optional<QByteArray> merged = merge(
                                 QFile::exists(current) ? readWhole(current) : std::nullopt, *following);
                             if (!merged) {
                                 // A refusal by `merge` is no system error, so one is set here for
                                 // `perform` to log in place of a stale code.
                                 errno = EINVAL;
                                 return false;
                             }
                             // The merged journal first: until the next one is gone, a start reads
                             // the two as one again.
                             return replaceFileAtomically(current, *merged) && removeFileSynced(next);
                         });
}

QFuture<bool> FilePreferences::stageUtf8Pieces(const QString& key, Utf8Pieces pieces) {
    // Queued on the values' lane, so it runs in order with the writes of values and before a
    // placing asked for later.
    return enqueueAction(values_, QStringLiteral("staging ") + key,
                         [path = stagedFileFor(key), pieces = std::move(pieces)]() mutable {
                             const bool ok = writeFileSynced(path, pieces);
                             pieces = nullptr;  // a large document is let go of on this thread
                             return ok;
                         });
}

QFuture<bool> FilePreferences::placeStaged(const QString& key) {
    const QString aside = fileFor(key) + QStringLiteral(".old");
    // The staged file is looked for when the job runs, so a staging queued just before counts. The
    // old file is moved aside under a name the constructor also clears. The action may queue
    // another job from the worker because no lock is held while an action runs; the worker also
    // does that job before it stops.
    return enqueueAction(values_, QStringLiteral("placing the staged ") + key,
                         [this, key, from = stagedFileFor(key), to = fileFor(key), aside] {
                             if (!QFile::exists(from)) {
                                 errno = ENOENT;
                                 return false;
                             }
                             if (!renameFileSyncedKeepingOld(from, to, aside)) return false;
                             // The old document let go of after the placing is told (a start removes
                             // whatever a kill leaves of it).
                             if (QFile::exists(aside))
                                 enqueueAction(values_, QStringLiteral("letting go of the old ") + key,
                                               [aside] { return releaseFileGradually(aside); });
                             return true;
                         });
}

QFuture<bool> FilePreferences::enqueueAction(Lane& lane, QString what, std::function<bool()> action,
                                             bool afterValues) {
    QFuture<bool> future;
    auto job = actionJob(std::move(what), std::move(action), future);
    {
        std::lock_guard lock(mutex_);
        queue(lane, std::move(job), afterValues);
    }
    wake_.notify_all();
    return future;
}

std::shared_ptr<FilePreferences::Pending> FilePreferences::actionJob(QString what,
                                                                     std::function<bool()> action,
                                                                     QFuture<bool>& future) {
    // The future is taken before the promise moves into the job. The job belongs to no lane yet,
    // so no lock is needed.
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    future = promise->future();
    auto job = std::make_shared<Pending>();
    job->action = std::move(action);
    job->what = std::move(what);
    job->promises.push_back(std::move(promise));
    return job;
}

// A job that follows values waits for a count, not for keys. With 5 values' jobs taken and 2
// queued, it waits until 7 are finished; jobs queued later do not hold it up, and a value merged
// into one of those 2 slots does not change the count.
void FilePreferences::queue(Lane& lane, std::shared_ptr<Pending> job, bool afterValues) {
    // A place of its own in the queue: no key a value is stored under starts with this character.
    const QString slotKey = QChar(1) + QString::number(++actions_);
    // Every write of a value queued now, also the one under way: they are taken off in order.
    if (afterValues) job->afterValues = values_.taken + quint64(values_.order.size());
    lane.pending[slotKey] = std::move(job);
    lane.order.push_back(slotKey);
}

// Must happen under the same lock as the removal from the queue, or a job would be counted neither
// as queued nor as taken.
void FilePreferences::take(Lane& lane, const QString& key, const std::shared_ptr<Pending>& job) {
    lane.writingKey = key;  // still visible to readers until it is on disk
    lane.writing = job;
    ++lane.inFlight;
    ++lane.taken;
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
    return enqueueAction(
        journals_, QStringLiteral("keeping the journal of ") + from + QStringLiteral(" as ") + to,
        [source = journalFileFor(from), target = journalFileFor(to),
         next = journalFileFor(from, JournalFile::Next), nextTarget = journalFileFor(to, JournalFile::Next),
         value = fileFor(to)] {
            // Checked when the job runs, after the values queued earlier are done: a value of `to`
            // written just before this call is found.
            if (!QFile::exists(value)) return false;
            // The next journal first: it is read only beside the current one it follows.
            return (!QFile::exists(next) || renameFileSynced(next, nextTarget)) &&
                   (!QFile::exists(source) || renameFileSynced(source, target));
        },
        true);
}

QFuture<bool> FilePreferences::keepJournalAside(const QString& from, const QString& to) {
    return enqueueAction(
        journals_, QStringLiteral("keeping the journal of ") + from + QStringLiteral(" aside as ") + to,
        [source = journalFileFor(from), target = journalFileFor(to),
         next = journalFileFor(from, JournalFile::Next), nextTarget = journalFileFor(to, JournalFile::Next)] {
            // The check runs in the journals' order, so a journal of `to` queued earlier exists by
            // now and is not overwritten.
            if (QFile::exists(target) || QFile::exists(nextTarget)) {
                errno = EEXIST;
                return false;
            }
            return (!QFile::exists(next) || renameFileSynced(next, nextTarget)) &&
                   (!QFile::exists(source) || renameFileSynced(source, target));
        },
        true);
}

QStringList FilePreferences::keys() {
    // Without this, a key just written could be missing from the folder and one just removed could
    // still be listed.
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
    // An empty queue is not enough: the last job leaves it before its work begins, so the jobs
    // under way are counted too.
    idle_.wait(lock, [this] {
        return values_.order.empty() && values_.inFlight == 0 && journals_.order.empty() &&
               journals_.inFlight == 0;
    });
    const bool ok = allOk_;
    // The answer covers the failures since the last flush, and reading it clears it, also when
    // `getJournal` or `keys` did the flushing.
    allOk_ = true;
    return ok;
}

void FilePreferences::run(Lane& lane) {
    for (;;) {
        QString key;
        std::shared_ptr<Pending> job;
        {
            std::unique_lock lock(mutex_);
            // Not while a caller does a write of this lane itself: the writes after it wait for it.
            wake_.wait(lock, [&] { return lane.inFlight == 0 && (stop_ || !lane.order.empty()); });
            // `stop_` alone does not end the loop; a worker leaves only with its queue empty.
            if (lane.order.empty()) return;  // stopping, nothing left
            key = lane.order.front();
            lane.order.pop_front();
            // The job moves from the waiting ones to the one being written under a single lock, so
            // a reader finds it in one place or the other and never falls through to the old file.
            job = lane.pending[key];
            lane.pending.erase(key);
            take(lane, key, job);
            // Waits with the job already taken, which keeps later journal writes behind it and
            // makes a flush wait. The wait lets go of the mutex, so the values' worker can go on
            // and count its jobs.
            if (job->afterValues) idle_.wait(lock, [&] { return values_.finished >= job->afterValues; });
        }
        perform(lane, key, job);
    }
}

void FilePreferences::perform(Lane& lane, const QString& key, const std::shared_ptr<Pending>& job) {
    bool ok;
    const QString path = fileFor(key);
    if (job->action) {
        ok = job->action();
    } else if (!job->value) {
        // Removing a key that has no file is a success.
        ok = !QFile::exists(path) || QFile::remove(path);
    } else {
        const Value& v = *job->value;
        ok = v.pieces ? replaceFileAtomically(path, v.pieces) : replaceFileAtomically(path, v.bytes());
    }
    // Read at once, before locking or logging can change it.
    const int error = ok ? 0 : errno;
    {
        std::lock_guard lock(mutex_);
        // Taken from the readers' sight before the value is emptied further down, so none of them
        // sees a job whose value is gone and takes it for a removal.
        lane.writing.reset();  // on disk now: readers read the file
    }
    if (!ok && job->action) {
        qCWarning(logPlatform).noquote()
            << job->what << "in" << folder_ << "failed:" << qt_error_string(error);
    } else if (!ok) {
        qCWarning(logPlatform).noquote() << (job->value ? "storing" : "removing") << key << "in" << folder_
                                         << "failed:" << qt_error_string(error);
    }
    // A large document is let go of before anyone hears of the write: freeing it stalls every
    // thread of the program for a moment, and the one who hears is typically about to commit again.
    job->value.reset();
    job->action = nullptr;
    // No lock is needed: the job has left its slot, so no further promise can join it.
    // Continuations may run right here with the job still counted as under way, so one that
    // flushes on this thread would never return.
    for (auto& p : job->promises) {
        p->addResult(ok);
        p->finish();
    }
    {
        std::lock_guard lock(mutex_);
        // The count and the failure change together, so a flush that sees the lanes idle also sees
        // the failure. As the promises were finished earlier, their futures have ended by the time
        // it returns.
        --lane.inFlight;
        ++lane.finished;
        if (!ok) allOk_ = false;
    }
    // Wakes flushing callers and a journal job waiting for values; each checks its own condition
    // again.
    idle_.notify_all();
}

}  // namespace zv
