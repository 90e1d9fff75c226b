#pragma once

// Finding the records a commit named in one of the store's lists, for the code that looks again at
// those records alone (saving, the figures kept between commits).

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace zv {

// Calls at(i) once with the position of each named record in list[first, end), looking from both
// ends of that range at once and stopping once all are found: a commit names few records, the new
// ones near the front and the old ones (the old invoice a payment settles) near the back. A record
// not in the range, or gone again, is not found.
template <class List, class T, class At>
void forEachNamed(const List& list, const std::vector<const T*>& named, const At& at, std::size_t first = 0) {
    std::vector<const T*> left(named);
    std::sort(left.begin(), left.end(), std::less<>());
    left.erase(std::unique(left.begin(), left.end()), left.end());
    // A few named records (a sale's) are compared one by one, which a long list passes over several
    // times faster than a search of the sorted ones at every record.
    constexpr std::size_t kFew = 8;
    const auto take = [&](std::size_t i) {
        const T* r = list[i].get();
        if (left.size() <= kFew) {
            const auto it = std::find(left.begin(), left.end(), r);
            if (it == left.end()) return;
            left.erase(it);
        } else {
            const auto it = std::lower_bound(left.begin(), left.end(), r, std::less<>());
            if (it == left.end() || *it != r) return;
            left.erase(it);
        }
        at(i);
    };
    std::size_t i = first, j = list.size();
    while (i < j && !left.empty()) {
        if (left.size() == 1) {
            // One left: a plain look from both ends.
            const T* only = left.front();
            for (; i < j; ++i) {
                if (list[i].get() == only) return at(i);
                if (--j > i && list[j].get() == only) return at(j);
            }
            return;
        }
        take(i);
        if (--j > i) take(j);
        ++i;
    }
}

}  // namespace zv
