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

void TovrixSync::_onStoreChanged() {
    if (importing_) return;
    if (_detectChanges()) debounce_.start(pushDelay);
}

bool TovrixSync::_detectChanges(bool save) {
    if (!hasToken()) return false;
    bool changedAny = false;
    const QStringList ids = links.keys();
    for (const QString& id : ids) {
        const auto product = store_.productById(id);
        if (!product) {
            if (selected.remove(id)) changedAny |= _enqueue(SyncJob::product, id);
            continue;
        }
        if (syncStock && selected.contains(id)) {
            const qint64 whole = wholeStock(*product);
            const auto last = pushed.value(id);
            if (!last || *last != whole) {
                const SyncJob* waiting = nullptr;
                for (const auto& job : queue)
                    if (job.kind == SyncJob::stock && job.id == id) {
                        waiting = &job;
                        break;
                    }
                if (!waiting || waiting->available != whole)
                    changedAny |= _enqueue(SyncJob::stock, id, whole);
            }
        }
        if (syncProducts) {
            if (const QString* kept = sigs.find(id)) {
                const QString sig = signature(*product, selected.contains(id));
                if (sig != *kept) {
                    changedAny |= _enqueue(SyncJob::product, id);
                    sigs.set(id, sig);
                }
            }
        }
    }
    if (changedAny && save) _save();
    if (changedAny) notify();
    return changedAny;
}

bool TovrixSync::_enqueue(const QString& kind, const QString& id, std::optional<qint64> available) {
    const QString key = kind + u':' + id;
    for (auto& job : queue) {
        if (job.key() != key) continue;
        if (job.available == available) return false;
        job.available = available;
        job.at = now();
        return true;
    }
    queue.push_back(SyncJob{kind, id, available, 0, now()});
    return true;
}

QCoro::Task<void> TovrixSync::_flush() {
    debounce_.stop();
    // Settings that never passed a connection test push nothing: a 404 from a wrong address must
    // not be taken for products deleted online.
    if (!verified_) co_return;
    bool dropped = false;
    while (!queue.empty()) {
        const SyncJob job = queue.front();
        triedKey_.clear();
        try {
            co_await _run(job);
        } catch (const TovrixException& e) {
            // handled below
            platformError_ = e;
        } catch (...) {
            // Whatever happened, the next run of this job takes the guarded path.
            if (!queue.empty() && queue.front().key() == job.key() && triedKey_ != job.key())
                ++queue.front().attempts;
            throw;
        }
        if (platformError_) {
            const TovrixException e = *platformError_;
            platformError_.reset();
            auto at = std::find_if(queue.begin(), queue.end(),
                                   [&](const SyncJob& j) { return j.key() == job.key(); });
            const int s = e.status.value_or(-1);
            if (!e.status || s == 401 || s == 403 || s == 429 || s >= 500) {
                // A run counted as tried before it sent its change is not counted twice.
                if (at != queue.end() && triedKey_ != job.key()) ++at->attempts;
                _log(QStringLiteral("الرفع متأجل (") + QString::number(queue.size()) +
                         QStringLiteral(" تغيير في الطابور): ") + e.message,
                     true);
                co_return;
            }
            if (at != queue.end()) queue.erase(at);
            dropped = true;
            const auto product = store_.productById(job.id);
            const QString name = product ? product->name : job.id;
            if (s == 404) {
                _unlink(job.id);
                _log(QStringLiteral("المنتج اتمسح من Tovrix — اتشال الربط (") + name + u')', true);
            } else {
                _log(name + QStringLiteral(": ") + e.message, true);
            }
            co_await _save();
            continue;
        }
        auto at =
            std::find_if(queue.begin(), queue.end(), [&](const SyncJob& j) { return j.key() == job.key(); });
        if (at != queue.end()) queue.erase(at);
        co_await _save();
    }
    if (!dropped) lastError.reset();
}

}  // namespace zv
