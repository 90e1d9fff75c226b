#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/change_journal.h"
#include "data/store_document.h"
#include "platform/preferences.h"

namespace zv {

// Why the document is not being stored.
enum class SaveTrouble {
    None,                 // the last save was stored
    DiskFull,             // nothing is left on the disk
    NoRoomForBothCopies,  // the new copy is written beside the old one, and both do not fit
    CannotWrite,          // there is room, but the file could not be written
};

struct SaveHealth {
    SaveTrouble trouble = SaveTrouble::None;
    qint64 documentBytes = 0;  // the size of what could not be stored
    qint64 freeBytes = -1;     // the free space found then; -1 when unknown
    bool ok() const { return trouble == SaveTrouble::None; }
    bool operator==(const SaveHealth&) const = default;
};

// The trouble of a write of `bytes` that failed with `freeBytes` free where it goes (none: unknown).
// The new file is written in full before the old one goes, so the free space alone must hold it.
SaveTrouble troubleOfFailedWrite(qint64 bytes, std::optional<qint64> freeBytes);

// Writes the shop's document under one preferences key without holding up the UI thread: the UI
// thread only takes copies of what changed (see save_cache.h); their text is made on a writer thread
// and handed to the preferences in pieces, which they write out off the UI thread too. Documents are handed
// over in the order of the saves; a save asked for while another is under way is merged into the next
// one, which holds the latest state.
//
// Where the preferences keep journals, a save that named its changes only appends what changed to
// the document's journal (change_journal.h), and is stored once that entry is synced. The whole
// document is written again (compacted) when the journal grows past a share of the document, after a
// while without saves, and when the saver goes; a save that named nothing writes it at once. A
// compaction never holds up a commit for its whole write: while it writes, the entries go to a next
// journal, which then takes the current one's place (docs/saving.md tells the steps and what a start
// does with whatever a kill leaves of them).
class DocumentSaver : public QObject {
    Q_OBJECT
  public:
    DocumentSaver(Preferences& prefs, QString key, bool verify, QObject* parent = nullptr);
    // Hands every save still on its way to the preferences first, so nothing committed is lost.
    ~DocumentSaver() override;

    // Freshly read data: take the copies now, so that the first save after loading does its
    // formatting on the writer thread.
    void prime(const StoreData& d);

    // The document as `d` stands now. The future gives true once it (or a later document) is
    // stored, false when the write failed; a failed write is never reported as success, and the
    // next save writes the whole document again.
    QFuture<bool> save(const StoreData& d);
    // The same after a commit that named its changes: only those records and the ends of the lists
    // are looked at now. An idle sweep then compares the rest in short slices between events and
    // saves again what a caller left unnamed.
    QFuture<bool> save(const StoreData& d, const Changes& changes);
    // Ends the sweep at once (quitting, tests): whatever it finds is saved before this returns.
    void finishSweep();
    bool sweeping() const { return sweepDue_; }
    QFuture<bool> lastSave() const { return last_; }
    bool lastSaveOk() const { return lastOk_; }
    // Whether saving works, and why not: it follows the result of every finished save.
    const SaveHealth& health() const { return health_; }

    // What is stored under the document's key may not be replaced until `text` is stored under
    // `key` (the only copy of data that must not be lost): every save writes the copy first, and the
    // document only once the copy is stored. A save whose copy fails fails too, and the next save
    // tries the copy again. `withJournal`: the document's journal is moved to `key` with it.
    void keepFirst(QString key, QByteArray text, bool withJournal = false);
    // The same for the document's journal alone, which does not fit the document: it is kept under
    // `key` before any save may start a fresh journal.
    void keepJournalFirst(QString key);
    bool keepingFirst() const { return bool(hold_); }
    void dropKeepFirst() { hold_.reset(); }

    // Waits until every save asked for so far has been handed to the preferences (and, with a
    // journal, stored).
    void drain();

    bool journaling() const { return journaling_; }
    // After loading: the journal on disk follows the document just primed, has `entries` whole entries
    // in `bytes`, which end with `end` (journalEnd()); saves go on appending to it. `merged`: it was read
    // merged with a next journal that a compaction left, and is stored so before the first entry.
    void adoptJournal(const JournalTie& tie, std::uint64_t entries, qint64 bytes, qint64 documentBytes,
                      const StreamDigest& digest, bool merged = false);
    // The journal's size from which the document is compacted (0: the default, a share of it).
    void setJournalLimit(qint64 bytes) { journalLimit_ = bytes; }
    // How long without saves before the document is compacted.
    void setIdleCompaction(int ms) { idleTimer_.setInterval(ms); }
    qint64 journalBytes() const { return journal_.bytes; }
    // Whether a compaction is under way (or waits to be tried again), with the commits going on
    // into the next journal.
    bool compacting() const;
    // Tests: called on the formatting thread before a save's blocks are formatted (after its journal
    // entry is made).
    void setBeforeFormatting(std::function<void()> f) { beforeFormatting_ = std::move(f); }

    // For the benchmark: UI-thread time of the last save's two steps, the document's size, and how many
    // documents were written.
    struct Stats {
        qint64 snapshotMicros = 0;
        qint64 handOffMicros = 0;
        qsizetype bytes = 0;
        qint64 documents = 0;        // documents put together so far
        qint64 sweepSaves = 0;       // saves started by the sweep, for a change left unnamed
        qint64 entryBytes = 0;       // the last journal entry's
        qint64 compactions = 0;      // documents written whole while journaling
        qint64 compactionBytes = 0;  // the last one's, with its journal's header
    };
    Stats stats() const { return stats_; }

  signals:
    void healthChanged();

  private:
    struct Run;
    struct Compaction;
    struct Wait {
        QFuture<bool> written;
        std::function<void(bool)> done;
    };
    // Where the saver appends: the journal file, what its entries are sealed with, how many there are
    // and its length, and (the current journal's) the digest of its bytes, which a next journal names.
    struct JournalEnd {
        JournalFile file = JournalFile::Current;
        JournalTie tie;
        std::uint64_t entries = 0;
        qint64 bytes = 0;
        StreamDigest digest;
    };
    // A snapshot's parts, one a list and the settings last: shared, never changed once made, so that
    // the runs and the journal's base hold them without copies.
    using Parts = std::shared_ptr<const std::vector<PartWriter>>;
    static constexpr std::size_t kEveryList = std::size_t(-1);
    // How long after a save is stored the idle sweep begins.
    static constexpr int kSweepAfterSaveMs = 10;
    // Every list walked in full, or only the named records and the lists' ends, except `fullList`.
    Parts snapshot(const StoreData& d, const Changes* named = nullptr, std::size_t fullList = kEveryList);
    QFuture<bool> queue(Parts parts, bool whole);
    void startSweep(const StoreData& d);
    void sweepSlice();
    bool runSweep(const std::function<bool()>& timeUp);  // true while there is more to compare
    // Starts whatever may go next: a compaction's step on the journal, else the queued save.
    void pump();
    bool journalStepDue() const;
    bool wantsWhole(const Run& run) const;
    void startNext();
    static void makeEntry(Run& run);
    // An entry's blocks formatted on the formatting thread, unless a later entry's come first.
    void formatLater(Parts parts);
    // The parts' text made; the whole document handed out from them, or none when that failed.
    static Utf8Pieces formatDocument(Parts parts, qsizetype& bytes);
    // The run's stages on the UI thread, each once, in this order.
    void made(const std::shared_ptr<Run>& run);
    void hold(const std::shared_ptr<Run>& run);
    void write(const std::shared_ptr<Run>& run);
    void entryStored(const std::shared_ptr<Run>& run, bool ok);
    void release(const std::shared_ptr<Run>& run);
    // The whole document, then a new journal tied to it; `then` hears whether the document is stored.
    void writeWhole(const std::shared_ptr<Run>& run, std::function<void(bool)> then);
    // Begins a compaction where the journal has grown past its limit (`anyway`: at any length), or
    // tries a failed one again.
    void compact(bool anyway);
    void compactWhenIdle();
    void compactionStep();  // the compaction's next step, from its stage
    void compactionFormatted();
    void compactionFailed(Compaction& c, int resumeAt);
    qint64 journalLimit() const;
    // Calls `done` with the write's result, at once or when it ends (or when drain() waits for it).
    void whenWritten(const QFuture<bool>& written, std::function<void(bool)> done);
    void finishWait(quint64 id);
    void resolve(const std::vector<std::shared_ptr<QPromise<bool>>>& waiters, bool ok);
    // After a finished write of `bytes` under `key`: what health() tells from now on.
    void noteWrite(bool ok, const QString& key, qint64 bytes);
    // After a finished write of the whole document; `compaction`: one the commits did not wait for.
    void noteWhole(bool ok, bool compaction, qint64 bytes);
    void setHealth();

    Preferences& prefs_;
    QString key_;
    bool verify_;
    std::vector<std::unique_ptr<DocumentList>> lists_;
    QThreadPool pool_;       // the writer: tells the entries
    QThreadPool formatter_;  // formats the blocks' text
    std::shared_ptr<std::atomic<quint64>> formatsAsked_ = std::make_shared<std::atomic<quint64>>(0);
    QThreadPool helpers_;  // share the comparing of large lists with the UI thread
    std::shared_ptr<Run> running_, queued_;
    std::unique_ptr<Compaction> compaction_;
    struct Hold {
        QString key;
        QByteArray text;
        bool journal = false;
        bool journalAlone = false;  // no text: the journal is kept aside by itself
    };
    std::shared_ptr<Hold> hold_;
    std::map<quint64, Wait> waits_;  // writes still under way that something follows
    quint64 waitId_ = 0;
    std::vector<std::shared_ptr<QPromise<bool>>> open_;
    QFuture<bool> last_;
    bool lastOk_ = true;
    SaveHealth health_;
    // health_ is the last write's trouble, else the compactions': those fail without a commit
    // failing, and are told once they fail twice in a row.
    SaveHealth writeHealth_, compactHealth_;
    int compactionsFailed_ = 0;
    Stats stats_;
    // The idle sweep: which list it compares and where, over the data of the last named save.
    const StoreData* sweepData_ = nullptr;
    bool sweepDue_ = false;
    std::size_t sweepList_ = 0;
    SweepCursor sweepCursor_;
    QTimer sweepTimer_;
    // The journal: whether it is kept, whether the one on disk follows what was last written, and
    // the parts of that last document, which the next entry is told from.
    bool journaling_ = false;
    bool journalOk_ = false;
    bool appended_ = false;  // by this saver
    JournalEnd journal_;
    qint64 documentBytes_ = 0;
    qint64 journalLimit_ = 0;
    Parts lastParts_;
    AppSettings settingsSeen_;  // and their text, as the last snapshot took them
    std::shared_ptr<const QByteArray> settingsText_;
    QTimer idleTimer_;
    std::function<void()> beforeFormatting_;
};

}  // namespace zv
