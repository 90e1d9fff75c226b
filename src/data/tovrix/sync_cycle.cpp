#include <typeinfo>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"

namespace zv {

void TovrixSync::start() {
    pollTimer_.stop();
    if (!connected()) return;
    pollTimer_.start(pollInterval);
    syncNow();
}

void TovrixSync::stop() {
    pollTimer_.stop();
    debounce_.stop();
}

void TovrixSync::dispose() {
    stop();
    QObject::disconnect(storeListener_);
    if (client_) client_->abandon();
    dropClient();
    // A request of a client dropped earlier may still be in flight: it must not resume into an
    // engine that is gone either.
    for (const auto& old : dropped_)
        if (const auto c = old.lock()) c->abandon();
    dropped_.clear();
}

QCoro::Task<void> TovrixSync::syncNow() {
    if (busy || !configured()) co_return;
    QPointer<TovrixSync> self(this);
    busy = true;
    notify();
    try {
        if (syncOrders) co_await pullOrders();
        _detectChanges(false);
        co_await _flush();
        lastSync = now();
    } catch (const TovrixException& e) {
        _log(QStringLiteral("المزامنة: ") + e.message, true);
    } catch (const std::exception& e) {
        _log(QStringLiteral("المزامنة: خطأ غير متوقع ") + QString::fromLatin1(typeid(e).name()), true);
    }
    busy = false;
    co_await _save();
    notify();
}

QCoro::Task<void> TovrixSync::flushQueue() {
    if (busy || !configured()) co_return;
    busy = true;
    std::exception_ptr failure;
    try {
        co_await _flush();
    } catch (...) {
        failure = std::current_exception();
    }
    busy = false;
    co_await _save();
    notify();
    if (failure) std::rethrow_exception(failure);
}

void TovrixSync::_onStoreChanged(const StoreChange& change) {
    if (importing_) return;
    if (_detectChanges(true, &change)) debounce_.start(pushDelay);
}

bool TovrixSync::_detectChanges(bool save, const StoreChange* change) {
    if (!hasToken()) return false;
    bool changedAny = false;
    if (!change || change->all()) {
        const QStringList ids = links.keys();
        for (const QString& id : ids) changedAny |= _detectProduct(id);
    } else if (change->touches<Product>()) {
        if (change->listMoved<Product>()) {
            // Products came or went: a linked one may be gone.
            QStringList gone;
            for (const auto& [id, link] : links)
                if (selected.contains(id) && !store_.productById(id)) gone << id;
            for (const QString& id : gone) changedAny |= _detectProduct(id);
        }
        for (const QString& id : change->productIds())
            if (links.contains(id)) changedAny |= _detectProduct(id);
    }
    if (changedAny && save) _askSave();
    if (changedAny) notify();
    return changedAny;
}

bool TovrixSync::_detectProduct(const QString& id) {
    const auto product = store_.productById(id);
    if (!product) return selected.remove(id) && _enqueue(SyncJob::product, id);
    bool changed = false;
    const bool online = selected.contains(id);
    if (syncStock && online) {
        const qint64 whole = wholeStock(*product);
        const qint64* last = pushed.find(id);
        if (!last || *last != whole) changed |= _enqueue(SyncJob::stock, id, whole);
    }
    if (syncProducts) {
        if (const QString* kept = sigs.find(id)) {
            // Written into the same buffer each time: most products' signatures stay as they were.
            writeSignature(sigScratch_, *product, online);
            if (sigScratch_ != *kept) {
                changed |= _enqueue(SyncJob::product, id);
                sigs.set(id, QString(sigScratch_.constData(), sigScratch_.size()));
            }
        }
    }
    return changed;
}

bool TovrixSync::_enqueue(const QString& kind, const QString& id, std::optional<qint64> available) {
    const auto [job, added] = queue.findOrAppend(kind, id, [&] {
        return SyncJob{kind, id, available, 0, now()};
    });
    if (added) return true;
    if (job->available == available) return false;
    job->available = available;
    job->at = now();
    return true;
}

QCoro::Task<void> TovrixSync::_flush() {
    debounce_.stop();
    // Settings that never passed a connection test push nothing: a 404 from a wrong address must
    // not be taken for products deleted online.
    if (!verified_) co_return;
    tried_.clear();
    markedAhead_.clear();
    // Jobs counted as tried ahead of their run but never run give the count back; the saves after
    // the push store that.
    const std::unique_ptr<TovrixSync, void (*)(TovrixSync*)> giveBack(this, [](TovrixSync* s) {
        if (!s->markedAhead_.isEmpty())
            for (const SyncJob& queued : s->queue)
                if (s->markedAhead_.contains(queued.key()))
                    if (SyncJob* j = s->queue.find(queued.kind, queued.id); j->attempts > 0) --j->attempts;
        s->markedAhead_.clear();
        s->tried_.clear();
    });
    bool dropped = false;
    while (!queue.empty()) {
        SyncJob job = queue.front();
        const QString key = job.key();
        // Its run sees the count it had before this push.
        if (markedAhead_.remove(key)) --job.attempts;
        try {
            co_await _run(job);
        } catch (const TovrixException& e) {
            // handled below
            platformError_ = e;
        } catch (...) {
            // Whatever happened, the next run of this job takes the guarded path.
            if (SyncJob* at = queue.find(job.kind, job.id); at && !tried_.contains(key)) ++at->attempts;
            throw;
        }
        if (platformError_) {
            const TovrixException e = *platformError_;
            platformError_.reset();
            SyncJob* at = queue.find(job.kind, job.id);
            const int s = e.status.value_or(-1);
            if (!e.status || s == 401 || s == 403 || s == 429 || s >= 500) {
                // A run counted as tried before it sent its change is not counted twice.
                if (at && !tried_.contains(key)) ++at->attempts;
                _log(QStringLiteral("الرفع متأجل (") + QString::number(queue.size()) +
                         QStringLiteral(" تغيير في الطابور): ") + e.message,
                     true);
                co_return;
            }
            queue.remove(job.kind, job.id);
            tried_.remove(key);
            dropped = true;
            const auto product = store_.productById(job.id);
            const QString name = product ? product->name : job.id;
            if (s == 404) {
                _unlink(job.id);
                _log(QStringLiteral("المنتج اتمسح من Tovrix — اتشال الربط (") + name + u')', true);
            } else {
                _log(name + QStringLiteral(": ") + e.message, true);
            }
            // Not waited for: a job run again after an exit sets what it set, or is refused again.
            _askSave();
            continue;
        }
        queue.remove(job.kind, job.id);
        tried_.remove(key);
        _askSave();
    }
    if (!dropped) lastError.reset();
}

}  // namespace zv
