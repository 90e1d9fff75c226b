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
    std::vector<PartWriter> parts;
    std::vector<std::shared_ptr<QPromise<bool>>> waiters;
    // Once formatted: the whole document, handed out from the parts' texts as the file is written,
    // so that it is never put together in one buffer.
    Utf8Pieces document;
    qsizetype bytes = 0;
    bool ok = false;
    bool handed = false;
    // Journaling: the whole document is written (a save that named nothing, or no journal fits), or
    // only the document from the last parts (compaction); else an entry told from `base`.
    bool whole = false;
    bool compactOnly = false;
    std::vector<PartWriter> base;
    std::vector<PartWriter>
        prior;          // the same, kept on the UI thread: where the journal ends if the entry fails
    qint64 after = -1;  // the journal's length before the entry
    JournalTie tie;
    std::uint64_t seq = 0;
    QByteArray entry;
    // The entry is appended as soon as it is told, while the blocks are still being formatted; the
    // run goes on (compaction, release) once both are through, whichever ends last.
    bool entryHanded = false;
    bool entryDone = false;
    bool entryOk = false;
    bool writing = false;  // write() reached: the appended entry's end may finish the run
    bool entryBroken = false;
    // Where no other write comes first, the writer thread hands the entry to the preferences itself,
    // and those who wait hear from the file writer as soon as it is synced: neither waits for the UI
    // thread. The UI thread hears of it after them, for the journal's count.
    bool appendAtOnce = false;
    QFuture<bool> appended;
    qint64 appendedBytes = 0;
};

DocumentSaver::DocumentSaver(Preferences& prefs, QString key, bool verify, QObject* parent)
    : QObject(parent), prefs_(prefs), key_(std::move(key)), verify_(verify), lists_(makeDocumentLists()) {
    pool_.setMaxThreadCount(1);  // one writer keeps the documents in order
    pool_.setExpiryTimeout(-1);  // and is there at once for the next commit, however long after
    sweepTimer_.setSingleShot(true);
    connect(&sweepTimer_, &QTimer::timeout, this, &DocumentSaver::sweepSlice);
    helpers_.setMaxThreadCount(3);
    last_ = readyFuture(true);
    journaling_ = prefs_.keepsJournals();
    idleTimer_.setSingleShot(true);
    // Rarely: a commit made while the whole document is written waits for it.
    idleTimer_.setInterval(5 * 60'000);
    connect(&idleTimer_, &QTimer::timeout, this, &DocumentSaver::compactWhenIdle);
}

DocumentSaver::~DocumentSaver() {
    blockSignals(true);  // whoever listens may be going too
    drain();
    // At a normal end the document takes in what this run journaled, so that the next start reads it
    // alone (a run that only read leaves the journal as it found it).
    if (journaling_ && journalOk_ && appended_ && entries_ > 0 && !lastParts_.empty()) {
        queued_ = std::make_shared<Run>();
        queued_->parts = lastParts_;
        queued_->compactOnly = true;
        drain();
    }
    // Writes still under way in the preferences report to watchers that go with this object.
    const auto left = open_;
    resolve(left, false);
}

std::vector<PartWriter> DocumentSaver::snapshot(const StoreData& d, const Changes* named,
                                                std::size_t fullList) {
    std::vector<PartWriter> parts;
    parts.reserve(lists_.size() + 1);
    for (std::size_t i = 0; i < lists_.size(); ++i) {
        auto& l = lists_[i];
        parts.push_back(named && i != fullList ? l->snapshotNamed(d, *named, verify_, &helpers_)
                                               : l->snapshot(d, verify_, &helpers_));
    }
    QByteArray settings = QByteArray("\"settings\":") + QByteArray::fromStdString(d.settings.toJson().dump());
    const qsizetype size = settings.size();
    auto text = std::make_shared<const QByteArray>(std::move(settings));
    parts.push_back({[size] { return size; }, [text](const auto& piece) { return piece(*text); },
                     [text](const PartWriter& base, std::string& out) {
                         if (*static_cast<const QByteArray*>(base.state.get()) == *text) return false;
                         out.append(text->constData(), std::size_t(text->size()));
                         return true;
                     },
                     text});
    return parts;
}

void DocumentSaver::prime(const StoreData& d) {
    lastParts_ = snapshot(d);
    pool_.start([] {});  // the writer's thread made now, not by the first commit
}

void DocumentSaver::adoptJournal(const JournalTie& tie, std::uint64_t entries, qint64 bytes,
                                 qint64 documentBytes) {
    if (!journaling_) return;
    tie_ = tie;
    entries_ = entries;
    journalBytes_ = bytes;
    documentBytes_ = documentBytes;
    journalOk_ = true;
    if (entries_ > 0) idleTimer_.start();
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

QFuture<bool> DocumentSaver::queue(std::vector<PartWriter> parts, bool whole) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    last_ = promise->future();
    open_.push_back(promise);
    if (!queued_) queued_ = std::make_shared<Run>();
    queued_->parts = std::move(parts);  // an older queued document is replaced by this later one
    queued_->whole = queued_->whole || whole;
    queued_->compactOnly = false;
    queued_->waiters.push_back(std::move(promise));
    if (journaling_) idleTimer_.start();
    if (!running_) startNext();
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

std::shared_ptr<DocumentSaver::Run> DocumentSaver::takeQueued() {
    running_ = std::move(queued_);
    queued_.reset();
    ++stats_.documents;
    std::shared_ptr<Run> run = running_;
    if (journaling_ && !run->compactOnly) {
        // An entry needs the journal on disk to end where the last parts do.
        if (!journalOk_ || lastParts_.size() != run->parts.size()) run->whole = true;
        if (!run->whole) {
            run->base = lastParts_;
            run->prior = lastParts_;
            run->after = journalBytes_;
            run->tie = tie_;
            run->seq = entries_ + 1;
        }
        lastParts_ = run->parts;
    }
    return run;
}

void DocumentSaver::startNext() {
    std::shared_ptr<Run> run = takeQueued();
    run->appendAtOnce = !run->base.empty() && !hold_ && !afterHold_ && !afterStep_;
    pool_.start([this, run] {
        makeEntry(*run);
        // The first save after a start finds every block unformatted, which takes seconds on a large
        // shop: the entry does not wait for that.
        if (run->appendAtOnce && !run->entry.isEmpty()) {
            run->appendedBytes = run->entry.size();
            run->appended = prefs_.appendJournal(key_, std::exchange(run->entry, {}), run->after);
            // A failure is told by the UI thread, once the save's health says why.
            run->appended.then(QtFuture::Launch::Sync, [waiters = run->waiters](bool ok) {
                if (!ok) return;
                for (const auto& p : waiters) {
                    p->addResult(ok);
                    p->finish();
                }
            });
            QMetaObject::invokeMethod(
                this, [this, run] { appendEntry(run, true); }, Qt::QueuedConnection);
        }
        if (beforeFormatting_) beforeFormatting_();
        formatDocument(*run);
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                handOff(run);
                if (!running_ && queued_) startNext();
            },
            Qt::QueuedConnection);
    });
}

void DocumentSaver::format(Run& run) {
    makeEntry(run);
    formatDocument(run);
}

void DocumentSaver::makeEntry(Run& run) {
    if (run.base.empty()) return;
    try {
        // Before the blocks are formatted: the records put are read from their copies.
        std::string text = "{";
        for (std::size_t i = 0; i < run.parts.size(); ++i) {
            const std::size_t at = text.size();
            if (at > 1) text += ',';
            if (!run.parts[i].changes(run.base[i], text)) text.resize(at);
        }
        text += '}';
        if (text.size() > 2) run.entry = journalEntry(run.tie, run.seq, text);
    } catch (...) {
        run.entry.clear();
        run.entryBroken = true;
    }
    run.base.clear();
}

void DocumentSaver::formatDocument(Run& run) {
    if (run.entryBroken) {
        run.document = nullptr;
        run.ok = false;
        return;
    }
    try {
        run.bytes = 2 + qsizetype(run.parts.size()) - 1;  // {,,}
        for (PartWriter& p : run.parts) run.bytes += p.format();
        auto parts = std::make_shared<const std::vector<PartWriter>>(std::move(run.parts));
        run.parts.clear();
        run.document = [parts](const std::function<bool(QByteArrayView)>& piece) {
            if (!piece("{")) return false;
            for (std::size_t i = 0; i < parts->size(); ++i)
                if ((i && !piece(",")) || !(*parts)[i].write(piece)) return false;
            return piece("}");
        };
        run.ok = true;
    } catch (...) {
        run.document = nullptr;
        run.ok = false;
    }
}

void DocumentSaver::keepFirst(QString key, QByteArray text, bool withJournal) {
    hold_ = std::make_shared<Hold>(Hold{std::move(key), std::move(text), withJournal});
}

void DocumentSaver::keepJournalFirst(QString key) {
    hold_ = std::make_shared<Hold>(Hold{std::move(key), {}, true, true});
}

void DocumentSaver::handOff(std::shared_ptr<Run> run) {
    if (run->handed) return;
    appendEntry(run, true);  // the writer's own append, if any, is heard of first
    run->handed = true;
    QElapsedTimer t;
    t.start();
    if (!run->ok && run->entryHanded) {
        // The entry is on its way and tells whether the commit is stored; only the document, which
        // the compaction would write, could not be made.
        run->writing = true;
        if (run->entryDone) finishEntry(run);
    } else if (!run->ok) {
        if (running_ == run) running_.reset();
        journalOk_ = false;
        resolve(run->waiters, false);
        writeHealth_ = {SaveTrouble::CannotWrite, run->bytes, -1};
        setHealth();
    } else if (hold_) {
        auto hold = hold_;
        holdCopy_ = hold->journalAlone ? readyFuture(true) : prefs_.setUtf8(hold->key, hold->text);
        // The document's journal goes with the copy, so that it is neither lost nor applied to what
        // the document becomes.
        if (hold->journalAlone)
            holdWrite_ = prefs_.keepJournalAside(key_, hold->key);
        else
            holdWrite_ = hold->journal && journaling_ ? prefs_.moveJournal(key_, hold->key) : holdCopy_;
        afterHold_ = [this, run, hold](bool kept) {
            if (kept && hold_ == hold) hold_.reset();
            if (!journaling_ && running_ == run) running_.reset();
            if (kept) {
                write(run);
            } else {
                run->document = nullptr;
                journalOk_ = false;
                resolve(run->waiters, false);
                noteWrite(false, hold->key, hold->text.size());
                release(run);
            }
        };
        whenWritten(holdWrite_, [this](bool) {
            finishHold();
            if (!running_ && queued_) startNext();
        });
    } else {
        if (!journaling_ && running_ == run) running_.reset();
        write(run);
    }
    stats_.handOffMicros = t.nsecsElapsed() / 1000;
}

void DocumentSaver::finishHold() {
    if (!afterHold_) return;
    const auto next = std::move(afterHold_);
    afterHold_ = nullptr;
    const auto stored = [](const QFuture<bool>& f) { return f.resultCount() > 0 && f.result(); };
    next(stored(holdCopy_) && stored(holdWrite_));
}

void DocumentSaver::write(const std::shared_ptr<Run>& run) {
    if (!journaling_) {
        stats_.bytes = run->bytes;
        QFuture<bool> written = prefs_.setUtf8Pieces(key_, std::move(run->document));
        run->document = nullptr;
        whenWritten(written, [this, waiters = run->waiters, bytes = run->bytes](bool ok) {
            resolve(waiters, ok);
            noteWrite(ok, key_, bytes);
        });
        return;
    }
    if (run->compactOnly) {
        writeWhole(run, false, [this, run](bool) { release(run); });
        return;
    }
    if (run->whole) {
        writeWhole(run, true, [this, run](bool ok) {
            resolve(run->waiters, ok);
            noteWrite(ok, key_, run->bytes);
            release(run);
        });
        return;
    }
    run->writing = true;
    // Nothing changed since the last document, which is stored.
    if (!run->entryHanded && run->entry.isEmpty()) {
        run->document = nullptr;
        resolve(run->waiters, true);
        release(run);
        return;
    }
    if (!run->entryHanded)
        appendEntry(run, false);
    else if (run->entryDone)
        finishEntry(run);
}

void DocumentSaver::appendEntry(const std::shared_ptr<Run>& run, bool early) {
    if (run->entryHanded) return;
    // Early: the writer thread's append, handed over already; else write() hands the entry over in
    // its turn.
    if (early && !run->appended.isValid()) return;
    if (!early && run->entry.isEmpty()) return;
    run->entryHanded = true;
    const bool atOnce = early;
    const qint64 size = atOnce ? run->appendedBytes : run->entry.size();
    stats_.entryBytes = size;
    const QFuture<bool> appended =
        atOnce ? run->appended : prefs_.appendJournal(key_, std::exchange(run->entry, {}), run->after);
    step(appended, [this, run, size](bool ok) {
        resolve(run->waiters, ok);  // those who waited for an entry appended at once heard of it already
        noteWrite(ok, key_, size);
        if (ok) {
            appended_ = true;
            ++entries_;
            journalBytes_ += size;
        } else if (troubleOfFailedWrite(size, prefs_.freeSpaceFor(key_)) == SaveTrouble::CannotWrite) {
            journalOk_ = false;  // the journal may be gone: the next save writes the whole document
        } else {
            // No room: the journal ends where it did, and the next entry, told from there, holds this
            // one's changes too. It needs far less room than the whole document would.
            lastParts_ = run->prior;
        }
        run->prior.clear();
        run->entryDone = true;
        run->entryOk = ok;
        if (run->writing) finishEntry(run);
    });
}

void DocumentSaver::finishEntry(const std::shared_ptr<Run>& run) {
    if (!run->entryOk || !run->ok || journalBytes_ < journalLimit()) {
        run->document = nullptr;
        release(run);
        return;
    }
    // The entry is stored; a failed compaction leaves the document and its journal as they were.
    writeWhole(run, false, [this, run](bool) { release(run); });
}

void DocumentSaver::writeWhole(const std::shared_ptr<Run>& run, bool fresh, std::function<void(bool)> then) {
    struct Written {
        StreamDigest digest;
        std::uint64_t bytes = 0;
    };
    auto w = std::make_shared<Written>();
    Utf8Pieces document = [pieces = std::move(run->document), w](const auto& piece) {
        *w = Written{};
        return pieces([&](QByteArrayView v) {
            w->digest.add(v);
            w->bytes += std::uint64_t(v.size());
            return piece(v);
        });
    };
    run->document = nullptr;
    stats_.bytes = run->bytes;
    step(prefs_.setUtf8Pieces(key_, std::move(document)),
         [this, w, fresh, then, bytes = run->bytes](bool ok) {
             noteWhole(ok, !fresh, bytes);
             if (!ok) {
                 // The old document and its journal are still on disk; only a save that had no entry
                 // leaves the journal behind the data.
                 if (fresh) journalOk_ = false;
                 then(false);
                 return;
             }
             const JournalTie tie{w->bytes, w->digest.value()};
             documentBytes_ = qint64(tie.bytes);
             ++stats_.compactions;
             stats_.compactionBytes = documentBytes_ + kJournalHeaderBytes;
             step(prefs_.replaceJournal(key_, journalHeader(tie)), [this, tie, then](bool started) {
                 // Not started: the old journal stays, tied to the old document, and is passed over.
                 journalOk_ = started;
                 if (started) {
                     tie_ = tie;
                     entries_ = 0;
                     journalBytes_ = kJournalHeaderBytes;
                 }
                 then(true);
             });
         });
}

void DocumentSaver::release(const std::shared_ptr<Run>& run) {
    if (running_ == run) running_.reset();
    if (!running_ && queued_) startNext();
}

void DocumentSaver::step(const QFuture<bool>& written, std::function<void(bool)> then) {
    stepWrite_ = written;
    afterStep_ = std::move(then);
    const quint64 id = ++stepId_;
    whenWritten(written, [this, id](bool) {
        if (id == stepId_) finishStep();
    });
}

void DocumentSaver::finishStep() {
    if (!afterStep_) return;
    const auto next = std::move(afterStep_);
    afterStep_ = nullptr;
    next(stepWrite_.resultCount() > 0 && stepWrite_.result());
}

void DocumentSaver::waitSteps() {
    for (;;) {
        if (afterHold_) {
            holdWrite_.waitForFinished();
            holdCopy_.waitForFinished();
            finishHold();
        } else if (afterStep_) {
            stepWrite_.waitForFinished();
            finishStep();
        } else {
            return;
        }
    }
}

void DocumentSaver::compactWhenIdle() {
    // Busy first: the entry being appended now is not counted yet, and must not be left out.
    if (running_ || queued_ || sweepDue_) {
        idleTimer_.start();
        return;
    }
    if (!journaling_ || !journalOk_ || entries_ == 0 || lastParts_.empty()) return;
    queued_ = std::make_shared<Run>();
    queued_->parts = lastParts_;
    queued_->compactOnly = true;
    startNext();
}

void DocumentSaver::whenWritten(const QFuture<bool>& written, std::function<void(bool)> done) {
    if (written.isFinished()) {
        done(written.resultCount() > 0 && written.result());
        return;
    }
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, done = std::move(done)] {
        const QFuture<bool> f = watcher->future();
        done(f.resultCount() > 0 && f.result());
        watcher->deleteLater();
    });
    watcher->setFuture(written);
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
        if (running_) handOff(running_);
        waitSteps();
        // A run handed off and done with (its writes were all waited for) is let go here, as its
        // queued call would.
        if (running_ && running_->handed && !afterStep_ && !afterHold_) running_.reset();
        if (running_) continue;  // started meanwhile, on the writer
        if (!queued_) return;
        std::shared_ptr<Run> run = takeQueued();
        format(*run);
        handOff(run);
    }
}

}  // namespace zv
