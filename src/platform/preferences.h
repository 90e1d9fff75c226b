#pragma once

#include <QByteArray>
#include <QFuture>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"

namespace zv {

enum class JournalFile { Current, Next };

// The key-value store of text values that holds the shop's document, the printer
// settings and the online link's state.
class Preferences {
  public:
    virtual ~Preferences() = default;
    // The value under the key, including a write that is still on its way to disk.
    virtual std::optional<QString> getString(const QString& key) = 0;
    // Queues the write and returns at once. The future gives true once the value (or a later
    // value of the same key) is safely stored, false when writing failed.
    virtual QFuture<bool> setString(const QString& key, const QString& value) = 0;
    // The same value as UTF-8 bytes: a large document then goes to and from the disk without being
    // turned into UTF-16 and back. Either form of a key can be read in the other.
    virtual std::optional<QByteArray> getUtf8(const QString& key);
    virtual QFuture<bool> setUtf8(const QString& key, const QByteArray& value);
    // Whether getUtf8 would give a value, without reading it: a large document is looked for at
    // start before it is read.
    virtual bool has(const QString& key);
    // The same value given in pieces, which are written out as they come: a large document is then
    // never put together in one buffer. `pieces` is kept until the value is stored.
    virtual QFuture<bool> setUtf8Pieces(const QString& key, Utf8Pieces pieces);
    virtual QFuture<bool> remove(const QString& key) = 0;
    virtual QStringList keys() = 0;
    // Waits until every queued write has been tried; true when all of them succeeded.
    virtual bool flush() = 0;
    // The free space, in bytes, where the key's value is stored: after a failed write, whether
    // it failed for want of room. None where that cannot be told.
    virtual std::optional<qint64> freeSpaceFor(const QString& key);

    // A journal beside a key's value: bytes appended to a store of their own, so that a large value
    // need not be written whole for every change. Without journals (the default) the calls fail.
    // A key has up to two: the current one, and the next one, begun while the value is written whole
    // again, which takes the appends meanwhile. Journal writes have a writer of their own, so that a
    // long write of a value never holds them up: a journal write waits only for the journal writes
    // queued before it, unless it says otherwise.
    virtual bool keepsJournals() const { return false; }
    // The journal of `key` as stored, after every queued write.
    virtual std::optional<QByteArray> getJournal(const QString& key,
                                                 JournalFile which = JournalFile::Current);
    // Appends `bytes` to the journal of `key`, which must exist; the future gives true once they are
    // synced to the disk. In order with the other journal writes; never merged with another. `after`:
    // the journal's length as its writer knows it (the whole entries stored); what a failed append left
    // behind it is cut off first, and a journal shorter than that refuses the append.
    virtual QFuture<bool> appendJournal(const QString& key, QByteArray bytes, qint64 after = -1,
                                        JournalFile which = JournalFile::Current);
    // Replaces the journal of `key` by `bytes` atomically (a new file, synced, renamed, the folder
    // synced), after the journal writes queued before it. Replacing the current journal removes the
    // next one after it.
    virtual QFuture<bool> replaceJournal(const QString& key, QByteArray bytes,
                                         JournalFile which = JournalFile::Current);
    // The next journal takes the current one's place: `merge` makes the current journal's new bytes
    // from both as stored (none: the current has no file), and refuses with none; the new current
    // journal is stored atomically, then the next one is removed. True also when there is no next one.
    using JournalMerge = std::function<std::optional<QByteArray>(const std::optional<QByteArray>& current,
                                                                 const QByteArray& next)>;
    virtual QFuture<bool> promoteJournal(const QString& key, JournalMerge merge);
    // The journal of `from` becomes the journal of `to`, replacing any, after every write queued
    // before it, and only once `to` holds a value: a journal is never left without its document.
    // True also when `from` has none. The next journal goes with it.
    virtual QFuture<bool> moveJournal(const QString& from, const QString& to);
    // The journals of `from` alone become the journals of `to`, which must have none: journals that do
    // not fit their document, kept aside byte for byte, after every write queued before it. True also
    // when `from` has none.
    virtual QFuture<bool> keepJournalAside(const QString& from, const QString& to);

    // A whole value written in two steps, so that something may be stored between the two: first
    // beside the key's value, synced (the key still reads the old value, and a start forgets a staged
    // one), then put in the value's place, atomically. Unless the journals are kept (the default),
    // both fail.
    virtual QFuture<bool> stageUtf8Pieces(const QString& key, Utf8Pieces pieces);
    // The last value staged for `key` becomes its value; false when there is none.
    virtual QFuture<bool> placeStaged(const QString& key);
};

// For tests: everything stays in memory; writes succeed at once unless told to fail.
class MemoryPreferences final : public Preferences {
  public:
    std::optional<QString> getString(const QString& key) override;
    QFuture<bool> setString(const QString& key, const QString& value) override;
    QFuture<bool> remove(const QString& key) override;
    QStringList keys() override;
    bool flush() override { return true; }

    void setFailWrites(bool fail) { failWrites_ = fail; }
    // Only the writes of this key fail (none: every key is written again).
    void setFailWritesOf(std::optional<QString> key) { failKey_ = std::move(key); }
    // What freeSpaceFor tells (none at first).
    void setFreeSpace(std::optional<qint64> bytes) { freeSpace_ = bytes; }
    std::optional<qint64> freeSpaceFor(const QString&) override { return freeSpace_; }
    // A disk of `bytes` free (none: no limit), which freeSpaceFor tells too: a write that does not fit
    // fails, as with ENOSPC. A value needs room for its whole new copy beside the old one.
    void setDiskSpace(std::optional<qint64> bytes) {
        freeSpace_ = bytes;
        limitsSpace_ = bytes.has_value();
    }
    // A folder whose files can be written but where no file can be made: values and new journals
    // fail, appends go on.
    void setFolderReadOnly(bool readOnly) { folderReadOnly_ = readOnly; }
    int writeCount() const { return writes_; }
    // Writes of `key` are stored, and their futures end, only at releaseHeldWrites(): a write that
    // takes its time, for work done meanwhile.
    void holdWritesOf(const QString& key) { heldKey_ = key; }
    void releaseHeldWrites();
    // Journals are kept only when asked for, so that a test reads every commit under its key.
    void setKeepsJournals(bool keep) { keepsJournals_ = keep; }
    bool keepsJournals() const override { return keepsJournals_; }
    std::optional<QByteArray> getJournal(const QString& key,
                                         JournalFile which = JournalFile::Current) override;
    QFuture<bool> appendJournal(const QString& key, QByteArray bytes, qint64 after = -1,
                                JournalFile which = JournalFile::Current) override;
    QFuture<bool> replaceJournal(const QString& key, QByteArray bytes,
                                 JournalFile which = JournalFile::Current) override;
    QFuture<bool> promoteJournal(const QString& key, JournalMerge merge) override;
    QFuture<bool> moveJournal(const QString& from, const QString& to) override;
    QFuture<bool> keepJournalAside(const QString& from, const QString& to) override;
    QFuture<bool> stageUtf8Pieces(const QString& key, Utf8Pieces pieces) override;
    QFuture<bool> placeStaged(const QString& key) override;

  private:
    // Whether `bytes` more fit on the disk (taking them), and a value of `bytes` replacing `old`.
    bool takeSpace(qint64 bytes);
    bool fitsValue(qint64 bytes, qint64 old);
    std::map<QString, QByteArray>& journals(JournalFile which) {
        return which == JournalFile::Current ? journals_ : nextJournals_;
    }
    struct Held {
        QString key;
        QString value;
        std::shared_ptr<QPromise<bool>> promise;
        bool staged = false;  // a value staged, not yet in its place
    };
    // The saver appends from its writer thread while the test's thread reads and writes.
    mutable std::recursive_mutex mutex_;
    std::map<QString, QString> values_;
    std::map<QString, QByteArray> journals_, nextJournals_;
    std::map<QString, QByteArray> staged_;
    bool keepsJournals_ = false;
    bool fails(const QString& key) const { return failWrites_ || (failKey_ && key == *failKey_); }
    std::optional<QString> heldKey_;
    std::vector<Held> held_;
    std::optional<QString> failKey_;
    std::optional<qint64> freeSpace_;
    bool limitsSpace_ = false;
    bool folderReadOnly_ = false;
    bool failWrites_ = false;
    int writes_ = 0;
};

// The desktop store: one file per key in a folder only the user can read. Each write
// replaces its file atomically on a writer thread, in the order of the writes; when a key
// is written again before its turn came, only the latest value is written.
class FilePreferences final : public Preferences {
  public:
    explicit FilePreferences(QString folder);  // created with user-only permissions
    ~FilePreferences() override;               // finishes the queued writes

    static QString defaultFolder();  // the user's application-data folder

    std::optional<QString> getString(const QString& key) override;
    QFuture<bool> setString(const QString& key, const QString& value) override;
    std::optional<QByteArray> getUtf8(const QString& key) override;
    QFuture<bool> setUtf8(const QString& key, const QByteArray& value) override;
    bool has(const QString& key) override;
    QFuture<bool> setUtf8Pieces(const QString& key, Utf8Pieces pieces) override;
    QFuture<bool> remove(const QString& key) override;
    QStringList keys() override;
    bool flush() override;
    std::optional<qint64> freeSpaceFor(const QString& key) override;
    bool keepsJournals() const override { return true; }
    std::optional<QByteArray> getJournal(const QString& key,
                                         JournalFile which = JournalFile::Current) override;
    // Off the UI thread, while the journal writer has nothing queued or under way, the caller appends
    // itself and the future is finished on return; the journal writes queued meanwhile wait for it.
    // Otherwise queued as the other journal writes.
    QFuture<bool> appendJournal(const QString& key, QByteArray bytes, qint64 after = -1,
                                JournalFile which = JournalFile::Current) override;
    QFuture<bool> replaceJournal(const QString& key, QByteArray bytes,
                                 JournalFile which = JournalFile::Current) override;
    QFuture<bool> promoteJournal(const QString& key, JournalMerge merge) override;
    QFuture<bool> moveJournal(const QString& from, const QString& to) override;
    QFuture<bool> keepJournalAside(const QString& from, const QString& to) override;
    QFuture<bool> stageUtf8Pieces(const QString& key, Utf8Pieces pieces) override;
    QFuture<bool> placeStaged(const QString& key) override;

    QString folder() const { return folder_; }
    QString fileFor(const QString& key) const;
    QString journalFileFor(const QString& key, JournalFile which = JournalFile::Current) const;
    QString stagedFileFor(const QString& key) const;
    static QString keyFromFile(const QString& fileName);

  private:
    struct Pending;
    struct Value;
    // One writer thread and its queue: the values' (merged per key) and the journals'.
    struct Lane {
        std::deque<QString> order;  // keys in the order of their first pending write
        std::map<QString, std::shared_ptr<Pending>> pending;
        QString writingKey;  // the write under way
        std::shared_ptr<Pending> writing;
        // Writes under way: the writer thread's, or the one its caller does at once while the lane
        // is idle; the writer thread takes nothing meanwhile.
        int inFlight = 0;
        quint64 taken = 0, finished = 0;  // writes taken off the queue, and of them finished
        std::thread worker;
    };
    QFuture<bool> enqueue(const QString& key, std::optional<Value> value);
    // The write of the key that is queued or being written, if any; mutex_ held.
    const Pending* pendingFor(const QString& key) const;
    // A write of its own place in `lane`'s queue, merged with none. `afterValues`: it waits for every
    // write of a value queued before it too.
    QFuture<bool> enqueueAction(Lane& lane, QString what, std::function<bool()> action,
                                bool afterValues = false);
    // An action's job and its future, started.
    static std::shared_ptr<Pending> actionJob(QString what, std::function<bool()> action,
                                              QFuture<bool>& future);
    // `job` put at the end of `lane`'s queue under a place of its own; mutex_ held.
    void queue(Lane& lane, std::shared_ptr<Pending> job, bool afterValues);
    // `job` becomes the one `lane` is doing, under `key`; mutex_ held.
    static void take(Lane& lane, const QString& key, const std::shared_ptr<Pending>& job);
    // Does the job `lane` took, on the calling thread, and tells of it.
    void perform(Lane& lane, const QString& key, const std::shared_ptr<Pending>& job);
    void run(Lane& lane);

    QString folder_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    Lane values_, journals_;
    quint64 actions_ = 0;
    bool allOk_ = true;
    bool stop_ = false;
};

}  // namespace zv
