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
// their order, found through a table of their places (open addressing, probed in a line, each
// place kept with its key's hash, so that a look touches the table once and the slot once); a
// key taken out leaves its slot empty until the empty ones are the half, when the list closes up.
template <class V>
class OrderedMap {
    struct Slot {
        std::pair<QString, V> item;
        quint32 hash = 0;
        bool live = true;
    };
    using Slots = std::vector<Slot>;
    struct Bucket {
        quint32 hash = 0;
        qint32 place = -1;  // -1: empty
    };

  public:
    OrderedMap() = default;
    OrderedMap(const OrderedMap& other)
        : slots_(other.slots_), buckets_(other.buckets_), live_(other.live_), empty_(other.empty_) {}
    OrderedMap& operator=(const OrderedMap& other) {
        if (this != &other) {
            slots_ = other.slots_;
            buckets_ = other.buckets_;
            live_ = other.live_;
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

    bool contains(const QString& key) const { return placeOf(key) >= 0; }
    const V* find(const QString& key) const {
        const qint32 at = placeOf(key);
        return at < 0 ? nullptr : &slots_[size_t(at)].item.second;
    }
    std::optional<V> value(const QString& key) const {
        const V* v = find(key);
        return v ? std::optional<V>(*v) : std::nullopt;
    }
    void set(const QString& key, V value) { put(key, std::move(value), true); }
    // Puts the key in with the value only when it is not in yet; true when it was put.
    bool insert(const QString& key, V value) { return put(key, std::move(value), false); }
    bool remove(const QString& key) {
        if (buckets_.empty()) return false;
        const size_t b = bucketOf(key, hashOf(key));
        if (buckets_[b].place < 0) return false;
        ++version_;
        slots_[size_t(buckets_[b].place)] = Slot{{}, 0, false};
        --live_;
        takeBucket(b);
        if (++empty_ > 16 && empty_ * 2 > slots_.size()) closeUp();
        return true;
    }
    void clear() {
        ++version_;
        slots_.clear();
        buckets_.clear();
        live_ = 0;
        empty_ = 0;
    }
    // Room for `count` keys in all, so that putting in a batch does not grow the table by steps.
    void reserve(size_t count) {
        const size_t wanted = bucketsFor(count);
        if (wanted > buckets_.size()) placeAll(wanted);
        slots_.reserve(count + empty_);
    }
    size_t size() const { return live_; }
    bool empty() const { return live_ == 0; }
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
    static quint32 hashOf(const QString& key) {
        static const size_t seed = QHashSeed::globalSeed();
        return quint32(qHash(IdKey::lookingAt(key), seed));
    }
    static bool sameKey(const QString& a, const QString& b) {
        return a.size() == b.size() && (a.constData() == b.constData() || a == b);
    }
    // At most half the buckets in use, and never fewer than 16.
    static size_t bucketsFor(size_t count) {
        size_t n = 16;
        while (n < count * 2) n *= 2;
        return n;
    }
    // The bucket holding the key, or the empty one where it would go.
    size_t bucketOf(const QString& key, quint32 hash) const {
        const size_t mask = buckets_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Bucket& b = buckets_[i];
            if (b.place < 0 || (b.hash == hash && sameKey(slots_[size_t(b.place)].item.first, key))) return i;
        }
    }
    qint32 placeOf(const QString& key) const {
        return buckets_.empty() ? -1 : buckets_[bucketOf(key, hashOf(key))].place;
    }
    bool put(const QString& key, V&& value, bool replace) {
        if ((live_ + 1) * 2 > buckets_.size()) placeAll(bucketsFor(live_ + 1));
        const quint32 hash = hashOf(key);
        Bucket& b = buckets_[bucketOf(key, hash)];
        if (b.place >= 0) {
            if (!replace) return false;
            ++version_;
            slots_[size_t(b.place)].item.second = std::move(value);
            return false;
        }
        ++version_;
        b = Bucket{hash, qint32(slots_.size())};
        slots_.push_back(Slot{{key, std::move(value)}, hash, true});
        ++live_;
        return true;
    }
    // Empties the bucket, moving back the ones after it that probed past it.
    void takeBucket(size_t i) {
        const size_t mask = buckets_.size() - 1;
        for (size_t j = (i + 1) & mask; buckets_[j].place >= 0; j = (j + 1) & mask) {
            const size_t home = buckets_[j].hash & mask;
            const bool reachesJFromHome = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!reachesJFromHome) {
                buckets_[i] = buckets_[j];
                i = j;
            }
        }
        buckets_[i] = Bucket{};
    }
    // A new table of `count` buckets with every live slot's place.
    void placeAll(size_t count) {
        buckets_.assign(count, Bucket{});
        const size_t mask = count - 1;
        for (size_t at = 0; at < slots_.size(); ++at) {
            if (!slots_[at].live) continue;
            size_t i = slots_[at].hash & mask;
            while (buckets_[i].place >= 0) i = (i + 1) & mask;
            buckets_[i] = Bucket{slots_[at].hash, qint32(at)};
        }
    }
    // The live slots move up over the empty ones, and the table is made again for their places.
    void closeUp() {
        std::erase_if(slots_, [](const Slot& s) { return !s.live; });
        empty_ = 0;
        placeAll(buckets_.size());
    }
    Slots slots_;
    std::vector<Bucket> buckets_;  // a power of two of them, or none
    size_t live_ = 0;
    size_t empty_ = 0;  // slots left empty by keys taken out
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
        auto it = index_.constFind(IdKey::lookingAt(id));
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
        return findOrAppend(job.kind, job.id, [&] { return std::move(job); }).second;
    }
    // The job of the kind for the product, or a new one made by `make` put at the end, in one
    // look; true with it when it is new.
    template <class Make>
    std::pair<SyncJob*, bool> findOrAppend(const QString& kind, const QString& id, Make&& make) {
        Jobs& ofId = index_[IdKey(id)];
        for (SyncJob* j : ofId)
            if (j->kind == kind) return {j, false};
        jobs_.push_back(make());  // the places of the jobs before it stay
        ofId.push_back(&jobs_.back());
        return {&jobs_.back(), true};
    }
    bool remove(const QString& kind, const QString& id) {
        auto it = index_.find(IdKey::lookingAt(id));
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
