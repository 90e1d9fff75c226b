#pragma once

// The records the online link keeps: a product's link to an online product, a queued push, one
// line of the link's log, and the small insertion-ordered map the link's state is made of.

#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <iterator>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "data/json_read.h"
#include "platform/date_time.h"

namespace zv {

// A platform value as text: a text as it is, any other value as compact JSON, null as "".
inline QString jsonText(const Json& v) {
    if (v.is_null()) return {};
    if (v.is_string()) return qs(v.get<std::string>());
    return qs(v.dump());
}

// A product's name as the link's log quotes it.
inline QString quotedName(const QString& name) {
    return QStringLiteral("«") + name + QStringLiteral("»");
}

struct TovrixLink {
    QString productId;
    std::optional<QString> variantId;
    bool matched = false;  // linked by barcode to a product that already existed online

    Json toJson() const;
    static TovrixLink fromJson(const Json& j);  // throws ReadError
};

struct SyncJob {
    static inline const QString stock = QStringLiteral("stock");
    static inline const QString product = QStringLiteral("product");

    QString kind;
    QString id;  // the local product id
    std::optional<qint64> available;
    qint64 attempts = 0;
    DateTime at;

    QString key() const { return kind + u':' + id; }
    Json toJson() const;
    static SyncJob fromJson(const Json& j);  // throws ReadError
};

struct SyncLogEntry {
    DateTime at;
    QString message;
    bool error = false;

    Json toJson() const;
    static SyncLogEntry fromJson(const Json& j);  // throws ReadError
};

// A map from text that keeps the order in which keys were first put in. Finding, putting and
// taking out a key cost the same however many it holds.
template <class V>
class OrderedMap {
    using Items = std::list<std::pair<QString, V>>;

  public:
    OrderedMap() = default;
    OrderedMap(const OrderedMap& other) : items_(other.items_) { reindex(); }
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            items_ = other.items_;
            reindex();
            ++version_;
        }
        return *this;
    }

    bool contains(const QString& key) const { return index_.contains(key); }
    const V* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &(*it)->second;
    }
    std::optional<V> value(const QString& key) const {
        const V* v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    void set(const QString& key, V value) {
        auto it = index_.constFind(key);
        ++version_;
        if (it != index_.cend()) {
            (*it)->second = std::move(value);
            return;
        }
        items_.emplace_back(key, std::move(value));
        index_.insert(key, std::prev(items_.end()));
    }
    bool remove(const QString& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        ++version_;
        items_.erase(*it);
        index_.erase(it);
        return true;
    }
    void clear() {
        ++version_;
        items_.clear();
        index_.clear();
    }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    // Moves on at every change: a copy made at one version still holds what the map holds.
    quint64 version() const { return version_; }
    auto begin() const { return items_.cbegin(); }
    auto end() const { return items_.cend(); }
    QStringList keys() const {
        QStringList out;
        out.reserve(qsizetype(items_.size()));
        for (const auto& [k, v] : items_) out << k;
        return out;
    }

  private:
    void reindex() {
        index_.clear();
        for (auto it = items_.begin(); it != items_.end(); ++it) index_.insert(it->first, it);
    }
    Items items_;
    QHash<QString, typename Items::iterator> index_;
    quint64 version_ = 0;
};

// The push queue: first in first out, at most one job of a key, a job found by its key without a
// search of the queue.
class SyncQueue {
  public:
    SyncQueue() = default;
    SyncQueue(const SyncQueue& other) : jobs_(other.jobs_) { reindex(); }
    SyncQueue& operator=(const SyncQueue& other) {
        if (this != &other) {
            jobs_ = other.jobs_;
            reindex();
        }
        return *this;
    }

    size_t size() const { return jobs_.size(); }
    bool empty() const { return jobs_.empty(); }
    const SyncJob& operator[](size_t i) const { return jobs_[i]; }
    const SyncJob& front() const { return jobs_.front(); }
    const SyncJob& back() const { return jobs_.back(); }
    auto begin() const { return jobs_.cbegin(); }
    auto end() const { return jobs_.cend(); }

    // The job of the key, to be changed in place (its kind and id stay), or none.
    SyncJob* find(const QString& kind, const QString& id) { return find(kind + u':' + id); }
    SyncJob* find(const QString& key) {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : *it;
    }
    const SyncJob* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : *it;
    }
    // At the end; false (and nothing changed) when a job of its key is queued already.
    bool push_back(SyncJob job) {
        const QString key = job.key();
        if (index_.contains(key)) return false;
        jobs_.push_back(std::move(job));
        index_.insert(key, &jobs_.back());
        return true;
    }
    bool remove(const QString& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        const SyncJob* job = *it;
        index_.erase(it);
        if (job == &jobs_.front()) {
            jobs_.pop_front();
            return true;
        }
        // Not the first: only a queue changed while a job was on its way gets here.
        for (auto j = jobs_.begin(); j != jobs_.end(); ++j)
            if (&*j == job) {
                jobs_.erase(j);
                break;
            }
        reindex();
        return true;
    }
    void clear() {
        jobs_.clear();
        index_.clear();
    }

  private:
    void reindex() {
        index_.clear();
        for (auto& j : jobs_) index_.insert(j.key(), &j);
    }
    std::deque<SyncJob> jobs_;
    QHash<QString, SyncJob*> index_;
};

// A set of ids in the order they were added.
class OrderedSet {
  public:
    bool contains(const QString& id) const { return map_.contains(id); }
    bool insert(const QString& id) {
        if (map_.contains(id)) return false;
        map_.set(id, true);
        return true;
    }
    bool remove(const QString& id) { return map_.remove(id); }
    void clear() { map_.clear(); }
    quint64 version() const { return map_.version(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    QStringList ids() const { return map_.keys(); }

  private:
    OrderedMap<bool> map_;
};

}  // namespace zv
