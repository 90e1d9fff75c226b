#pragma once

// TovrixSync: the one engine that keeps the shop's store and its online store in step. It links
// local products to online ones, pushes product and stock changes through a saved first-in
// first-out queue, pulls the platform's orders into the store and acts on them. Its state is one
// JSON document under "zarvela_tovrix_v1"; the access token lives in the secret store only.
//
// The operation families live in files of their own: sync_cycle.cpp (cycle, detection, queue),
// sync_pushes.cpp, sync_orders.cpp, sync_linking.cpp, sync_connection.cpp.

#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "data/json_read.h"
#include "data/tovrix/sync_records.h"
#include "data/tovrix/token_vault.h"
#include "data/tovrix/tovrix_client.h"

namespace zv {

class AppStore;
class Clock;
class StoreChange;
class OnlineOrder;
class Preferences;
class Product;
class SecureStorage;
class Line;

class TovrixSync : public QObject {
    Q_OBJECT
  public:
    static constexpr char kStateKey[] = "zarvela_tovrix_v1";
    // The saved text as it was, kept before the first save when part of it could not be read.
    static constexpr char kBadStateKey[] = "zarvela_tovrix_v1_unread";
    static constexpr int kLogSize = 200;
    // Up to this many links, choices and queued jobs together the state is made into text on the
    // UI thread; a larger one on another.
    static constexpr size_t kSmallState = 500;

    TovrixSync(AppStore& store, Preferences& prefs, SecureStorage& secrets, const Clock& clock,
               QObject* parent = nullptr);
    ~TovrixSync() override;

    // ---- saved state
    QString baseUrl = TovrixPlatform::defaultBaseUrl;
    bool syncProducts = true;
    bool syncStock = true;
    bool syncOrders = true;
    QString shopId;
    QString shopName;
    QString currency;
    std::optional<DateTime> connectedAt;
    OrderedMap<TovrixLink> links;
    OrderedSet selected;
    SyncQueue queue;
    OrderedMap<qint64> pushed;
    OrderedMap<QString> sigs;
    std::optional<DateTime> ordersCursor;
    std::optional<bool> supportsAdjust;
    std::optional<bool> supportsBulk;
    std::optional<QStringList> scopes;
    std::optional<DateTime> lastSync;
    std::optional<QString> lastError;
    std::vector<SyncLogEntry> log;  // newest first

    // ---- run state
    QString token;  // never saved here: its home is the vault
    bool busy = false;
    SecureTokenVault vault;

    // Timing, and what the client is built with; tests shorten them.
    std::chrono::milliseconds pushDelay{3000};
    std::chrono::milliseconds pollInterval{60000};
    TovrixClient::WaitFn clientWait;
    std::optional<std::chrono::milliseconds> clientTimeout;
    TovrixClient::NetworkFn clientNetwork;

    // ---- properties
    bool hasToken() const { return !token.isEmpty(); }
    bool configured() const;
    bool connected() const { return configured() && connectedAt.has_value(); }
    QString maskedToken() const { return TovrixClient::maskToken(token); }
    bool canWriteOrders() const;
    int foreignCurrencyOrders() const;
    std::shared_ptr<TovrixClient> client();
    bool isLinked(const QString& id) const { return links.contains(id); }
    bool isOnline(const QString& id) const { return selected.contains(id) && links.contains(id); }
    // A product's main-store stock in whole units, never below 0: the only figure that goes online.
    static qint64 wholeStock(const Product& product);
    static QString signature(const Product& product, bool selected);
    // The same text into `out`, in the room it has.
    static void writeSignature(QString& out, const Product& product, bool selected);
    bool pollActive() const { return pollTimer_.isActive(); }
    bool pushPending() const { return debounce_.isActive(); }

    // ---- state and log (tovrix_sync.cpp)
    QCoro::Task<void> load();
    // Stores the state as it is now; true once stored. Saves asked for while one is on its way
    // become one save after it. The text is made off the UI thread.
    QCoro::Task<bool> _save();
    // The same, not waited for: the future holds the save's result.
    QFuture<bool> _askSave();
    Json _toJson() const;
    void _fromJson(const Json& state);  // reads what it can; returns with the rest at defaults
    void _log(const QString& message, bool error = false);
    QString _scrub(const QString& text) const;

    // ---- cycle, detection and queue (sync_cycle.cpp)
    void start();
    void stop();
    void dispose();
    QCoro::Task<void> syncNow();
    QCoro::Task<void> flushQueue();
    // After a commit of the store: change detection of what the commit changed.
    void _onStoreChanged(const StoreChange& change);
    // Looks at every linked product, or only at those the change names (and, when products came or
    // went, at which linked ones are gone).
    bool _detectChanges(bool save = true, const StoreChange* change = nullptr);
    bool _detectProduct(const QString& id);
    bool _enqueue(const QString& kind, const QString& id, std::optional<qint64> available = std::nullopt);
    QCoro::Task<void> _flush();

    // ---- pushes (sync_pushes.cpp)
    QCoro::Task<void> _run(SyncJob job);
    QCoro::Task<void> _pushStock(QString id, std::shared_ptr<const Product> product, TovrixLink link,
                                 bool uncertain);
    // Counts the queued job as tried and saves, with every other stock job behind it not yet
    // tried, so that one save serves the push; false when the saved state may not say so.
    QCoro::Task<bool> _markTried(QString kind, QString id);
    QCoro::Task<qint64> _resyncStock(std::shared_ptr<const Product> product, TovrixLink link,
                                     std::optional<qint64> available);

    // ---- order import (sync_orders.cpp)
    using ReverseLinks = QHash<QString, QString>;
    QCoro::Task<int> pullOrders();
    // Merges the page's orders that changed in one commit of the store and logs each; the number
    // merged. When the store refuses one, those before it stay merged and its exception is thrown.
    int _applyOrders(const std::vector<const Json*>& page, const ReverseLinks& reverse);
    std::optional<OnlineOrder> _orderFrom(const Json& order, const ReverseLinks& reverse) const;
    static bool _sameLines(const std::vector<Line>& a, const std::vector<Line>& b);
    ReverseLinks _reverseLinks() const;

    // ---- linking and the online selection (sync_linking.cpp)
    struct LinkCounts {
        int linked = 0, created = 0, skipped = 0;
        friend bool operator==(const LinkCounts&, const LinkCounts&) = default;
    };
    QCoro::Task<void> setSelected(QStringList ids, bool on);
    QCoro::Task<LinkCounts> linkSelected();
    Json _payload(const Product& product) const;
    void _createdLink(const Product& product, const Json& online, std::optional<qint64> sentStock);
    void _linked(const Product& product);
    static QString _norm(const QString& text);
    void _unlink(const QString& id);  // drops the link with its pushed figure and signature

    // ---- connection, switches and order actions (sync_connection.cpp)
    QCoro::Task<void> saveConnection(QString token, QString baseUrl);
    QCoro::Task<Json> testConnection();
    QCoro::Task<void> disconnect();
    QCoro::Task<void> setToggles(std::optional<bool> products = std::nullopt,
                                 std::optional<bool> stock = std::nullopt,
                                 std::optional<bool> orders = std::nullopt);
    QCoro::Task<void> orderAction(std::shared_ptr<const OnlineOrder> order, QString action,
                                  std::optional<QString> tracking = std::nullopt);

    AppStore& store() { return store_; }

  signals:
    void changed();

  private:
    void notify() { emit changed(); }
    void dropClient();
    DateTime now() const;

    AppStore& store_;
    Preferences& prefs_;
    const Clock& clock_;
    QTimer pollTimer_;
    QTimer debounce_;
    std::shared_ptr<TovrixClient> client_;
    std::vector<std::weak_ptr<TovrixClient>> dropped_;  // clients replaced or closed this run
    QMetaObject::Connection storeListener_;
    bool importing_ = false;  // the store's commit is the sync's own import of orders
    // The connection settings in use have passed a connection test: only then is a 404 taken as
    // "deleted online", and only then is anything pushed.
    bool verified_ = false;
    // Jobs of the running push counted as tried before their run, and whether that was stored.
    QHash<QString, bool> tried_;
    QSet<QString> markedAhead_;  // of them, those not yet run
    // Saving: one save at a time, the saves asked for meanwhile joined into the next one.
    struct StateCopy;
    struct SectionText {
        quint64 version = ~quint64(0);
        std::shared_ptr<const std::string> text;
    };
    template <class Out>
    void _members(Out& out) const;
    StateCopy _copy() const;
    static std::string _stateText(StateCopy& copy);
    QCoro::Task<void> _saveRounds(std::shared_ptr<QPromise<bool>> round);
    bool saving_ = false;
    std::shared_ptr<QPromise<bool>> nextSave_;
    SectionText linksText_, selectedText_, pushedText_, sigsText_;
    QString sigScratch_;                            // a signature being compared with the kept one
    std::optional<TovrixException> platformError_;  // carried out of a catch block to be awaited on
    bool keepUnread_ = false;                       // the saved text had parts that could not be read
    QString unreadText_;
    // Makes a large state's text: one thread kept for the engine's life, so that no save waits
    // for a thread to be started.
    QThreadPool textMaker_;
};

}  // namespace zv
