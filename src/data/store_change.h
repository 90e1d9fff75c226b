#pragma once

// What one commit changed, as the store tells its listeners: the records it named, the lists that
// gained or lost records at their ends, and whether the settings changed. A commit that named
// nothing (a restore, a new store, a plain commit, a sign-in) changed everything. Records are told
// by identity: a listener compares its own records with them and never reads through them.

#include <bitset>
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "data/changes.h"

namespace zv {

class StoreChange {
  public:
    using Kinds = RecordKinds;
    static constexpr std::size_t kKinds = kKindCount;
    // The place of a record kind in Kinds.
    template <class T>
    static constexpr std::size_t kindOf() {
        constexpr std::size_t at = indexIn<T>(std::make_index_sequence<kKinds>{});
        static_assert(at < kKinds, "not a kind of record the store keeps");
        return at;
    }

    StoreChange() = default;  // nothing changed
    static StoreChange everything() {
        StoreChange c;
        c.all_ = true;
        return c;
    }
    // What a named commit changed: its named records, the kinds whose lists' ends moved, the settings.
    StoreChange(const Changes& named, std::bitset<kKinds> endsMoved, bool settings)
        : moved_(endsMoved), settings_(settings) {
        addNamed(named, std::make_index_sequence<kKinds>{});
        products_ = named.of<Product>();
        productIds_.reserve(products_.size());
        for (const Product* p : products_) productIds_.push_back(p->id);
    }

    bool all() const { return all_; }
    bool settings() const { return all_ || settings_; }
    // Records of the kind were put at or taken from an end of their list (which ones is not told).
    template <class T>
    bool listMoved() const {
        return all_ || moved_.test(kindOf<T>());
    }
    // Any record of the kind (of any of the kinds) may have changed.
    template <class... T>
    bool touches() const {
        static_assert(sizeof...(T) > 0, "name a kind of record");
        return (touchesKind<T>() || ...);
    }
    // The record was named as changed in place.
    template <class T>
    bool names(const T& record) const {
        return all_ || records_.contains(&record);
    }

    // The ids of the products named as changed, in the order named (repeats kept), as they were at
    // the commit; with all(), none. For a listener that keeps figures by product id.
    const std::vector<QString>& productIds() const { return productIds_; }
    // The same products by identity, for the store's own index (valid during the commit only).
    const std::vector<const Product*>& namedProducts() const { return products_; }

  private:
    template <class T>
    bool touchesKind() const {
        return listMoved<T>() || named_.test(kindOf<T>());
    }
    template <class T, std::size_t... I>
    static constexpr std::size_t indexIn(std::index_sequence<I...>) {
        std::size_t at = kKinds;
        ((std::is_same_v<T, std::tuple_element_t<I, Kinds>> ? at = I : at), ...);
        return at;
    }
    template <std::size_t... I>
    void addNamed(const Changes& named, std::index_sequence<I...>) {
        (addKind<std::tuple_element_t<I, Kinds>>(named), ...);
    }
    template <class T>
    void addKind(const Changes& named) {
        const auto& list = named.of<T>();
        if (list.empty()) return;
        named_.set(kindOf<T>());
        records_.insert(list.begin(), list.end());
    }

    bool all_ = false;
    std::bitset<kKinds> moved_;
    std::bitset<kKinds> named_;
    bool settings_ = false;
    std::unordered_set<const void*> records_;
    std::vector<const Product*> products_;
    std::vector<QString> productIds_;
};

}  // namespace zv
