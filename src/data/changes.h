#pragma once

// What a commit names as changed, so that saving looks at those records only instead of every
// record of the store. Records put at the front or the back of a list, or taken off its ends, need
// no name: each list's ends are compared on every commit. Naming a record that did not change costs
// little; a change that was not named is still found and written by the saver's idle sweep, only a
// moment later.

#include <memory>
#include <tuple>
#include <vector>

#include "data/store_lists.h"

namespace zv {

class Changes {
  public:
    template <class T>
    Changes& add(const T& record) {
        std::get<Names<T>>(names_).push_back(&record);
        return *this;
    }
    template <class T>
    Changes& add(const std::shared_ptr<T>& record) {
        if (record) add(*record);
        return *this;
    }
    // Every name of another set as well (an operation's names joining its transaction's).
    Changes& add(const Changes& other) {
        std::apply(
            [&](auto&... mine) {
                std::apply(
                    [&](const auto&... theirs) {
                        (mine.insert(mine.end(), theirs.begin(), theirs.end()), ...);
                    },
                    other.names_);
            },
            names_);
        return *this;
    }
    template <class T>
    const std::vector<const T*>& of() const {
        return std::get<Names<T>>(names_);
    }

  private:
    template <class T>
    using Names = std::vector<const T*>;
    ForEachKind<Names> names_;
};

}  // namespace zv
