#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"

namespace zv {

namespace {
QString stockLine(const QString& name, qint64 value) {
    return QStringLiteral("مخزون ") + quotedName(name) + QStringLiteral(" أونلاين = ") +
           QString::number(value);
}
}  // namespace

QCoro::Task<void> TovrixSync::_run(SyncJob job) {
    const auto link = links.value(job.id);
    if (!link) co_return;
    const auto product = store_.productById(job.id);
    if (job.kind == SyncJob::stock) {
        if (product && syncStock && selected.contains(job.id))
            co_await _pushStock(job.id, product, *link, job.attempts > 0);
        co_return;
    }
    if (!syncProducts) co_return;
    auto c = client();
    if (!product) {
        Json archived{{"status", "archived"}};
        co_await c->updateProduct(link->productId, archived);
        _unlink(job.id);
        _log(QStringLiteral("منتج اتمسح من زرفيلا — اتأرشف أونلاين"));
        co_return;
    }
    const bool isSelected = selected.contains(job.id);
    Json fields{{"title", ss(product->name)}};
    // The price of a variant that already existed online is the shop's own business there.
    if (!(link->variantId && link->matched)) fields["price"] = product->price;
    fields["status"] = isSelected ? "active" : "draft";
    co_await c->updateProduct(link->productId, fields);
    _log(isSelected
             ? QStringLiteral("بيانات ") + quotedName(product->name) + QStringLiteral(" اتحدثت أونلاين")
             : quotedName(product->name) + QStringLiteral(" اتخفى من المتجر"));
}

QCoro::Task<void> TovrixSync::_pushStock(QString id, std::shared_ptr<const Product> product, TovrixLink link,
                                         bool uncertain) {
    const qint64 target = wholeStock(*product);
    const auto last = pushed.value(id);
    auto c = client();
    if (!last) {
        co_await c->setInventory(target, link.productId, link.variantId);
        pushed.set(id, target);
        _log(stockLine(product->name, target));
        co_return;
    }
    if (*last == target) co_return;

    // After an earlier try that may have reached the platform, a difference could be counted twice:
    // such a job sends the guarded absolute set instead, which refuses if the earlier try got there.
    bool justUnsupported = false;
    // The job is marked as tried, and saved, before the difference goes out: should the program end
    // while it is on its way, the next run sends the guarded set, never the same difference again.
    if (supportsAdjust != false && !uncertain) {
        const bool saved = co_await _markTried(SyncJob::stock, id);
        uncertain = !saved;
    }
    if (supportsAdjust != false && !uncertain) {
        const qint64 diff = target - *last;
        std::optional<TovrixException> refused;
        std::optional<qint64> online;
        try {
            online = co_await c->adjustInventory(diff, link.productId, link.variantId);
        } catch (const TovrixException& e) {
            refused = e;
        }
        if (!refused) {
            supportsAdjust = true;
            // An order imported while the difference was on its way has already shifted the figure.
            pushed.set(id, pushed.value(id).value_or(*last) + diff);
            QString line = QStringLiteral("مخزون ") + quotedName(product->name) +
                           QStringLiteral(" أونلاين ") + (diff >= 1 ? QStringLiteral("+") : QString()) +
                           QString::number(diff);
            if (online && *online != target)
                line += QStringLiteral(" (أونلاين دلوقتي ") + QString::number(*online) +
                        QStringLiteral(" — فيه طلبات لسه هتتسحب)");
            _log(line);
            co_return;
        }
        if (refused->status == 422 && refused->available()) {
            supportsAdjust = true;
            const auto available = refused->available();
            co_await _resyncStock(product, link, available);
            pushed.set(id, wholeStock(*product));
            co_return;
        }
        if (refused->status == 404 && !supportsAdjust) {
            supportsAdjust = false;
            justUnsupported = true;
        } else {
            throw *refused;
        }
    }

    std::optional<TovrixException> refused;
    try {
        co_await c->setInventory(target, link.productId, link.variantId, *last);
    } catch (const TovrixException& e) {
        refused = e;
    }
    if (!refused) {
        pushed.set(id, target);
        _log(stockLine(product->name, target));
        co_return;
    }
    if (refused->status == 404 && justUnsupported) {
        supportsAdjust.reset();
        throw *refused;
    }
    if (refused->status == 409) {
        const auto available = refused->available();
        const qint64 value = co_await _resyncStock(product, link, available);
        pushed.set(id, value);
        _log(stockLine(product->name, value));
        co_return;
    }
    throw *refused;
}

QCoro::Task<bool> TovrixSync::_markTried(QString kind, QString id) {
    const QString key = kind + u':' + id;
    if (const auto at = tried_.constFind(key); at != tried_.cend()) co_return *at;
    SyncJob* job = queue.find(kind, id);
    if (!job) co_return false;
    ++job->attempts;
    QStringList marked{key};
    // The stock jobs behind it that would send a difference too are marked in the same save.
    bool behind = false;
    for (const SyncJob& j : queue) {
        if (&j == job) {
            behind = true;
            continue;
        }
        if (!behind || j.kind != SyncJob::stock || j.attempts != 0 || tried_.contains(j.key())) continue;
        ++queue.find(j.kind, j.id)->attempts;
        marked << j.key();
        markedAhead_.insert(j.key());
    }
    for (const QString& k : marked) tried_.insert(k, false);
    const bool saved = co_await _save();
    for (const QString& k : marked)
        if (auto at = tried_.find(k); at != tried_.end()) *at = saved;
    co_return saved;
}

QCoro::Task<qint64> TovrixSync::_resyncStock(std::shared_ptr<const Product> product, TovrixLink link,
                                             std::optional<qint64> available) {
    QString line = quotedName(product->name) + QStringLiteral(": الرصيد أونلاين اتغير");
    if (available) line += QStringLiteral(" (أونلاين ") + QString::number(*available) + u')';
    _log(line + QStringLiteral(" — بنسحب الطلبات الأول"), true);
    // Orders not yet imported reach the local stock first, so the figure set below holds them.
    co_await pullOrders();
    const qint64 whole = wholeStock(*product);
    auto c = client();
    co_await c->setInventory(whole, link.productId, link.variantId);
    co_return whole;
}

}  // namespace zv
