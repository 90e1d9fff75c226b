#pragma once

// The records the online link keeps: a product's link to an online product, a queued push, one
// line of the link's log, and the small insertion-ordered map the link's state is made of.

#include <QHash>
#include <QString>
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

// A map from text that keeps the order in which keys were first put in.
template <class V>
class OrderedMap {
  public:
    bool contains(const QString& key) const { return index_.contains(key); }
    const V* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &items_[*it].second;
    }
    std::optional<V> value(const QString& key) const {
        const V* v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    void set(const QString& key, V value) {
        auto it = index_.constFind(key);
        if (it != index_.cend()) {
            items_[*it].second = std::move(value);
            return;
        }
        index_.insert(key, items_.size());
        items_.emplace_back(key, std::move(value));
    }
    bool remove(const QString& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        items_.erase(items_.begin() + qsizetype(*it));
        index_.clear();
        for (size_t i = 0; i < items_.size(); ++i) index_.insert(items_[i].first, i);
        return true;
    }
    void clear() {
        items_.clear();
        index_.clear();
    }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    QStringList keys() const {
        QStringList out;
        for (const auto& [k, v] : items_) out << k;
        return out;
    }

  private:
    std::vector<std::pair<QString, V>> items_;
    QHash<QString, size_t> index_;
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
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    QStringList ids() const { return map_.keys(); }

  private:
    OrderedMap<bool> map_;
};

}  // namespace zv
