/*
 * Sets up, tests and ends the connection to the Tovrix platform, switches what is synced, and
 * sends single order actions. Saving a changed address or token clears verified_, and only a
 * passed connection test sets it again; until then _flush pushes nothing. The methods are
 * coroutines that change the shared state, then save it and notify. The test and the order action
 * hold a failure back until that is done, then rethrow it to the caller.
 */
#include "data/app_store.h"
#include "data/tovrix/tovrix_sync.h"

namespace zv {

namespace {}  // namespace

// A blank address means the platform's default, while a blank token keeps the stored one, so the
// address can be changed alone.
QCoro::Task<void> TovrixSync::saveConnection(QString newToken, QString newBaseUrl) {
    const QString url = TovrixClient::normalizeBaseUrl(
        newBaseUrl.trimmed().isEmpty() ? TovrixPlatform::defaultBaseUrl : newBaseUrl);
    const QString typed = newToken.trimmed();
    // Must run before the assignments below, which would make both comparisons equal. Saving the
    // same settings again keeps the connection verified.
    if (url != baseUrl || (!typed.isEmpty() && typed != token)) verified_ = false;
    baseUrl = url;
    if (!typed.isEmpty()) {
        token = typed;
        co_await vault.replace(token);
    }
    dropClient();
    // Unset, not false: what was known under the former settings is no longer assumed either way.
    supportsAdjust.reset();
    supportsBulk.reset();
    co_await _save();
    notify();
}

QCoro::Task<Json> TovrixSync::testConnection() {
    if (auto refused = TovrixClient::validateBaseUrl(baseUrl)) throw *refused;
    if (token.isEmpty()) throw TovrixException(0, QStringLiteral("اكتب مفتاح الوصول (Access Token) الأول"));
    // Kept for later because a coroutine cannot await inside a catch handler, and the log and
    // state must be saved on failure too.
    std::exception_ptr failure;
    Json shop;
    try {
        auto c = client();
        shop = co_await c->shop();
        const QString id = jsonText(shop.value("id", Json(nullptr)));
        // Links, queued jobs, pushed quantities and signatures belong to one shop and would act on
        // the wrong products in another. The two times are cleared so that the lines below set
        // them afresh. A first connection, with no shop id yet, clears nothing.
        if (!shopId.isEmpty() && shopId != id) {
            links.clear();
            queue.clear();
            pushed.clear();
            sigs.clear();
            connectedAt.reset();
            ordersCursor.reset();
            _log(QStringLiteral("المفتاح ده لمتجر تاني — اتمسح ربط المنتجات القديم"));
        }
        shopId = id;
        shopName = jsonText(shop.value("name", Json(nullptr)));
        currency = jsonText(shop.value("currency", Json(nullptr))).trimmed();
        // Set only when empty, so repeating the test does not move either time. The server's clock
        // is preferred over the local one.
        if (!connectedAt) connectedAt = c->serverTime ? DateTime::fromQt(*c->serverTime) : now();
        if (!ordersCursor) ordersCursor = connectedAt;
        const Json* list = nullptr;
        // The first key that holds an array wins. Its entries may be plain texts or objects with a
        // handle, and both end up as the same list of names.
        for (const char* key : {"access_scopes", "scopes"})
            if (auto it = shop.find(key); it != shop.end() && it->is_array()) {
                list = &*it;
                break;
            }
        if (list) {
            QStringList s;
            for (const auto& e : *list) s << jsonText(e.is_object() ? e.value("handle", Json(nullptr)) : e);
            scopes = s;
        } else {
            std::optional<TovrixException> refused;
            try {
                scopes = co_await c->accessScopes();
            } catch (const TovrixException& e) {
                // A 401 or 403 fails the whole test through the outer handler. Another platform
                // error, such as a 404, still lets the test pass.
                if (e.status == 401 || e.status == 403) throw;
                refused = e;  // the scopes stay as they were
            }
        }
        verified_ = true;
        lastError.reset();
        _log(QStringLiteral("تم الاتصال بمتجر ") + shopName +
             (currency.isEmpty() ? QString() : QStringLiteral(" (") + currency + u')'));
    } catch (const TovrixException& e) {
        _log(QStringLiteral("فشل اختبار الاتصال: ") + e.message, true);
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await _save();
    notify();
    if (failure) std::rethrow_exception(failure);
    co_return shop;
}

// Timers are stopped and the token emptied before the first suspension, because other work can run
// while the vault is awaited. The address and the sync switches are kept.
QCoro::Task<void> TovrixSync::disconnect() {
    stop();
    token.clear();
    co_await vault.remove();
    dropClient();
    verified_ = false;
    connectedAt.reset();
    shopId.clear();
    shopName.clear();
    currency.clear();
    links.clear();
    selected.clear();
    queue.clear();
    pushed.clear();
    sigs.clear();
    ordersCursor.reset();
    scopes.reset();
    supportsAdjust.reset();
    supportsBulk.reset();
    lastError.reset();
    _log(QStringLiteral("تم فك الربط مع Tovrix"));
    co_await _save();
    notify();
}

// An absent value leaves its switch alone, so passing only stock changes only stock. Jobs already
// queued are not removed here.
QCoro::Task<void> TovrixSync::setToggles(std::optional<bool> products, std::optional<bool> stock,
                                         std::optional<bool> orders) {
    if (products) syncProducts = *products;
    if (stock) syncStock = *stock;
    if (orders) syncOrders = *orders;
    co_await _save();
    notify();
}

// The parameters are taken by value so that they live in the coroutine across its suspensions. An
// order that is null, not from Tovrix or without an external id ends quietly; an unknown action
// throws before anything is sent.
QCoro::Task<void> TovrixSync::orderAction(std::shared_ptr<const OnlineOrder> order, QString action,
                                          std::optional<QString> tracking) {
    if (!order || !order->isTovrix() || !order->externalId || order->externalId->isEmpty()) co_return;
    const QString number = tracking.value_or(QString()).trimmed();
    QString step;
    Json body = Json::object();
    if (action == u"confirm") {
        step = QStringLiteral("confirm");
    } else if (action == u"fulfill" || action == u"deliver") {
        step = QStringLiteral("fulfillments");
        body["status"] = action == u"fulfill" ? "shipped" : "delivered";
        if (!number.isEmpty()) body["tracking_number"] = ss(number);
    } else if (action == u"cancel") {
        step = QStringLiteral("cancel");
    } else {
        throw std::invalid_argument("unknown order action");
    }
    const QString code = order->displayCode();
    std::exception_ptr failure;
    try {
        auto c = client();
        const Json answered = co_await c->orderAction(*order->externalId, step, body);
        // The answer goes through the routine that takes a list of orders, here a list of one, so
        // the local order follows what the server returned.
        const std::vector<const Json*> one{&answered};
        _applyOrders(one, _reverseLinks());
        lastError.reset();
    } catch (const TovrixException& e) {
        // The refusal shows that the remembered permission no longer holds, so it is dropped from
        // the list when one is known.
        if (e.status == 403 && scopes) scopes->removeAll(QStringLiteral("write_orders"));
        const QString message = e.status == 404 ? QStringLiteral("الطلب مش موجود على Tovrix") : e.message;
        _log(QStringLiteral("طلب #") + code + QStringLiteral(": ") + message, true);
        failure = std::make_exception_ptr(TovrixException(e.status, message));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await _save();
    notify();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace zv
