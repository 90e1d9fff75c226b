#pragma once

// The records the online link keeps: a product's link to an online product, a queued push, one
// line of the link's log, and the small insertion-ordered map the link's state is made of.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "data/id_key.h"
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
// taking out a key cost the same however many it holds: the items stand in a list of slots in
// their order, found through an index of their places; a key taken out leaves its slot empty
// until the empty ones are the half, when the list closes up.
template <class V>
class OrderedMap {
    struct Slot {
        std::pair<QString, V> item;
        bool live = true;
    };
    using Slots = std::vector<Slot>;

  public:
    OrderedMap() = default;
    OrderedMap(const OrderedMap& other) : slots_(other.slots_), index_(other.index_), empty_(other.empty_) {}
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            slots_ = other.slots_;
            index_ = other.index_;
            empty_ = other.empty_;
            ++version_;
        }
        return *this;
    }

    // Goes over the items in their order, past the empty slots.
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::pair<QString, V>;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        const_iterator() = default;
        reference operator*() const { return at_->item; }
        pointer operator->() const { return &at_->item; }
        const_iterator& operator++() {
            ++at_;
            skip();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

      private:
        friend class OrderedMap;
        const_iterator(const Slot* at, const Slot* end) : at_(at), end_(end) { skip(); }
        void skip() {
            while (at_ != end_ && !at_->live) ++at_;
        }
        const Slot* at_ = nullptr;
        const Slot* end_ = nullptr;
    };

    bool contains(const QString& key) const { return index_.contains(key); }
    const V* find(const QString& key) const {
        auto it = index_.constFind(key);
        return it == index_.cend() ? nullptr : &slots_[size_t(*it)].item.second;
    }
    std::optional<V> value(const QString& key) const {
        const V* v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    void set(const QString& key, V value) { put(key, std::move(value), true); }
    // Puts the key in with the value only when it is not in yet; true when it was put.
    bool insert(const QString& key, V value) { return put(key, std::move(value), false); }
    bool remove(const QString& key) {
        auto it = index_.constFind(key);
        if (it == index_.cend()) return false;
        ++version_;
        Slot& slot = slots_[size_t(*it)];
        index_.erase(it);
        slot = Slot{{}, false};
        if (++empty_ > 16 && empty_ * 2 > slots_.size()) closeUp();
        return true;
    }
    void clear() {
        ++version_;
        slots_.clear();
        index_.clear();
        empty_ = 0;
    }
    // Room for `count` keys in all, so that putting in a batch does not grow the index by steps.
    void reserve(size_t count) {
        // A hash asked to reserve places all its keys again even when it has the room.
        if (qsizetype(count) > index_.capacity()) index_.reserve(qsizetype(count));
        slots_.reserve(count + empty_);
    }
    size_t size() const { return size_t(index_.size()); }
    bool empty() const { return index_.isEmpty(); }
    // Moves on at every change: a copy made at one version still holds what the map holds.
    quint64 version() const { return version_; }
    const_iterator begin() const { return {slots_.data(), slots_.data() + slots_.size()}; }
    const_iterator end() const {
        const Slot* last = slots_.data() + slots_.size();
        return {last, last};
    }
    QStringList keys() const {
        QStringList out;
        out.reserve(qsizetype(size()));
        for (const auto& [k, v] : *this) out << k;
        return out;
    }

  private:
    bool put(const QString& key, V&& value, bool replace) {
        const qsizetype before = index_.size();
        qsizetype& at = index_[key];  // one look for both a new key and a known one
        if (index_.size() == before) {
            if (!replace) return false;
            ++version_;
            slots_[size_t(at)].item.second = std::move(value);
            return false;
        }
        ++version_;
        at = qsizetype(slots_.size());
        slots_.push_back(Slot{{key, std::move(value)}, true});
        return true;
    }
    // The live slots move up over the empty ones, each one's place told to the index.
    void closeUp() {
        size_t to = 0;
        for (size_t from = 0; from < slots_.size(); ++from) {
            if (!slots_[from].live) continue;
            if (to != from) {
                slots_[to] = std::move(slots_[from]);
                index_[slots_[to].item.first] = qsizetype(to);
            }
            ++to;
        }
        slots_.resize(to);
        empty_ = 0;
    }
    Slots slots_;
    QHash<IdKey, qsizetype> index_;  // a key's place in slots_
    size_t empty_ = 0;               // slots left empty by keys taken out
    quint64 version_ = 0;
};

// The push queue: first in first out, at most one job of a kind for a product, a job found by
// its kind and product without a search of the queue.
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

    // The job of the kind for the product, to be changed in place (its kind and id stay), or none.
    SyncJob* find(const QString& kind, const QString& id) {
        auto it = index_.constFind(id);
        if (it == index_.cend()) return nullptr;
        for (SyncJob* job : *it)
            if (job->kind == kind) return job;
        return nullptr;
    }
    const SyncJob* find(const QString& kind, const QString& id) const {
        return const_cast<SyncQueue*>(this)->find(kind, id);
    }
    // At the end; false (and nothing changed) when a job of its kind for its product is queued
    // already.
    bool push_back(SyncJob job) {
        Jobs& ofId = index_[job.id];
        for (const SyncJob* j : ofId)
            if (j->kind == job.kind) return false;
        jobs_.push_back(std::move(job));  // the places of the jobs before it stay
        ofId.push_back(&jobs_.back());
        return true;
    }
    bool remove(const QString& kind, const QString& id) {
        auto it = index_.find(id);
        if (it == index_.end()) return false;
        const auto at =
            std::find_if(it->begin(), it->end(), [&](const SyncJob* j) { return j->kind == kind; });
        if (at == it->end()) return false;
        const SyncJob* job = *at;
        it->erase(at);
        if (it->isEmpty()) index_.erase(it);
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
    // Room in the index for jobs of `count` products in all.
    void reserve(size_t count) {
        if (qsizetype(count) > index_.capacity()) index_.reserve(qsizetype(count));
    }

  private:
    // Most products have a job or two queued: one of stock, one of the product itself.
    using Jobs = QVarLengthArray<SyncJob*, 2>;
    void reindex() {
        index_.clear();
        for (auto& j : jobs_) index_[j.id].push_back(&j);
    }
    std::deque<SyncJob> jobs_;
    QHash<IdKey, Jobs> index_;  // by product id
};

// A set of ids in the order they were added.
class OrderedSet {
  public:
    bool contains(const QString& id) const { return map_.contains(id); }
    bool insert(const QString& id) { return map_.insert(id, true); }
    bool remove(const QString& id) { return map_.remove(id); }
    void clear() { map_.clear(); }
    void reserve(size_t count) { map_.reserve(count); }
    quint64 version() const { return map_.version(); }
    size_t size() const { return map_.size(); }
    bool empty() const { return map_.empty(); }
    QStringList ids() const { return map_.keys(); }

  private:
    OrderedMap<bool> map_;
};

}  // namespace zv
