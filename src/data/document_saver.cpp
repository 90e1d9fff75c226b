#include "data/document_saver.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <algorithm>

#include "platform/futures.h"

namespace zv {

struct DocumentSaver::Run {
    std::vector<PartWriter> parts;
    std::vector<std::shared_ptr<QPromise<bool>>> waiters;
    qsizetype sizeHint = 0;
    QByteArray text;  // UTF-8
    bool ok = false;
    bool handed = false;
};

DocumentSaver::DocumentSaver(Preferences& prefs, QString key, bool verify, QObject* parent)
    : QObject(parent), prefs_(prefs), key_(std::move(key)), verify_(verify), lists_(makeDocumentLists()) {
    pool_.setMaxThreadCount(1);  // one writer keeps the documents in order
    helpers_.setMaxThreadCount(3);
    last_ = readyFuture(true);
}

DocumentSaver::~DocumentSaver() {
    drain();
    // Writes still under way in the preferences report to watchers that go with this object.
    const auto left = open_;
    resolve(left, false);
}

std::vector<PartWriter> DocumentSaver::snapshot(const StoreData& d) {
    std::vector<PartWriter> parts;
    parts.reserve(lists_.size() + 1);
    for (auto& l : lists_) parts.push_back(l->snapshot(d, verify_, &helpers_));
    QByteArray settings = QByteArray("\"settings\":") + QByteArray::fromStdString(d.settings.toJson().dump());
    parts.push_back([settings = std::move(settings)](QByteArray& out) { out += settings; });
    return parts;
}

void DocumentSaver::prime(const StoreData& d) {
    snapshot(d);
}

QFuture<bool> DocumentSaver::save(const StoreData& d) {
    QElapsedTimer t;
    t.start();
    auto parts = snapshot(d);
    auto promise = std::make_shared<QPromise<bool>>();
    promise->start();
    last_ = promise->future();
    open_.push_back(promise);
    if (!queued_) queued_ = std::make_shared<Run>();
    queued_->parts = std::move(parts);  // an older queued document is replaced by this later one
    queued_->waiters.push_back(std::move(promise));
    if (!running_) startNext();
    stats_.snapshotMicros = t.nsecsElapsed() / 1000;
    return last_;
}

void DocumentSaver::startNext() {
    running_ = std::move(queued_);
    queued_.reset();
    running_->sizeHint = sizeHint_;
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
        QByteArray& out = run.text;
        out.reserve(run.sizeHint + 4096);
        out += '{';
        for (std::size_t i = 0; i < run.parts.size(); ++i) {
            if (i) out += ',';
            run.parts[i](out);
        }
        out += '}';
        run.parts.clear();  // lets go of the copies as soon as they are written
        run.ok = true;
    } catch (...) {
        run.ok = false;
    }
}

void DocumentSaver::handOff(std::shared_ptr<Run> run) {
    if (run->handed) return;
    run->handed = true;
    if (running_ == run) running_.reset();
    QElapsedTimer t;
    t.start();
    if (!run->ok) {
        resolve(run->waiters, false);
    } else {
        stats_.bytes = run->text.size();
        sizeHint_ = std::max(sizeHint_, run->text.size());
        QFuture<bool> written = prefs_.setUtf8(key_, run->text);
        run->text = QByteArray();
        auto waiters = run->waiters;
        if (written.isFinished()) {
            resolve(waiters, written.resultCount() > 0 && written.result());
        } else {
            auto* watcher = new QFutureWatcher<bool>(this);
            connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, waiters] {
                const QFuture<bool> f = watcher->future();
                resolve(waiters, f.resultCount() > 0 && f.result());
                watcher->deleteLater();
            });
            watcher->setFuture(written);
        }
    }
    stats_.handOffMicros = t.nsecsElapsed() / 1000;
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

void DocumentSaver::drain() {
    pool_.waitForDone();
    if (running_) handOff(running_);
    while (queued_) {
        running_ = std::move(queued_);
        queued_.reset();
        format(*running_);
        handOff(running_);
    }
}

}  // namespace zv
