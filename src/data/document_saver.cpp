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
};

DocumentSaver::DocumentSaver(Preferences& prefs, QString key, bool verify, QObject* parent)
    : QObject(parent), prefs_(prefs), key_(std::move(key)), verify_(verify), lists_(makeDocumentLists()) {
    pool_.setMaxThreadCount(1);  // one writer keeps the documents in order
    sweepTimer_.setSingleShot(true);
    sweepTimer_.setInterval(0);
    connect(&sweepTimer_, &QTimer::timeout, this, &DocumentSaver::sweepSlice);
    helpers_.setMaxThreadCount(3);
    last_ = readyFuture(true);
}

DocumentSaver::~DocumentSaver() {
    blockSignals(true);  // whoever listens may be going too
    drain();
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
    parts.push_back({[size] { return size; },
                     [settings = std::move(settings)](const auto& piece) { return piece(settings); }});
    return parts;
}

void DocumentSaver::prime(const StoreData& d) {
    snapshot(d);
}

QFuture<bool> DocumentSaver::save(const StoreData& d) {
    QElapsedTimer t;
    t.start();
    sweepDue_ = false;  // every list is compared now
    auto f = queue(snapshot(d));
    stats_.snapshotMicros = t.nsecsElapsed() / 1000;
    return f;
}

QFuture<bool> DocumentSaver::save(const StoreData& d, const Changes& changes) {
    QElapsedTimer t;
    t.start();
    auto f = queue(snapshot(d, &changes));
    startSweep(d);
    stats_.snapshotMicros = t.nsecsElapsed() / 1000;
    return f;
}

QFuture<bool> DocumentSaver::queue(std::vector<PartWriter> parts) {
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    last_ = promise->future();
    open_.push_back(promise);
    if (!queued_) queued_ = std::make_shared<Run>();
    queued_->parts = std::move(parts);  // an older queued document is replaced by this later one
    queued_->waiters.push_back(std::move(promise));
    if (!running_) startNext();
    return last_;
}

// Any save may have left a change unnamed anywhere, so the sweep starts over after each.
void DocumentSaver::startSweep(const StoreData& d) {
    sweepData_ = &d;
    sweepDue_ = true;
    sweepList_ = 0;
    sweepCursor_ = {};
    if (!sweepTimer_.isActive()) sweepTimer_.start();
}

void DocumentSaver::sweepSlice() {
    if (!sweepDue_) return;
    // A few milliseconds at a time, so that input and painting go on between the slices.
    constexpr qint64 kSliceNs = 3'000'000;
    QElapsedTimer t;
    t.start();
    if (runSweep([&t] { return t.nsecsElapsed() > kSliceNs; })) sweepTimer_.start();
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
                queue(snapshot(*sweepData_, &kNone, sweepList_));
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

void DocumentSaver::startNext() {
    running_ = std::move(queued_);
    queued_.reset();
    ++stats_.documents;
    std::shared_ptr<Run> run = running_;
    pool_.start([this, run] {
        format(*run);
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

void DocumentSaver::keepFirst(QString key, QByteArray text) {
    hold_ = std::make_shared<Hold>(Hold{std::move(key), std::move(text)});
}

void DocumentSaver::handOff(std::shared_ptr<Run> run) {
    if (run->handed) return;
    run->handed = true;
    QElapsedTimer t;
    t.start();
    if (!run->ok) {
        if (running_ == run) running_.reset();
        resolve(run->waiters, false);
        setHealth({SaveTrouble::CannotWrite, run->bytes, -1});
    } else if (hold_) {
        auto hold = hold_;
        holdWrite_ = prefs_.setUtf8(hold->key, hold->text);
        afterHold_ = [this, run, hold](bool kept) {
            if (kept && hold_ == hold) hold_.reset();
            if (running_ == run) running_.reset();
            if (kept) {
                write(*run);
            } else {
                run->document = nullptr;
                resolve(run->waiters, false);
                noteWrite(false, hold->key, hold->text.size());
            }
        };
        whenWritten(holdWrite_, [this](bool) {
            finishHold();
            if (!running_ && queued_) startNext();
        });
    } else {
        if (running_ == run) running_.reset();
        write(*run);
    }
    stats_.handOffMicros = t.nsecsElapsed() / 1000;
}

void DocumentSaver::finishHold() {
    if (!afterHold_) return;
    const auto next = std::move(afterHold_);
    afterHold_ = nullptr;
    next(holdWrite_.resultCount() > 0 && holdWrite_.result());
}

void DocumentSaver::write(Run& run) {
    stats_.bytes = run.bytes;
    QFuture<bool> written = prefs_.setUtf8Pieces(key_, std::move(run.document));
    run.document = nullptr;
    whenWritten(written, [this, waiters = run.waiters, bytes = run.bytes](bool ok) {
        resolve(waiters, ok);
        noteWrite(ok, key_, bytes);
    });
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
    for (const auto& p : waiters) {
        if (p->future().isFinished()) continue;
        p->addResult(ok);
        p->finish();
        open_.erase(std::remove(open_.begin(), open_.end(), p), open_.end());
    }
}

void DocumentSaver::noteWrite(bool ok, const QString& key, qint64 bytes) {
    if (ok) {
        setHealth({});
        return;
    }
    const std::optional<qint64> free = prefs_.freeSpaceFor(key);
    setHealth({troubleOfFailedWrite(bytes, free), bytes, free.value_or(-1)});
}

void DocumentSaver::setHealth(SaveHealth health) {
    if (health == health_) return;
    health_ = health;
    emit healthChanged();
}

void DocumentSaver::drain() {
    pool_.waitForDone();
    const auto copyWritten = [this] {
        if (!afterHold_) return;
        holdWrite_.waitForFinished();
        finishHold();
    };
    if (running_) handOff(running_);
    copyWritten();
    while (queued_) {
        running_ = std::move(queued_);
        queued_.reset();
        ++stats_.documents;
        format(*running_);
        handOff(running_);
        copyWritten();
    }
}

}  // namespace zv
