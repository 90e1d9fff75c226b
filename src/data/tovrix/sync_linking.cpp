/*
 * Ties selected local products to entries of the online shop. linkSelected indexes the online
 * catalogue by SKU and barcode, links local products whose barcode is found there, and creates
 * those not found, in chunks or one by one. Both paths end in _linked, which records a signature
 * and queues a stock job when the online figure is unknown or different. For this comparison to
 * hold, pushed must be set before _linked runs.
 */
#include <QSet>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"

namespace zv {

namespace {
QString pairKey(const QString& product, const std::optional<QString>& variant) {
    // Product 7 with variant 9 gives "7\n9", and without a variant "7\n\x01", so a link to the
    // product as a whole has a key of its own.
    return product + u'\n' + variant.value_or(QStringLiteral("\x01"));
}
// The objects of a product's "variants"; anything else there is a fault of the answer.
std::vector<const Json*> variantsOf(const Json& product) {
    std::vector<const Json*> out;
    auto it = product.find("variants");
    if (it == product.end() || it->is_null()) return out;
    if (!it->is_array()) throw TovrixFormatError("variants is not a list");
    for (const auto& v : *it) {
        if (!v.is_object()) throw TovrixFormatError("a variant is not an object");
        out.push_back(&v);
    }
    return out;
}
bool stops(const TovrixException& e) {
    // Errors likely to hit the next product as well end the run: no status, a refused login, too
    // many requests, a server fault. A 422, say, concerns one product, which is logged and
    // skipped.
    const int s = e.status.value_or(-1);
    return !e.status || s == 401 || s == 403 || s == 429 || s >= 500;
}
}  // namespace

QString TovrixSync::_norm(const QString& text) {
    // Both sides of a match go through here, so " AB12 " and "ab12" count as the same code.
    return text.trimmed().toLower();
}

void TovrixSync::_unlink(const QString& id) {
    // A later link starts from an absolute set, never from a figure pushed for another product.
    links.remove(id);
    pushed.remove(id);
    sigs.remove(id);
}

QCoro::Task<void> TovrixSync::setSelected(QStringList ids, bool on) {
    if (on) {
        selected.reserve(selected.size() + size_t(ids.size()));
        queue.reserve(queue.size() + 2 * size_t(ids.size()));
    }
    for (const QString& id : ids) {
        if (on ? !selected.insert(id) : !selected.remove(id)) continue;
        if (!links.contains(id)) continue;
        // _run turns this job into active or draft according to the selection it finds then, so
        // switching off needs no job kind of its own.
        _enqueue(SyncJob::product, id);
        const auto product = store_.productById(id);
        if (product) sigs.set(id, signature(*product, on));
        if (on && product && syncStock) _enqueue(SyncJob::stock, id, wholeStock(*product));
    }
    co_await _save();
    notify();
}

Json TovrixSync::_payload(const Product& p) const {
    Json j{{"title", ss(p.name)}};
    if (!p.description.isEmpty()) j["body_html"] = ss(p.description);
    j["price"] = p.price;
    // The barcode goes out as the SKU, a field linkSelected indexes, so a later run can find this
    // entry again.
    if (!p.barcode.isEmpty()) j["sku"] = ss(p.barcode);
    // Callers read this field back from the payload to learn which stock figure was sent; without
    // stock sync it is absent and no figure is recorded.
    if (syncStock) j["inventory_quantity"] = wholeStock(p);
    j["status"] = "active";
    return j;
}

void TovrixSync::_linked(const Product& product) {
    sigs.set(product.id, signature(product, selected.contains(product.id)));
    const qint64 whole = wholeStock(product);
    // A missing pushed figure differs from any number, so it also queues a job. If creation sent 5
    // and the stock is now 4, the job carries 4 and _pushStock works out a difference of -1.
    if (syncStock && pushed.value(product.id) != whole) _enqueue(SyncJob::stock, product.id, whole);
}

void TovrixSync::_createdLink(const Product& product, const Json& online, std::optional<qint64> sentStock) {
    TovrixLink link;
    link.productId = jsonText(online.value("id", Json(nullptr)));
    const auto variants = variantsOf(online);
    if (variants.size() == 1) link.variantId = jsonText(variants[0]->value("id", Json(nullptr)));
    links.set(product.id, link);
    // What the creation carried, not the stock now: a sale made meanwhile is pushed as a change.
    if (syncStock && sentStock) pushed.set(product.id, *sentStock);
    _linked(product);
    _log(quotedName(product.name) + QStringLiteral(" اترفع على المتجر"));
}

QCoro::Task<TovrixSync::LinkCounts> TovrixSync::linkSelected() {
    if (!configured()) throw TovrixException(0, QStringLiteral("اربط المتجر الأول (الرابط والتوكن)"));
    // Nothing is awaited between this test and setting the flag, so a second call cannot start in
    // between; it gets zero counts.
    if (busy) co_return LinkCounts{};
    busy = true;
    notify();
    LinkCounts counts;
    std::exception_ptr failure;
    try {
        std::vector<std::shared_ptr<const Product>> candidates;
        for (const QString& id : selected.ids())
            if (!links.contains(id))
                if (auto p = store_.productById(id)) candidates.push_back(p);
        if (candidates.empty()) {
            busy = false;
            co_await _save();
            notify();
            co_return counts;
        }
        auto c = client();
        const std::vector<Json> online = co_await c->products();
        struct Entry {
            QString product;
            std::optional<QString> variant;
            size_t variants = 0;
        };
        QHash<QString, Entry> index;
        auto put = [&](const Json& v, const Entry& e) {
            const QString key = _norm(jsonText(v));
            // The first entry to claim a code keeps it. Variants are put before their product's
            // own codes, so a code shared by both leads to the variant.
            if (!key.isEmpty() && !index.contains(key)) index.insert(key, e);
        };
        for (const Json& p : online) {
            const QString pid = jsonText(p.value("id", Json(nullptr)));
            const auto variants = variantsOf(p);
            for (const Json* v : variants) {
                const Entry e{pid, jsonText(v->value("id", Json(nullptr))), variants.size()};
                put(v->value("sku", Json(nullptr)), e);
                put(v->value("barcode", Json(nullptr)), e);
            }
            const Entry own{pid,
                            variants.size() == 1
                                ? std::optional<QString>(jsonText(variants[0]->value("id", Json(nullptr))))
                                : std::nullopt,
                            variants.size()};
            put(p.value("sku", Json(nullptr)), own);
            put(p.value("barcode", Json(nullptr)), own);
        }
        QSet<QString> taken;
        // Starts from the existing links and grows below, so of two candidates sharing a matched
        // barcode the first is linked and the second skipped.
        for (const auto& [id, link] : links) taken.insert(pairKey(link.productId, link.variantId));

        std::vector<std::shared_ptr<const Product>> toCreate;
        for (const auto& product : candidates) {
            const QString key = _norm(product->barcode);
            auto it = key.isEmpty() ? index.cend() : index.constFind(key);
            if (it == index.cend()) {
                toCreate.push_back(product);
                continue;
            }
            // A code on the product itself cannot tell which of, say, 3 variants is meant. With no
            // variants at all the product is linked as a whole.
            if (!it->variant && it->variants > 1) {
                _log(quotedName(product->name) +
                         QStringLiteral(": الباركود مطابق لمنتج أونلاين ليه أكتر من نوع "
                                        "— حط الباركود على النوع نفسه في Tovrix"),
                     true);
                ++counts.skipped;
                continue;
            }
            const QString pair = pairKey(it->product, it->variant);
            if (taken.contains(pair)) {
                _log(quotedName(product->name) +
                         QStringLiteral(": المنتج الأونلاين ده مربوط بصنف تاني بنفس الباركود"),
                     true);
                ++counts.skipped;
                continue;
            }
            taken.insert(pair);
            // The true marks a match with an entry that already existed: with a variant id, _run
            // then leaves the online price alone.
            links.set(product->id, TovrixLink{it->product, it->variant, true});
            _linked(*product);
            _log(quotedName(product->name) + QStringLiteral(" اتربط بمنتج موجود أونلاين (SKU ") +
                 product->barcode + u')');
            ++counts.linked;
        }
        co_await _save();

        // The coroutine reaches its captures through this closure, which must outlive the calls;
        // as a named local awaited below, it does.
        auto createOne = [&](std::shared_ptr<const Product> product) -> QCoro::Task<void> {
            const Json payload = _payload(*product);
            std::optional<TovrixException> refused;
            try {
                const Json created = co_await c->createProduct(payload);
                _createdLink(*product, created,
                             payload.contains("inventory_quantity")
                                 ? std::optional<qint64>(payload["inventory_quantity"].get<qint64>())
                                 : std::nullopt);
                ++counts.created;
            } catch (const TovrixException& e) {
                if (stops(e)) throw;
                refused = e;
            }
            if (refused) {
                _log(quotedName(product->name) + QStringLiteral(": ") + refused->message, true);
                ++counts.skipped;
            }
            co_await _save();
        };

        for (size_t start = 0; start < toCreate.size(); start += 50) {
            const std::vector<std::shared_ptr<const Product>> chunk(
                toCreate.begin() + qsizetype(start),
                toCreate.begin() + qsizetype(std::min(toCreate.size(), start + 50)));
            // supportsBulk has three states, and unknown still tries the bulk call. With 101
            // products the last chunk holds one and is sent singly.
            bool oneByOne = supportsBulk == false || chunk.size() < 2;
            if (!oneByOne) {
                std::vector<Json> payloads;
                for (const auto& p : chunk) payloads.push_back(_payload(*p));
                std::optional<TovrixException> refused;
                std::vector<BulkItem> items;
                try {
                    items = co_await c->createProducts(payloads);
                } catch (const TovrixException& e) {
                    if (stops(e)) throw;
                    refused = e;
                }
                if (refused) {
                    // 404 or 405 is remembered as no bulk support for later chunks. Another
                    // refusal, such as 422, sends just this chunk one by one, so a single bad
                    // product does not hold back the others.
                    if (refused->status == 404 || refused->status == 405) supportsBulk = false;
                    oneByOne = true;
                } else {
                    supportsBulk = true;
                    for (const BulkItem& item : items) {
                        // item.index is a place in the chunk; payloads has the same order, so it
                        // also finds what was sent.
                        const auto& product = chunk[size_t(item.index)];
                        if (item.product) {
                            const Json& sent = payloads[size_t(item.index)];
                            _createdLink(*product, *item.product,
                                         sent.contains("inventory_quantity")
                                             ? std::optional<qint64>(sent["inventory_quantity"].get<qint64>())
                                             : std::nullopt);
                            ++counts.created;
                        } else {
                            _log(quotedName(product->name) + QStringLiteral(": ") +
                                     item.errors.value_or(QString()),
                                 true);
                            ++counts.skipped;
                        }
                    }
                    co_await _save();
                }
            }
            if (oneByOne)
                for (const auto& product : chunk) co_await createOne(product);
        }
        co_await _flush();
        lastSync = now();
    } catch (const TovrixException& e) {
        _log(QStringLiteral("ربط المنتجات اتوقف: ") + e.message, true);
        failure = std::current_exception();
    } catch (...) {
        // co_await is not allowed in a catch handler, so the exception is kept, the state is
        // released and saved below, and then it is rethrown to the caller.
        failure = std::current_exception();
    }
    busy = false;
    co_await _save();
    notify();
    if (failure) std::rethrow_exception(failure);
    co_return counts;
}

}  // namespace zv
