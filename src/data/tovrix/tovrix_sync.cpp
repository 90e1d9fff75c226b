#include "data/tovrix/tovrix_sync.h"

#include <QCoroFuture>
#include <QRegularExpression>
#include <cmath>
#include <functional>

#include "data/app_store.h"
#include "data/json_tree.h"
#include "platform/background_thread.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/preferences.h"

namespace zv {

TovrixSync::TovrixSync(AppStore& store, Preferences& prefs, SecureStorage& secrets, const Clock& clock,
                       QObject* parent)
    : QObject(parent), vault(secrets, prefs), store_(store), prefs_(prefs), clock_(clock) {
    textMaker_.setMaxThreadCount(1);
    textMaker_.setExpiryTimeout(-1);
    pollTimer_.setSingleShot(false);
    debounce_.setSingleShot(true);
    connect(&pollTimer_, &QTimer::timeout, this, [this] { syncNow(); });
    connect(&debounce_, &QTimer::timeout, this, [this]() -> QCoro::Task<void> {
        // The timer has nobody to tell: a push that failed stays queued for the next one.
        try {
            co_await flushQueue();
        } catch (...) {
        }
    });
}

TovrixSync::~TovrixSync() {
    dispose();
    // A save still on its way, or asked for after it, would land after a new engine's: what it
    // would have written is written now.
    if (saving_ || nextSave_) {
        prefs_.setString(QString::fromLatin1(kStateKey), QString::fromStdString(_toJson().dump()));
        if (nextSave_) {
            nextSave_->addResult(true);
            nextSave_->finish();
        }
    }
}

DateTime TovrixSync::now() const {
    return clock_.now();
}

bool TovrixSync::configured() const {
    return !token.isEmpty() && !TovrixClient::validateBaseUrl(baseUrl);
}

bool TovrixSync::canWriteOrders() const {
    return configured() && connectedAt && scopes && scopes->contains(QStringLiteral("write_orders"));
}

int TovrixSync::foreignCurrencyOrders() const {
    int n = 0;
    for (const auto& o : store_.orders)
        if (o->isTovrix() && o->foreignCurrency()) ++n;
    return n;
}

std::shared_ptr<TovrixClient> TovrixSync::client() {
    if (!client_) {
        client_ = std::make_shared<TovrixClient>(baseUrl, token, clientWait, clientNetwork);
        if (clientTimeout) client_->requestTimeout = *clientTimeout;
    }
    return client_;
}

void TovrixSync::dropClient() {
    if (client_) {
        client_->close();
        std::erase_if(dropped_, [](const auto& c) { return c.expired(); });
        dropped_.push_back(client_);
    }
    client_.reset();  // a request still in flight keeps its own share of the client
}

qint64 TovrixSync::wholeStock(const Product& product) {
    const double s = std::floor(product.stock);
    return s < 0 || !std::isfinite(s) ? 0 : qint64(s);
}

QString TovrixSync::signature(const Product& product, bool selected) {
    QString out;
    writeSignature(out, product, selected);
    return out;
}

void TovrixSync::writeSignature(QString& out, const Product& product, bool selected) {
    // A whole price is written as "100.0"; the figure is made as Qt makes the shortest text of it.
    const QString price = QString::number(product.price, 'g', QLocale::FloatingPointShortest);
    const bool whole = !price.contains(u'.') && !price.contains(u'e') && !price.contains(u'n');
    out.resize(0);  // keeps the room it had
    out.reserve(product.name.size() + price.size() + product.barcode.size() + 12);
    out += product.name;
    out += u'|';
    out += price;
    if (whole) out += QLatin1String(".0");
    out += u'|';
    out += product.barcode;
    out += u'|';
    out += selected ? QLatin1String("true") : QLatin1String("false");
}

// ---- state

// The saved state's members in their saved order: the one list both ways of writing it follow.
// Small members come as their value; the large maps and the selection as sections whose text is
// kept from one save to the next while they stay as they are; the queue and the log as lists.
template <class Out>
void TovrixSync::_members(Out& out) const {
    auto time = [](const std::optional<DateTime>& t) { return jdateOrNull(t); };
    out.value("baseUrl", ss(baseUrl));
    out.value("syncProducts", syncProducts);
    out.value("syncStock", syncStock);
    out.value("syncOrders", syncOrders);
    out.value("shopId", ss(shopId));
    out.value("shopName", ss(shopName));
    out.value("currency", ss(currency));
    out.value("connectedAt", time(connectedAt));
    out.map("links", links, &TovrixSync::linksText_, [](const TovrixLink& l) { return l.toJson(); });
    out.ids("selected", selected, &TovrixSync::selectedText_);
    out.list("queue", queue);
    out.map("pushed", pushed, &TovrixSync::pushedText_, [](qint64 v) { return Json(v); });
    out.map("sigs", sigs, &TovrixSync::sigsText_, [](const QString& v) { return Json(ss(v)); });
    out.value("ordersCursor", time(ordersCursor));
    out.value("supportsAdjust", supportsAdjust ? Json(*supportsAdjust) : Json(nullptr));
    out.value("supportsBulk", supportsBulk ? Json(*supportsBulk) : Json(nullptr));
    if (scopes) {
        Json sc = Json::array();
        for (const auto& x : *scopes) sc.push_back(ss(x));
        out.value("scopes", std::move(sc));
    } else {
        out.value("scopes", nullptr);
    }
    out.value("lastSync", time(lastSync));
    out.value("lastError", lastError ? jtext(*lastError) : Json(nullptr));
    out.list("log", log);
}

namespace {

// A map's members as one object, filled through an index: a shop of thousands of products would
// cost each save their square.
template <class Items, class F>
Json objectOf(const Items& items, const F& json) {
    JsonObjectFiller f;
    for (const auto& [id, v] : items) f[ss(id)] = json(v);
    return f.take();
}

Json idsOf(const QStringList& ids) {
    Json a = Json::array();
    for (const QString& id : ids) a.push_back(ss(id));
    return a;
}

template <class Items>
Json listOf(const Items& items) {
    Json a = Json::array();
    for (const auto& item : items) a.push_back(item.toJson());
    return a;
}

// Writes the members into one JSON object as they are.
struct TreeOut {
    Json j = Json::object();
    void value(const char* key, Json v) { j[key] = std::move(v); }
    template <class M, class C, class F>
    void map(const char* key, const M& m, C, const F& json) {
        j[key] = objectOf(m, json);
    }
    template <class C>
    void ids(const char* key, const OrderedSet& s, C) {
        j[key] = idsOf(s.ids());
    }
    template <class L>
    void list(const char* key, const L& l) {
        j[key] = listOf(l);
    }
};

}  // namespace

Json TovrixSync::_toJson() const {
    TreeOut out;
    _members(out);
    return std::move(out.j);
}

namespace {
// Every "token" member of a saved text with its value masked, found by the text's form alone so
// that a text that does not parse loses its token too; the rest stays as it was. `found` gets the
// first token that came whole.
QString maskTokenMembers(const QString& text, QString* found) {
    static const QRegularExpression member(
        QStringLiteral(R"RE(("token"\s*:\s*)("(?:[^"\\]|\\[\s\S])*(?:"|$)|[^\s,}\]"]+))RE"));
    QString out;
    qsizetype from = 0;
    for (auto it = member.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const QString value = m.captured(2);
        if (value == u"null") continue;
        QString token = value;
        if (value.startsWith(u'"')) {
            const std::string quoted = value.toStdString();
            const Json decoded = Json::parse(quoted, nullptr, false);
            token = decoded.is_string() ? qs(decoded.get<std::string>()) : QString();
        }
        if (found && found->isEmpty()) *found = token.trimmed();
        out += text.mid(from, m.capturedStart(2) - from);
        out += QString::fromStdString(Json(ss(TovrixClient::maskToken(token))).dump());
        from = m.capturedEnd(2);
    }
    if (from == 0) return text;
    return out + text.mid(from);
}

std::optional<DateTime> timeOpt(const Json& o, const char* key) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null() || !it->is_string()) return std::nullopt;
    return DateTime::parseIso(qs(it->get<std::string>()));
}
}  // namespace

void TovrixSync::_fromJson(const Json& o) {
    // A malformed value is skipped on its own: the rest of the state is still read, and the text as
    // it was is kept aside before the first save.
    auto guard = [this](auto&& read) {
        try {
            read();
        } catch (const std::exception&) {
            keepUnread_ = true;
        }
    };
    auto objectAt = [&](const char* key) -> const Json* {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return nullptr;
        if (!it->is_object()) throw ReadError(std::string(key) + ": not an object");
        return &*it;
    };
    auto arrayAt = [&](const char* key) -> const Json* {
        auto it = o.find(key);
        if (it == o.end() || it->is_null()) return nullptr;
        if (!it->is_array()) throw ReadError(std::string(key) + ": not a list");
        return &*it;
    };
    guard([&] { baseUrl = textOr(o, "baseUrl", TovrixPlatform::defaultBaseUrl); });
    guard([&] { syncProducts = flagOr(o, "syncProducts", true); });
    guard([&] { syncStock = flagOr(o, "syncStock", true); });
    guard([&] { syncOrders = flagOr(o, "syncOrders", true); });
    guard([&] { shopId = textOr(o, "shopId"); });
    guard([&] { shopName = textOr(o, "shopName"); });
    guard([&] { currency = textOr(o, "currency"); });
    connectedAt = timeOpt(o, "connectedAt");
    links.clear();
    guard([&] {
        if (const Json* m = objectAt("links"))
            // clang 14 cannot capture structured bindings, and the fuzz build uses it
            for (const auto& item : m->items())
                guard([&] { links.set(qs(item.key()), TovrixLink::fromJson(item.value())); });
    });
    selected.clear();
    guard([&] {
        if (const Json* a = arrayAt("selected"))
            for (const auto& v : *a) selected.insert(jsonText(v));
    });
    queue.clear();
    guard([&] {
        if (const Json* a = arrayAt("queue"))
            for (const auto& v : *a)
                guard([&] {
                    queue.push_back(SyncJob::fromJson(v));  // one job per key: a repeat is left out
                });
    });
    pushed.clear();
    guard([&] {
        if (const Json* m = objectAt("pushed"))
            for (const auto& [id, v] : m->items()) {
                if (!v.is_number()) {
                    keepUnread_ = true;
                    continue;
                }
                pushed.set(qs(id), qint64(std::trunc(v.get<double>())));
            }
    });
    sigs.clear();
    guard([&] {
        if (const Json* m = objectAt("sigs"))
            for (const auto& [id, v] : m->items()) sigs.set(qs(id), jsonText(v));
    });
    ordersCursor = timeOpt(o, "ordersCursor");
    auto flag = [&](const char* key) -> std::optional<bool> {
        auto it = o.find(key);
        if (it == o.end() || !it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    };
    supportsAdjust = flag("supportsAdjust");
    supportsBulk = flag("supportsBulk");
    scopes.reset();
    guard([&] {
        if (const Json* a = arrayAt("scopes")) {
            QStringList list;
            for (const auto& v : *a) list << jsonText(v);
            scopes = list;
        }
    });
    lastSync = timeOpt(o, "lastSync");
    guard([&] { lastError = textOpt(o, "lastError"); });
    log.clear();
    guard([&] {
        if (const Json* a = arrayAt("log"))
            for (const auto& v : *a)
                guard([&] {
                    if (log.size() < size_t(kLogSize)) log.push_back(SyncLogEntry::fromJson(v));
                });
    });
}

QCoro::Task<void> TovrixSync::load() {
    QString legacyToken;
    if (const auto text = prefs_.getString(QString::fromLatin1(kStateKey))) {
        const std::string raw = text->toStdString();
        std::optional<Json> doc;
        try {
            doc = parseJson(raw);
        } catch (const ReadError&) {
        }
        if (doc && doc->is_object()) {
            if (auto it = doc->find("token"); it != doc->end() && !it->is_null()) legacyToken = jsonText(*it);
            _fromJson(*doc);
        } else {
            keepUnread_ = true;
        }
        // The text is kept aside without the token: its home is the vault, never the preferences.
        if (keepUnread_) {
            QString found;
            unreadText_ = maskTokenMembers(*text, &found);
            if (legacyToken.trimmed().isEmpty()) legacyToken = found;
            qCWarning(logData) << "the online link's saved state could not be read: it is kept under"
                               << kBadStateKey << "and the link starts unlinked";
        }
    }
    const std::optional<QString> kept = co_await vault.read();
    token = kept ? kept->trimmed() : QString();
    if (!legacyToken.trimmed().isEmpty()) {
        if (token.isEmpty()) {
            token = legacyToken.trimmed();
            co_await vault.write(token);
        }
        _log(QStringLiteral("مفتاح الوصول اتنقل للتخزين الآمن"));
    }
    if (keepUnread_) {
        unreadText_ = _scrub(unreadText_);
    } else if (const auto kept = prefs_.getString(QString::fromLatin1(kBadStateKey))) {
        // A text set aside by an earlier version may still hold the token in clear.
        const QString clean = _scrub(maskTokenMembers(*kept, nullptr));
        const QString key = QString::fromLatin1(kBadStateKey);
        if (clean != *kept) co_await prefs_.setString(key, clean);
    }
    // The saved settings passed their last connection test.
    verified_ = connectedAt.has_value();
    QObject::disconnect(storeListener_);
    storeListener_ = connect(&store_, &AppStore::changedWith, this, &TovrixSync::_onStoreChanged);
    _detectChanges(false);
    co_await _save();
}

// What a save writes, taken on the UI thread and turned into text on another: each member in its
// order, as its value or as what makes its text from a copy. The sections that did not change since
// the last save come as the text made of them then.
struct TovrixSync::StateCopy {
    struct Member {
        std::string key;
        Json value;                               // a small member
        std::function<std::string()> make;        // or the text of a large one, still to be made
        std::shared_ptr<const std::string> text;  // or made already
        SectionText TovrixSync::*kept = nullptr;  // where a section's text is kept for the next save
        quint64 version = 0;
    };
    std::vector<Member> members;

    void value(const char* key, Json v) { members.push_back({key, std::move(v), {}, {}, nullptr, 0}); }
    template <class V, class F>
    void map(const char* key, const OrderedMap<V>& m, SectionText TovrixSync::*kept, F json) {
        section(key, m.version(), kept, [&] {
            return [items = std::vector<std::pair<QString, V>>(m.begin(), m.end()), json] {
                return objectOf(items, json).dump();
            };
        });
    }
    void ids(const char* key, const OrderedSet& s, SectionText TovrixSync::*kept) {
        section(key, s.version(), kept, [&] { return [ids = s.ids()] { return idsOf(ids).dump(); }; });
    }
    template <class L>
    void list(const char* key, const L& l) {
        using Item = std::decay_t<decltype(*l.begin())>;
        members.push_back({key,
                           {},
                           [items = std::vector<Item>(l.begin(), l.end())] { return listOf(items).dump(); },
                           {},
                           nullptr,
                           0});
    }

    const TovrixSync* from = nullptr;

  private:
    template <class Maker>
    void section(const char* key, quint64 version, SectionText TovrixSync::*kept, const Maker& maker) {
        const SectionText& before = from->*kept;
        Member m{key, {}, {}, {}, kept, version};
        if (before.text && before.version == version)
            m.text = before.text;
        else
            m.make = maker();
        members.push_back(std::move(m));
    }
};

TovrixSync::StateCopy TovrixSync::_copy() const {
    StateCopy c;
    c.from = this;
    _members(c);
    return c;
}

// The same bytes as _toJson().dump(): an object's text is its members' texts in order.
std::string TovrixSync::_stateText(StateCopy& c) {
    std::string out = "{";
    for (auto& m : c.members) {
        if (out.size() > 1) out += ',';
        out += Json(m.key).dump();
        out += ':';
        if (m.make) {
            m.text = std::make_shared<const std::string>(m.make());
            m.make = nullptr;
        }
        out += m.text ? *m.text : m.value.dump();
    }
    out += '}';
    return out;
}

QFuture<bool> TovrixSync::_askSave() {
    if (!saving_) {
        auto round = std::make_shared<QPromise<bool>>();
        round->start();
        _saveRounds(round);
        return round->future();
    }
    if (!nextSave_) {
        nextSave_ = std::make_shared<QPromise<bool>>();
        nextSave_->start();
    }
    return nextSave_->future();
}

QCoro::Task<bool> TovrixSync::_save() {
    QPointer<TovrixSync> self(this);
    QFuture<bool> done = _askSave();
    const bool ok = co_await done;
    // An engine gone meanwhile has nobody to resume.
    if (!self) co_await std::suspend_always{};
    co_return ok;
}

QCoro::Task<void> TovrixSync::_saveRounds(std::shared_ptr<QPromise<bool>> round) {
    saving_ = true;
    QPointer<TovrixSync> self(this);
    Preferences& prefs = prefs_;
    const QString key = QString::fromLatin1(kStateKey);
    auto finish = [](const std::shared_ptr<QPromise<bool>>& p, bool ok) {
        p->addResult(ok);
        p->finish();
    };
    while (round) {
        if (keepUnread_) {
            keepUnread_ = false;
            const QString badKey = QString::fromLatin1(kBadStateKey);
            const QString unread = std::exchange(unreadText_, QString());
            co_await prefs.setString(badKey, unread);
            if (!self) co_return finish(round, false);
        }
        auto copy = std::make_shared<StateCopy>(_copy());
        auto made = std::make_shared<QPromise<QString>>();
        made->start();
        QFuture<QString> text = made->future();
        auto make = [copy, made] {
            markBackgroundThread();
            made->addResult(QString::fromStdString(_stateText(*copy)));
            made->finish();
        };
        // A small state is written at once, as it costs less than handing it over.
        if (links.size() + selected.size() + queue.size() < kSmallState)
            make();
        else
            textMaker_.start(make);
        const QString written = co_await text;
        // The engine wrote its newest state itself when it went.
        if (!self) co_return finish(round, false);
        for (const auto& m : copy->members)
            if (m.kept) this->*m.kept = {m.version, m.text};
        const bool ok = co_await prefs.setString(key, written);
        if (!self) co_return finish(round, ok);
        finish(round, ok);
        round = std::exchange(nextSave_, nullptr);
    }
    saving_ = false;
}

QString TovrixSync::_scrub(const QString& text) const {
    if (token.isEmpty()) return text;
    QString out = text;
    return out.replace(token, TovrixClient::maskToken(token));
}

void TovrixSync::_log(const QString& message, bool error) {
    const QString clean = _scrub(message);
    log.insert(log.begin(), SyncLogEntry{now(), clean, error});
    if (log.size() > size_t(kLogSize)) log.resize(kLogSize);
    if (error) {
        lastError = clean;
        qCWarning(logData).noquote() << "online store:" << clean;
    }
}

}  // namespace zv
