/*
 * Brings the shop's online orders into the local store. pullOrders asks for changes since
 * ordersCursor, builds the online-to-local map from links, and hands the page to _applyOrders,
 * which parses orders through _orderFrom, drops unchanged ones and commits the rest as one batch.
 * It then moves the pushed stock figures by what the commit did to local stock, so that stock
 * pushes do not repeat what the platform has already counted. The cursor is stored last, so a page
 * that throws is asked for again.
 */
#include <QSet>
#include <memory>

#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"

namespace zv {

namespace {

// A lasting null for the helpers below to refer to, since they return references and not copies.
const Json kNull = nullptr;

// The member, or the null value when it is absent.
const Json& member(const Json& o, const char* key) {
    if (!o.is_object()) return kNull;
    auto it = o.find(key);
    return it == o.end() ? kNull : *it;
}
// The first member of the keys that is present and not null.
const Json& either(const Json& o, std::initializer_list<const char*> keys) {
    for (const char* k : keys)
        if (const Json& v = member(o, k); !v.is_null()) return v;
    return kNull;
}
const Json& objectOr(const Json& o, const char* key) {
    static const Json empty = Json::object();
    const Json& v = member(o, key);
    return v.is_object() ? v : empty;
}
// A number given as a number or as text; 0 when it cannot be read.
double number(const Json& v) {
    if (v.is_number()) return v.get<double>();
    const QString t = jsonText(v).trimmed();
    bool ok = false;
    const qint64 i = t.toLongLong(&ok);
    if (ok) return double(i);
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}
std::optional<DateTime> timeOf(const Json& v) {
    if (v.is_null()) return std::nullopt;
    return DateTime::parseIso(jsonText(v));
}
QString localStatus(const Json& order) {
    // A cancellation time outranks the status text: an order marked shipped with cancelled_at set
    // is cancelled. An unknown status falls through to fresh.
    if (!member(order, "cancelled_at").is_null()) return OrderStatus::cancelled;
    const QString s = jsonText(member(order, "status")).toLower();
    if (s == u"confirmed" || s == u"processing") return OrderStatus::preparing;
    if (s == u"shipped") return OrderStatus::delivering;
    if (s == u"delivered") return OrderStatus::delivered;
    if (s == u"cancelled" || s == u"canceled") return OrderStatus::cancelled;
    if (s == u"returned") return OrderStatus::returned;
    return OrderStatus::fresh;
}

}  // namespace

// The prefixes keep variant ids and product ids apart in one map. With local products linked to
// variants 11 and 12 of online product 7, the map holds v:11, v:12 and one p:7, which stays with
// the link met first.
TovrixSync::ReverseLinks TovrixSync::_reverseLinks() const {
    ReverseLinks r;
    for (const auto& [id, link] : links) {
        if (link.variantId) r.insert(QStringLiteral("v:") + *link.variantId, id);
        const QString p = QStringLiteral("p:") + link.productId;
        if (!r.contains(p)) r.insert(p, id);
    }
    return r;
}

bool TovrixSync::_sameLines(const std::vector<Line>& a, const std::vector<Line>& b) {
    if (a.size() != b.size()) return false;
    // Compared place by place on product and quantity: swapping two different lines counts as a
    // change, a new price does not.
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].productId != b[i].productId || a[i].qty != b[i].qty) return false;
    return true;
}

std::optional<OnlineOrder> TovrixSync::_orderFrom(const Json& o, const ReverseLinks& reverse) const {
    if (member(o, "id").is_null()) return std::nullopt;
    OnlineOrder order;
    const Json& ship = objectOr(o, "shipping_address");
    const Json& customer = objectOr(o, "customer");

    // Falls back from the shipping name to the customer's name, then to first and last name. The
    // step is taken on null, not on an empty text; a blank result gets the default name.
    QString name = jsonText(member(ship, "name"));
    if (member(ship, "name").is_null()) {
        name = jsonText(member(customer, "name"));
        if (member(customer, "name").is_null())
            name = jsonText(member(customer, "first_name")) + u' ' + jsonText(member(customer, "last_name"));
    }
    name = name.trimmed();
    order.customerName = name.isEmpty() ? QStringLiteral("عميل أونلاين") : name;
    order.phone = jsonText(either(o, {"phone"}));
    if (member(o, "phone").is_null()) order.phone = jsonText(member(ship, "phone"));
    if (member(o, "phone").is_null() && member(ship, "phone").is_null())
        order.phone = jsonText(member(customer, "phone"));

    QStringList parts;
    for (const Json* v :
         {&either(ship, {"address1", "address"}), &member(ship, "city"),
          &either(ship, {"province", "region"}), &either(ship, {"country_code", "country"})}) {
        const QString t = jsonText(*v);
        if (!v->is_null() && !t.trimmed().isEmpty()) parts << t;
    }
    order.address = parts.join(QStringLiteral("، "));
    order.note = jsonText(member(o, "note"));

    const Json& items = either(o, {"line_items", "items"});
    if (!items.is_null() && !items.is_array()) throw ReadError("the order's lines are not a list");
    if (items.is_array())
        for (const Json& raw : items) {
            const Json& e = raw.is_object() ? raw : Json::object();
            const Json& pid = member(e, "product_id");
            const Json& vid = member(e, "variant_id");
            QString localId;
            // The variant is the closer match; the product link serves when the variant has none.
            if (!vid.is_null()) localId = reverse.value(QStringLiteral("v:") + jsonText(vid));
            if (localId.isEmpty() && !pid.is_null())
                localId = reverse.value(QStringLiteral("p:") + jsonText(pid));
            const auto product = localId.isEmpty() ? nullptr : store_.productById(localId);
            Line line;
            // A line with no link keeps an id made from the online one, such as tovrix:55 for
            // product 55, or from the line's own id when product_id is null.
            line.productId = !localId.isEmpty() ? localId
                                                : QStringLiteral("tovrix:") +
                                                      jsonText(pid.is_null() ? member(e, "id") : pid);
            if (product) {
                line.name = product->name;
                line.cost = product->cost;
            } else {
                line.name =
                    member(e, "title").is_null() ? QStringLiteral("منتج") : jsonText(member(e, "title"));
                const QString variant = jsonText(member(e, "variant_title")).trimmed();
                if (!variant.isEmpty() && variant != u"Default") line.name += QStringLiteral(" - ") + variant;
            }
            line.qty = number(either(e, {"quantity", "qty"}));
            line.price = number(member(e, "price"));
            order.lines.push_back(std::move(line));
        }

    order.date = timeOf(member(o, "created_at")).value_or(now());
    order.status = localStatus(o);
    order.source = QStringLiteral("tovrix");
    order.externalId = jsonText(member(o, "id"));
    // "#1042" gives the code 1042 and the number 1042; a code such as "A-7" is kept as text with
    // number 0.
    order.code = jsonText(either(o, {"order_number", "code", "name"})).remove(u'#');
    bool ok = false;
    const qint64 n = order.code.toLongLong(&ok);
    order.number = ok ? n : 0;
    order.currency = jsonText(member(o, "currency")).trimmed();
    order.paymentStatus = jsonText(either(o, {"payment_status", "financial_status"}));
    const Json& gateways = member(o, "payment_gateway_names");
    if (!gateways.is_null() && !gateways.is_array()) throw ReadError("the payment gateways are not a list");
    if (gateways.is_array() && !gateways.empty())
        order.gateway = jsonText(gateways[0]);
    else
        order.gateway = jsonText(member(o, "payment_method"));
    order.shipping = number(either(o, {"total_shipping_price", "shipping_fee"}));
    order.discount = number(either(o, {"total_discounts", "discount"}));
    return order;
}

int TovrixSync::_applyOrders(const std::vector<const Json*>& page, const ReverseLinks& reverse) {
    std::vector<ExternalOrder> batch;
    std::vector<bool> fresh;              // new to the store, per order of the batch
    QHash<QString, std::size_t> inBatch;  // external id to its latest place in the batch

    // The platform has already moved its own stock for the orders: remember the local figures so
    // that only what the orders did not cause is pushed later.
    std::vector<std::pair<QString, qint64>> before;
    QSet<QString> seen;
    // Records the local stock before the commit, once per product, and only where a pushed figure
    // exists to be corrected.
    auto note = [&](const std::vector<Line>& lines) {
        for (const auto& l : lines) {
            if (seen.contains(l.productId)) continue;
            seen.insert(l.productId);
            if (!pushed.contains(l.productId)) continue;
            if (auto p = store_.productById(l.productId)) before.emplace_back(l.productId, wholeStock(*p));
        }
    };

    // An order that cannot be read stops the page there: the orders before it are still merged.
    std::exception_ptr unreadable;
    for (const Json* o : page) {
        std::optional<OnlineOrder> read;
        try {
            read = _orderFrom(*o, reverse);
        } catch (...) {
            unreadable = std::current_exception();
            break;
        }
        if (!read) continue;
        const QString externalId = *read->externalId;
        const auto stored = store_.externalOrder(QStringLiteral("tovrix"), externalId);
        // An order met twice in a page is compared with the version the page merges before it.
        const auto pending = inBatch.constFind(externalId);
        const bool earlier = pending != inBatch.cend();
        // This may point into batch, so it must not be used after the push_back below, which can
        // move the elements.
        const OnlineOrder* last = earlier ? &batch[*pending].order : stored.get();
        // An order seen before is merged again only for a change of status, payment status or
        // lines; a new note or address alone does not count.
        if (last && last->status == read->status && last->paymentStatus == read->paymentStatus &&
            _sameLines(last->lines, read->lines))
            continue;

        // A version seen before passes its tracking on. A new order is tracked unless it was
        // created before connectedAt; a missing time, or no connectedAt, means tracked.
        bool tracked = true;
        if (earlier) {
            tracked = batch[*pending].stockTracked;
        } else if (stored) {
            tracked = stored->stockTracked;
        } else if (connectedAt) {
            const auto created = timeOf(member(*o, "created_at"));
            tracked = !created || *created >= *connectedAt;
        }
        // The old lines count too: if an edit drops a product, the commit may put its stock back.
        if (last) note(last->lines);
        note(read->lines);
        inBatch.insert(externalId, batch.size());
        fresh.push_back(!last);
        batch.push_back(ExternalOrder{std::move(*read), tracked});
    }
    if (batch.empty()) {
        if (unreadable) std::rethrow_exception(unreadable);
        return 0;
    }

    // The page's commit is the sync's own change: nothing of it is a local change to push.
    ExternalImport done;
    {
        importing_ = true;
        // Used as a scope guard: the flag is cleared even if the store throws.
        const std::unique_ptr<bool, void (*)(bool*)> reset(&importing_, [](bool* b) { *b = false; });
        done = store_.upsertExternalOrders(batch);
    }

    // Say pushed is 10 and local is 9 after an unsent sale; an order of 2 brings local to 7. The
    // figure becomes 10 + (7 - 9) = 8, so the next push still owes the sale's -1 but not the
    // order's -2.
    for (const auto& [id, was] : before)
        if (auto p = store_.productById(id)) pushed.set(id, *pushed.value(id) + (wholeStock(*p) - was));

    // The loop runs over merged, not the batch, and relies on merged being in batch order, since
    // the same index reads batch and fresh.
    for (std::size_t i = 0; i < done.merged.size(); ++i) {
        const OnlineOrder& read = batch[i].order;
        const QString code = read.displayCode();
        if (fresh[i]) {
            if (read.foreignCurrency())
                _log(QStringLiteral("طلب #") + code + QStringLiteral(" بعملة مختلفة (") + read.currency +
                     QStringLiteral(") — مش هيتعمله فاتورة تلقائي ولا هيدخل الخزنة"));
            _log(QStringLiteral("طلب أونلاين جديد #") + code + QStringLiteral(" (") +
                 QString::number(read.lines.size()) + QStringLiteral(" صنف)"));
        } else {
            QString line = QStringLiteral("طلب #") + code + QStringLiteral(" بقى ") + read.statusLabel();
            // An order from before the link took nothing from the store, so nothing went back.
            if (!read.isOpen() && batch[i].stockTracked) line += QStringLiteral(" — الكميات رجعت المخزن");
            _log(line);
        }
    }
    // Whatever else changed meanwhile is looked at as after any commit of the store.
    if (_detectChanges()) debounce_.start(pushDelay);
    // Raised after the figures and the log are settled for what was merged. A store failure goes
    // before a parse failure.
    if (done.failure) std::rethrow_exception(done.failure);
    if (unreadable) std::rethrow_exception(unreadable);
    return int(done.merged.size());
}

QCoro::Task<int> TovrixSync::pullOrders() {
    if (!configured()) co_return 0;
    auto c = client();
    const std::optional<DateTime> before = ordersCursor;
    // Named, not a conditional inside the co_await: GCC 12 destroys such temporaries twice.
    std::optional<QDateTime> since;
    if (before) since = before->toQt();
    const TovrixList listing = co_await c->orders(since);
    const std::optional<QDateTime> server = c->serverTime;
    std::optional<DateTime> cursor = before;
    // Built after the await, so links made during the request are included; nothing suspends
    // before the map is used.
    const ReverseLinks reverse = _reverseLinks();
    std::vector<const Json*> page;
    page.reserve(listing.items.size());
    for (const Json& o : listing.items) {
        const auto stamp = timeOf(either(o, {"updated_at", "created_at"}));
        if (stamp && (!cursor || *stamp > *cursor)) cursor = *stamp;
        page.push_back(&o);
    }
    // If this throws, ordersCursor keeps its old value; orders already merged that come again with
    // the next pull are dropped as unchanged.
    const int applied = _applyOrders(page, reverse);
    // A listing cut at its page cap holds only the oldest changes: the cursor then stops at the
    // latest one seen, and the rest come with the next pull.
    if (server && !listing.capped) {
        // A complete listing puts the cursor two minutes behind the server's clock: at 12:00:00 it
        // becomes 11:58:00, even if an order was stamped 11:59. If that order comes again
        // unchanged, it is dropped. A starting cursor already past that point is not pulled back
        // to it.
        const DateTime trail = DateTime::fromQt(server->addSecs(-120));
        if (!before || *before < trail) cursor = trail;
    }
    ordersCursor = cursor;
    co_return applied;
}

}  // namespace zv
