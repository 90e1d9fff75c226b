#pragma once

// The save cache keeps a copy of every record as it was last written and asks the record whether it
// is still the same (`unchangedSince`), without formatting any text. A QString shares its buffer with
// the copy, and any change to the record's string detaches it into a new buffer, so the same buffer
// means the same text. Nested lists and maps are std containers copied whole, and are compared
// element by element, so a reference into the record's list can never reach the copy. Numbers compare
// by their bits, so that 0.0 and -0.0 (written differently) count as a change.
//
// Records therefore hold only QString, numbers, flags, DateTime, std::optional and std containers of
// these (or of classes with their own `unchangedSince`). Never put a QString::fromRawData over a
// buffer that is later changed into a record.

#include <QString>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "platform/date_time.h"

namespace zv {

inline bool untouched(const QString& a, const QString& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}
inline bool untouched(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
inline bool untouched(qint64 a, qint64 b) {
    return a == b;
}
inline bool untouched(int a, int b) {
    return a == b;
}
inline bool untouched(bool a, bool b) {
    return a == b;
}
inline bool untouched(const DateTime& a, const DateTime& b) {
    return a == b;
}

template <class T>
requires requires(const T& t) {
    t.unchangedSince(t);
}
inline bool untouched(const T& a, const T& b) {
    return a.unchangedSince(b);
}
template <class T>
inline bool untouched(const std::optional<T>& a, const std::optional<T>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || untouched(*a, *b);
}
template <class A, class B>
inline bool untouched(const std::pair<A, B>& a, const std::pair<A, B>& b) {
    return untouched(a.first, b.first) && untouched(a.second, b.second);
}
template <class T>
inline bool untouched(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!untouched(a[i], b[i])) return false;
    return true;
}
template <class K, class V>
inline bool untouched(const std::map<K, V>& a, const std::map<K, V>& b) {
    if (a.size() != b.size()) return false;
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
        if (!untouched(i->first, j->first) || !untouched(i->second, j->second)) return false;
    return true;
}

}  // namespace zv
