#include "data/document_saver.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <algorithm>

#include "platform/futures.h"

namespace zv {

SaveTrouble troubleOfFailedWrite(qint64 bytes, std::optional<qint64> freeBytes) {
    // Blocks are taken whole, and the file system keeps some for itself.
    constexpr qint64 kSlack = 64 * 1024;
    if (!freeBytes) return SaveTrouble::CannotWrite;
    if (*freeBytes >= bytes + kSlack) return SaveTrouble::CannotWrite;  // room enough: something else
    if (*freeBytes < kSlack) return SaveTrouble::DiskFull;
    return SaveTrouble::NoRoomForBothCopies;
}

struct DocumentSaver::Run {
    // What a save writes: an entry of the journal, or the whole document (a save that named nothing,
    // no journal that fits, or preferences without journals).
    enum class Kind { Entry, Whole };
    // Queued → Making (the writer thread tells the entry and appends it where nothing comes first;
    // the formatting thread formats a whole document) → Holding (only while a copy that must be kept
    // first is stored) → Storing (the entry synced, or the whole document written) → Done. An entry's
    // blocks are formatted after it, beside the later commits, which never wait for that.
    enum class Stage { Queued, Making, Holding, Storing, Done };
    Kind kind = Kind::Entry;
    Stage stage = Stage::Queued;
    bool whole = false;  // asked for: a save that named nothing
    Parts parts;
    std::vector<std::shared_ptr<QPromise<bool>>> waiters;
    // Once formatted: the whole document, handed out from the parts' texts as the file is written,
    // so that it is never put together in one buffer; none when it could not be made.
    Utf8Pieces document;
    qsizetype bytes = 0;
    // An entry: told from `base` (the parts of the last document), appended after `after` bytes of
    // the journal at `at` as its number `seq`. `prior` is kept on the UI thread: where the journal
    // ends if the entry fails for want of room.
    Parts base, prior;
    JournalEnd at;
    qint64 after = -1;
    std::uint64_t seq = 0;
    QByteArray entry;
    bool entryFailed = false;  // the entry could not be told
    bool appendAtOnce = false;
    QFuture<bool> appended;
};

// A compaction writes the document as the current journal's end leaves it, while the commits go on
// into the next journal. Its steps on the journal (To…) wait until no entry is on its way; the others
// run beside the commits.
struct DocumentSaver::Compaction {
    enum Stage {
        ToOpen,      // the next journal's header, naming where the current one ends
        Formatting,  // the document's blocks, on the formatting thread
        Writing,     // the document staged beside the old one
        ToTie,       // a record naming the staged document, among the next journal's entries
        Placing,     // the staged document takes the old one's place
        ToPromote,   // the next journal merged into the current one's place
        Failed,      // tried again from `resumeAt` at the next commit past the limit
        Busy,        // a step on the journal under way
    };
    Stage stage = ToOpen;
    int resumeAt = ToOpen;
    Parts parts;
    Utf8Pieces document;  // as written, with its length and digest taken on the way
    qsizetype bytes = 0;
    struct Written {
        StreamDigest digest;
        std::uint64_t bytes = 0;
    };
    std::shared_ptr<Written> written = std::make_shared<Written>();
    JournalTie follows;   // what the next journal names
    JournalTie placed;    // the staged document's
    bool counted = true;  // a compaction of this run's, not the merge a start left to do
};

DocumentSaver::DocumentSaver(Preferences& prefs, QString key, bool verify, QObject* parent)
    : QObject(parent), prefs_(prefs), key_(std::move(key)), verify_(verify), lists_(makeDocumentLists()) {
    pool_.setMaxThreadCount(1);  // one writer keeps the documents in order
    pool_.setExpiryTimeout(-1);  // and is there at once for the next commit, however long after
    formatter_.setMaxThreadCount(1);
    formatter_.setExpiryTimeout(-1);
    sweepTimer_.setSingleShot(true);
    connect(&sweepTimer_, &QTimer::timeout, this, &DocumentSaver::sweepSlice);
    helpers_.setMaxThreadCount(3);
    last_ = readyFuture(true);
    journaling_ = prefs_.keepsJournals();
    idleTimer_.setSingleShot(true);
    idleTimer_.setInterval(5 * 60'000);
    connect(&idleTimer_, &QTimer::timeout, this, &DocumentSaver::compactWhenIdle);
}

DocumentSaver::~DocumentSaver() {
    blockSignals(true);  // whoever listens may be going too
    drain();
    // At a normal end the document takes in what this run journaled, so that the next start reads it
    // alone (a run that only read leaves the journal as it found it).
    if (journaling_ && journalOk_ && appended_ && journal_.entries > 0 && lastParts_) {
        compact(true);
        drain();
    }
    // Writes still under way in the preferences report to watchers that go with this object.
    const auto left = open_;
    resolve(left, false);
}

DocumentSaver::Parts DocumentSaver::snapshot(const StoreData& d, const Changes* named, std::size_t fullList) {
    std::vector<PartWriter> parts;
    parts.reserve(lists_.size() + 1);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        auto& l = lists_[i];
        parts.push_back(named && i != fullList ? l->snapshotNamed(d, *named, verify_, &helpers_)
                                               : l->snapshot(d, verify_, &helpers_));
    }
    // The settings change seldom: their text is made again only when they did.
    if (!settingsText_ || !(d.settings == settingsSeen_)) {
        settingsSeen_ = d.settings;
        settingsText_ = std::make_shared<const QByteArray>(
            QByteArray("\"settings\":") + QByteArray::fromStdString(d.settings.toJson().dump()));
    }
    auto text = settingsText_;
    const qsizetype size = text->size();
    parts.push_back({[size] { return size; }, [text](const auto& piece) { return piece(*text); },
                     [text](const PartWriter& base, std::string& out) {
                         if (*static_cast<const QByteArray*>(base.state.get()) == *text) return false;
                         out.append(text->constData(), std::size_t(text->size()));
                         return true;
                     },
                     text});
    return std::make_shared<const std::vector<PartWriter>>(std::move(parts));
}

void DocumentSaver::prime(const StoreData& d) {
    lastParts_ = snapshot(d);
    pool_.start([] {});  // the threads made now, not by the first commit
    formatter_.start([] {});
}

void DocumentSaver::adoptJournal(const JournalTie& tie, std::uint64_t entries, qint64 bytes,
                                 qint64 documentBytes, const StreamDigest& digest, bool merged) {
    if (!journaling_) return;
    journal_ = JournalEnd{JournalFile::Current, tie, entries, bytes, digest};
    documentBytes_ = documentBytes;
    journalOk_ = true;
    if (merged) {
        // The merge is stored as the start read it before the first entry goes after it; a start that
        // only reads leaves the files as it found them.
        compaction_ = std::make_unique<Compaction>();
        compaction_->stage = Compaction::ToPromote;
        compaction_->placed = tie;
        compaction_->counted = false;
    }
    if (entries > 0) idleTimer_.start();
}

bool DocumentSaver::compacting() const {
    return compaction_ && compaction_->counted;
}

qint64 DocumentSaver::journalLimit() const {
    if (journalLimit_ > 0) return journalLimit_;
    // Replaying an eighth of the document costs a load far less than reading the document does.
    return std::max<qint64>(4 << 20, documentBytes_ / 8);
}

QFuture<bool> DocumentSaver::save(const StoreData& d) {
    QElapsedTimer t;
    t.start();
    sweepDue_ = false;  // every list is compared now
    auto f = queue(snapshot(d), true);
    stats_.snapshotMicros = t.nsecsElapsed() / 1000;
    return f;
}

QFuture<bool> DocumentSaver::save(const StoreData& d, const Changes& changes) {
    QElapsedTimer t;
    t.start();
    auto f = queue(snapshot(d, &changes), false);
    startSweep(d);
    stats_.snapshotMicros = t.nsecsElapsed() / 1000;
    return f;
}

QFuture<bool> DocumentSaver::queue(Parts parts, bool whole) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    last_ = promise->future();
    open_.push_back(promise);
    if (!queued_) queued_ = std::make_shared<Run>();
    queued_->parts = std::move(parts);  // an older queued document is replaced by this later one
    queued_->whole = queued_->whole || whole;
    queued_->waiters.push_back(std::move(promise));
    if (journaling_) idleTimer_.start();
    pump();
    return last_;
}

// Any save may have left a change unnamed anywhere, so the sweep starts over after each.
void DocumentSaver::startSweep(const StoreData& d) {
    sweepData_ = &d;
    sweepDue_ = true;
    sweepList_ = 0;
    sweepCursor_ = {};
    // Not yet: the commit's own events come first (its entry handed to the disk and heard of there,
    // the screens painted again), and a slice would hold each of them up. It starts once the save
    // is through (resolve()).
    sweepTimer_.stop();
}

void DocumentSaver::sweepSlice() {
    if (!sweepDue_) return;
    // A few milliseconds at a time, so that input and painting go on between the slices.
    constexpr qint64 kSliceNs = 3'000'000;
    QElapsedTimer t;
    t.start();
    if (runSweep([&t] { return t.nsecsElapsed() > kSliceNs; })) sweepTimer_.start(0);
}

bool DocumentSaver::runSweep(const std::function<bool()>& timeUp) {
    static const Changes kNone;
    while (sweepDue_ && sweepList_ < lists_.size()) {
        switch (lists_[sweepList_]->sweep(*sweepData_, sweepCursor_, timeUp)) {
            case Sweep::More:
                return true;
            case Sweep::Clean:
                ++sweepList_;
                sweepCursor_ = {};
                break;
            case Sweep::Changed:
                ++stats_.sweepSaves;
                queue(snapshot(*sweepData_, &kNone, sweepList_), false);
                sweepList_ = 0;  // the lists already passed may have changed meanwhile
                sweepCursor_ = {};
                break;
        }
    }
    sweepDue_ = false;
    return false;
}

void DocumentSaver::finishSweep() {
    sweepTimer_.stop();
    if (sweepDue_) runSweep([] { return false; });
}

bool DocumentSaver::wantsWhole(const Run& run) const {
    return !journaling_ || run.whole || !journalOk_ || !lastParts_ || lastParts_->size() != run.parts->size();
}

bool DocumentSaver::journalStepDue() const {
    if (!compaction_) return false;
    const auto stage = compaction_->stage;
    // A start's merge is stored only before a save: a run that only reads leaves the files as it found them.
    if (stage == Compaction::ToPromote && !compaction_->counted) return bool(queued_);
    return stage == Compaction::ToOpen || stage == Compaction::ToTie || stage == Compaction::ToPromote;
}

void DocumentSaver::pump() {
    if (running_) return;
    if (compaction_ && compaction_->stage == Compaction::Busy) return;
    if (journalStepDue()) return compactionStep();
    if (!queued_) return;
    if (journaling_ && wantsWhole(*queued_) && compaction_) {
        // No other whole write while a compaction's is under way; one that failed gives way to it,
        // which writes everything and a fresh journal.
        if (compaction_->stage != Compaction::Failed) return;
        compaction_.reset();
    }
    startNext();
}

void DocumentSaver::startNext() {
    running_ = std::move(queued_);
    queued_.reset();
    ++stats_.documents;
    std::shared_ptr<Run> run = running_;
    run->kind = wantsWhole(*run) ? Run::Kind::Whole : Run::Kind::Entry;
    if (journaling_) {
        if (run->kind == Run::Kind::Entry) {
            run->base = lastParts_;
            run->prior = lastParts_;
            run->at = journal_;
            run->after = journal_.bytes;
            run->seq = journal_.entries + 1;
        }
        lastParts_ = run->parts;
    }
    // Where no copy is kept first, the writer thread hands the entry to the preferences itself, and
    // those who wait hear from the file writer as soon as it is synced: neither waits for the UI
    // thread, which hears of it after them, for the journal's count.
    run->appendAtOnce = run->kind == Run::Kind::Entry && !hold_;
    run->stage = Run::Stage::Making;
    pool_.start([this, run] {
        makeEntry(*run);
        if (run->appendAtOnce && !run->entry.isEmpty()) {
            run->appended = prefs_.appendJournal(key_, run->entry, run->after, run->at.file);
            // A failure is told by the UI thread, once the save's health says why.
            run->appended.then(QtFuture::Launch::Sync, [waiters = run->waiters](bool ok) {
                if (!ok) return;
                for (const auto& p : waiters) {
                    p->addResult(ok);
                    p->finish();
                }
            });
        }
        if (run->kind == Run::Kind::Entry) {
            // The entry is all the commit waits for; its blocks are formatted next on the formatting
            // thread (the first save after a start finds every block unformatted, which takes seconds
            // on a large shop), so that a compaction finds their text ready.
            formatLater(std::move(run->parts));
            QMetaObject::invokeMethod(
                this, [this, run] { made(run); }, Qt::QueuedConnection);
            return;
        }
        formatter_.start([this, run] {
            if (beforeFormatting_) beforeFormatting_();
            run->document = formatDocument(std::move(run->parts), run->bytes);
            run->parts.reset();
            QMetaObject::invokeMethod(
                this, [this, run] { made(run); }, Qt::QueuedConnection);
        });
    });
}

void DocumentSaver::formatLater(Parts parts) {
    // Only the latest is formatted when several wait: it holds every block still to be written (what
    // the ones before it held alone is no longer in the lists).
    const quint64 mine = ++*formatsAsked_;
    formatter_.start([this, mine, asked = formatsAsked_, parts = std::move(parts)]() mutable {
        if (asked->load() == mine) {
            if (beforeFormatting_) beforeFormatting_();
            qsizetype bytes = 0;
            formatDocument(std::move(parts), bytes);
        }
        parts.reset();  // a large snapshot is let go of on this thread, unless still held
    });
}

void DocumentSaver::makeEntry(Run& run) {
    if (!run.base || run.base->empty()) return;
    try {
        // Before the blocks are formatted: the records put are read from their copies.
        std::string text = "{";
        const std::vector<PartWriter>& parts = *run.parts;
        const std::vector<PartWriter>& base = *run.base;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::size_t at = text.size();
            if (at > 1) text += ',';
            if (!parts[i].changes(base[i], text)) text.resize(at);
        }
        text += '}';
        if (text.size() > 2) run.entry = journalEntry(run.at.tie, run.seq, text);
    } catch (...) {
        run.entry.clear();
        run.entryFailed = true;
    }
    run.base.reset();
}

Utf8Pieces DocumentSaver::formatDocument(Parts parts, qsizetype& bytes) {
    try {
        bytes = 2 + qsizetype(parts->size()) - 1;  // {,,}
        for (const PartWriter& p : *parts) bytes += p.format();
        return [parts](const std::function<bool(QByteArrayView)>& piece) {
            if (!piece("{")) return false;
            for (std::size_t i = 0; i < parts->size(); ++i)
                if ((i && !piece(",")) || !(*parts)[i].write(piece)) return false;
            return piece("}");
        };
    } catch (...) {
        return nullptr;
    }
}

void DocumentSaver::keepFirst(QString key, QByteArray text, bool withJournal) {
    hold_ = std::make_shared<Hold>(Hold{std::move(key), std::move(text), withJournal});
}

void DocumentSaver::keepJournalFirst(QString key) {
    hold_ = std::make_shared<Hold>(Hold{std::move(key), {}, true, true});
}

void DocumentSaver::made(const std::shared_ptr<Run>& run) {
    if (run->stage != Run::Stage::Making) return;  // drain() took it first
    QElapsedTimer t;
    t.start();
    if (run->kind == Run::Kind::Whole && !run->document) {
        run->stage = Run::Stage::Done;
        journalOk_ = false;
        resolve(run->waiters, false);
        writeHealth_ = {SaveTrouble::CannotWrite, run->bytes, -1};
        setHealth();
        release(run);
    } else if (run->entryFailed) {
        run->stage = Run::Stage::Done;
        journalOk_ = false;  // the next save writes the whole document
        resolve(run->waiters, false);
        writeHealth_ = {SaveTrouble::CannotWrite, run->bytes, -1};
        setHealth();
        release(run);
    } else if (hold_) {
        hold(run);
    } else {
        write(run);
    }
    stats_.handOffMicros = t.nsecsElapsed() / 1000;
}

void DocumentSaver::hold(const std::shared_ptr<Run>& run) {
    run->stage = Run::Stage::Holding;
    auto kept = hold_;
    const QFuture<bool> copy = kept->journalAlone ? readyFuture(true) : prefs_.setUtf8(kept->key, kept->text);
    // The document's journal goes with the copy, so that it is neither lost nor applied to what the
    // document becomes.
    const QFuture<bool> journal = kept->journalAlone             ? prefs_.keepJournalAside(key_, kept->key)
                                  : kept->journal && journaling_ ? prefs_.moveJournal(key_, kept->key)
                                                                 : copy;
    whenWritten(journal, [this, run, kept, copy](bool moved) {
        whenWritten(copy, [this, run, kept, moved](bool copied) {
            if (!moved || !copied) {
                run->stage = Run::Stage::Done;
                run->document = nullptr;
                journalOk_ = false;
                resolve(run->waiters, false);
                noteWrite(false, kept->key, kept->text.size());
                release(run);
                return;
            }
            if (hold_ == kept) hold_.reset();
            write(run);
        });
    });
}

void DocumentSaver::write(const std::shared_ptr<Run>& run) {
    run->stage = Run::Stage::Storing;
    if (!journaling_) {
        stats_.bytes = run->bytes;
        QFuture<bool> written = prefs_.setUtf8Pieces(key_, std::move(run->document));
        run->document = nullptr;
        // Without a journal the next document may be formatted while this one is written.
        run->stage = Run::Stage::Done;
        whenWritten(written, [this, waiters = run->waiters, bytes = run->bytes](bool ok) {
            resolve(waiters, ok);
            noteWrite(ok, key_, bytes);
        });
        release(run);
        return;
    }
    if (run->kind == Run::Kind::Whole) {
        writeWhole(run, [this, run](bool ok) {
            resolve(run->waiters, ok);
            noteWrite(ok, key_, run->bytes);
            run->stage = Run::Stage::Done;
            release(run);
        });
        return;
    }
    run->document = nullptr;  // a compaction formats its own
    if (!run->appended.isValid()) {
        // Nothing changed since the last document, which is stored.
        if (run->entry.isEmpty()) {
            run->stage = Run::Stage::Done;
            resolve(run->waiters, true);
            release(run);
            return;
        }
        run->appended = prefs_.appendJournal(key_, run->entry, run->after, run->at.file);
    }
    whenWritten(run->appended, [this, run](bool ok) { entryStored(run, ok); });
}

void DocumentSaver::entryStored(const std::shared_ptr<Run>& run, bool ok) {
    const qint64 size = run->entry.size();
    stats_.entryBytes = size;
    resolve(run->waiters, ok);  // those who waited for an entry appended at once heard of it already
    noteWrite(ok, key_, size);
    if (ok) {
        appended_ = true;
        ++journal_.entries;
        journal_.bytes += size;
        if (journal_.file == JournalFile::Current) journal_.digest.add(run->entry);
    } else if (troubleOfFailedWrite(size, prefs_.freeSpaceFor(key_)) == SaveTrouble::CannotWrite) {
        journalOk_ = false;  // the journal may be gone: the next save writes the whole document
    } else {
        // No room: the journal ends where it did, and the next entry, told from there, holds this
        // one's changes too. It needs far less room than the whole document would.
        lastParts_ = run->prior;
    }
    run->prior.reset();
    run->entry.clear();
    run->stage = Run::Stage::Done;
    release(run);
}

void DocumentSaver::writeWhole(const std::shared_ptr<Run>& run, std::function<void(bool)> then) {
    auto w = std::make_shared<Compaction::Written>();
    Utf8Pieces document = [pieces = std::move(run->document), w](const auto& piece) {
        *w = Compaction::Written{};
        return pieces([&](QByteArrayView v) {
            w->digest.add(v);
            w->bytes += std::uint64_t(v.size());
            return piece(v);
        });
    };
    run->document = nullptr;
    stats_.bytes = run->bytes;
    whenWritten(prefs_.setUtf8Pieces(key_, std::move(document)),
                [this, w, then, bytes = run->bytes](bool ok) {
                    noteWhole(ok, false, bytes);
                    if (!ok) {
                        // The old document and its journals are still on disk, but the journal is behind the
                        // data.
                        journalOk_ = false;
                        then(false);
                        return;
                    }
                    const JournalTie tie{w->bytes, w->digest.value()};
                    documentBytes_ = qint64(tie.bytes);
                    ++stats_.compactions;
                    stats_.compactionBytes = documentBytes_ + kJournalHeaderBytes;
                    const QByteArray header = journalHeader(tie);
                    whenWritten(prefs_.replaceJournal(key_, header), [this, tie, header, then](bool started) {
                        // Not started: the old journal stays, tied to the old document, and is passed over.
                        journalOk_ = started;
                        if (started) {
                            StreamDigest digest;
                            digest.add(header);
                            journal_ = JournalEnd{JournalFile::Current, tie, 0, kJournalHeaderBytes, digest};
                        }
                        then(true);
                    });
                });
}

void DocumentSaver::release(const std::shared_ptr<Run>& run) {
    if (running_ == run) running_.reset();
    if (journaling_ && run->kind == Run::Kind::Entry) compact(false);
    pump();
}

void DocumentSaver::compact(bool anyway) {
    if (!journaling_ || !journalOk_ || running_ || hold_) return;
    if (compaction_) {
        if (compaction_->stage != Compaction::Failed) return;
        if (!anyway && journal_.bytes < journalLimit()) return;
        compaction_->stage = Compaction::Stage(compaction_->resumeAt);
        if (compaction_->stage == Compaction::ToPromote) return pump();
        return compactionStep();  // beside the commits
    }
    if (journal_.file != JournalFile::Current || journal_.entries == 0 || !lastParts_) return;
    if (!anyway && journal_.bytes < journalLimit()) return;
    compaction_ = std::make_unique<Compaction>();
    compaction_->parts = lastParts_;
    compaction_->follows = JournalTie{std::uint64_t(journal_.bytes), journal_.digest.value()};
    pump();
}

void DocumentSaver::compactWhenIdle() {
    // Busy first: the entry being appended now is not counted yet, and must not be left out.
    if (running_ || queued_ || sweepDue_ || (compaction_ && compaction_->stage != Compaction::Failed)) {
        idleTimer_.start();
        return;
    }
    compact(true);
}

void DocumentSaver::compactionFailed(Compaction& c, int resumeAt) {
    noteWhole(false, c.counted, c.bytes ? c.bytes : documentBytes_);
    c.stage = Compaction::Failed;
    c.resumeAt = resumeAt;
    pump();
}

void DocumentSaver::compactionStep() {
    Compaction& c = *compaction_;
    switch (c.stage) {
        case Compaction::ToOpen: {
            c.stage = Compaction::Busy;
            whenWritten(prefs_.replaceJournal(key_, nextJournalHeader(c.follows), JournalFile::Next),
                        [this](bool ok) {
                            Compaction& c = *compaction_;
                            if (!ok) {
                                // Nothing changed on disk: the next try starts from the journal's end then.
                                noteWhole(false, true, documentBytes_);
                                compaction_.reset();
                                pump();
                                return;
                            }
                            StreamDigest none;
                            journal_ = JournalEnd{JournalFile::Next, c.follows, 0, kJournalHeaderBytes, none};
                            c.stage = Compaction::Formatting;
                            formatter_.start([this, parts = c.parts, &c]() mutable {
                                c.document = formatDocument(std::move(parts), c.bytes);
                                QMetaObject::invokeMethod(
                                    this, [this] { compactionFormatted(); }, Qt::QueuedConnection);
                            });
                            pump();
                        });
            return;
        }
        case Compaction::Formatting:
        case Compaction::Writing: {
            if (!c.document) return compactionFailed(c, Compaction::Formatting);
            c.stage = Compaction::Writing;
            stats_.bytes = c.bytes;
            auto w = c.written;
            Utf8Pieces document = [pieces = c.document, w](const auto& piece) {
                *w = Compaction::Written{};
                return pieces([&](QByteArrayView v) {
                    w->digest.add(v);
                    w->bytes += std::uint64_t(v.size());
                    return piece(v);
                });
            };
            whenWritten(prefs_.stageUtf8Pieces(key_, std::move(document)), [this](bool ok) {
                Compaction& c = *compaction_;
                if (!ok) return compactionFailed(c, Compaction::Writing);
                c.placed = JournalTie{c.written->bytes, c.written->digest.value()};
                c.stage = Compaction::ToTie;
                pump();
            });
            return;
        }
        case Compaction::ToTie: {
            c.stage = Compaction::Busy;
            const QByteArray record = journalDocumentRecord(journal_.tie, journal_.entries + 1, c.placed);
            whenWritten(prefs_.appendJournal(key_, record, journal_.bytes, JournalFile::Next),
                        [this, size = record.size()](bool ok) {
                            Compaction& c = *compaction_;
                            if (!ok) return compactionFailed(c, Compaction::Writing);
                            ++journal_.entries;
                            journal_.bytes += size;
                            c.stage = Compaction::Placing;
                            whenWritten(prefs_.placeStaged(key_), [this](bool placed) {
                                Compaction& c = *compaction_;
                                if (!placed) return compactionFailed(c, Compaction::Writing);
                                noteWhole(true, true, c.bytes);
                                documentBytes_ = qint64(c.placed.bytes);
                                ++stats_.compactions;
                                stats_.compactionBytes = documentBytes_ + kJournalHeaderBytes;
                                c.stage = Compaction::ToPromote;
                                pump();
                            });
                            pump();
                        });
            return;
        }
        case Compaction::ToPromote: {
            c.stage = Compaction::Busy;
            auto merged = std::make_shared<MergedJournal>();
            const JournalTie document = c.placed;
            whenWritten(
                prefs_.promoteJournal(
                    key_,
                    [document, merged](const std::optional<QByteArray>& current, const QByteArray& next) {
                        std::optional<MergedJournal> m = mergeJournals(document, current, next);
                        if (!m) return std::optional<QByteArray>();
                        *merged = *m;
                        return std::optional<QByteArray>(m->bytes);
                    }),
                [this, merged, document](bool ok) {
                    Compaction& c = *compaction_;
                    if (!ok) {
                        if (!c.counted) {
                            // A start's merge that cannot be stored: the next save writes the
                            // whole document and a fresh journal.
                            journalOk_ = false;
                            compaction_.reset();
                            pump();
                            return;
                        }
                        return compactionFailed(c, Compaction::ToPromote);
                    }
                    // No next journal was there (a start's merge that found none): the journal
                    // stays as it is.
                    if (!merged->bytes.isEmpty()) {
                        StreamDigest digest;
                        digest.add(merged->bytes);
                        journal_ = JournalEnd{JournalFile::Current, document, merged->entries,
                                              merged->bytes.size(), digest};
                    }
                    compaction_.reset();
                    pump();
                });
            return;
        }
        case Compaction::Placing:
        case Compaction::Failed:
        case Compaction::Busy:
            return;
    }
}

void DocumentSaver::compactionFormatted() {
    if (!compaction_ || compaction_->stage != Compaction::Formatting) return;  // drain() took it first
    compactionStep();
}

void DocumentSaver::whenWritten(const QFuture<bool>& written, std::function<void(bool)> done) {
    if (written.isFinished()) {
        done(written.resultCount() > 0 && written.result());
        return;
    }
    const quint64 id = ++waitId_;
    waits_.emplace(id, Wait{written, std::move(done)});
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        watcher->deleteLater();
        finishWait(id);
    });
    watcher->setFuture(written);
}

void DocumentSaver::finishWait(quint64 id) {
    const auto it = waits_.find(id);
    if (it == waits_.end()) return;  // drain() took it first
    Wait w = std::move(it->second);
    waits_.erase(it);
    w.done(w.written.resultCount() > 0 && w.written.result());
}

void DocumentSaver::resolve(const std::vector<std::shared_ptr<QPromise<bool>>>& waiters, bool ok) {
    if (waiters.empty()) return;
    lastOk_ = ok;
    // Those who waited hear of it before the sweep takes the UI thread.
    if (sweepDue_) sweepTimer_.start(kSweepAfterSaveMs);
    for (const auto& p : waiters) {
        // Also those the file writer told already.
        open_.erase(std::remove(open_.begin(), open_.end(), p), open_.end());
        if (p->future().isFinished()) continue;
        p->addResult(ok);
        p->finish();
    }
}

void DocumentSaver::noteWrite(bool ok, const QString& key, qint64 bytes) {
    if (ok) {
        writeHealth_ = {};
    } else {
        const std::optional<qint64> free = prefs_.freeSpaceFor(key);
        writeHealth_ = {troubleOfFailedWrite(bytes, free), bytes, free.value_or(-1)};
    }
    setHealth();
}

void DocumentSaver::noteWhole(bool ok, bool compaction, qint64 bytes) {
    if (ok) {
        compactionsFailed_ = 0;
        compactHealth_ = {};
    } else if (compaction && ++compactionsFailed_ >= 2) {
        // Once may be a passing fault; the next compaction is tried as before.
        const std::optional<qint64> free = prefs_.freeSpaceFor(key_);
        compactHealth_ = {troubleOfFailedWrite(bytes, free), bytes, free.value_or(-1)};
    }
    setHealth();
}

void DocumentSaver::setHealth() {
    const SaveHealth health = writeHealth_.ok() ? compactHealth_ : writeHealth_;
    if (health == health_) return;
    health_ = health;
    emit healthChanged();
}

void DocumentSaver::drain() {
    for (;;) {
        pool_.waitForDone();
        formatter_.waitForDone();
        // What the writer thread told the UI thread is taken here, ahead of its queued call.
        if (running_ && running_->stage == Run::Stage::Making) {
            const std::shared_ptr<Run> run = running_;  // release() lets go of running_
            made(run);
            continue;
        }
        if (compaction_ && compaction_->stage == Compaction::Formatting) {
            compactionFormatted();
            continue;
        }
        if (!waits_.empty()) {
            const auto it = waits_.begin();
            it->second.written.waitForFinished();
            finishWait(it->first);
            continue;
        }
        if (running_) continue;  // started meanwhile, on the writer
        if (!journalStepDue() && !queued_) return;
        const auto before = std::make_pair(running_, compaction_ ? int(compaction_->stage) : -1);
        pump();
        if (std::make_pair(running_, compaction_ ? int(compaction_->stage) : -1) == before && waits_.empty())
            return;  // nothing can go on (a whole save behind a compaction that waits)
    }
}

}  // namespace zv
