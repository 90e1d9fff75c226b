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
    const auto take = [&](std::size_t i) {
        const auto it = std::lower_bound(left.begin(), left.end(), list[i].get(), std::less<>());
        if (it == left.end() || *it != list[i].get()) return;
        left.erase(it);
        at(i);
    };
    for (std::size_t i = first, j = list.size(); i < j && !left.empty(); ++i) {
        take(i);
        if (--j > i) take(j);
    }
}

}  // namespace zv
