#pragma once

// IdKey: a record id as the key of an index of thousands of records. Qt's own hash of a text
// costs more than a hundred nanoseconds for an id of a few letters on the machines we run on,
// and an index looked into for every product of a large change pays it many times over; this
// one mixes the id eight bytes at a time, with the same seed Qt gives each hash.

#include <QHash>
#include <QString>
#include <cstdint>
#include <cstring>

namespace zv {

struct IdKey {
    QString text;

    IdKey() = default;
    IdKey(const QString& t) : text(t) {}  // NOLINT: an id is its key
    // A key that only looks at the characters of `t`, for a look-up: no count of the text's
    // users is taken or given back. Never put into an index, and gone before `t` is.
    static IdKey lookingAt(const QString& t) { return IdKey(QString::fromRawData(t.constData(), t.size())); }

    friend bool operator==(const IdKey& a, const IdKey& b) {
        // Keys are mostly copies of one id: the same characters are the same text.
        return a.text.size() == b.text.size() &&
               (a.text.constData() == b.text.constData() || a.text == b.text);
    }
};

inline size_t qHash(const IdKey& key, size_t seed = 0) noexcept {
    auto mix = [](std::uint64_t h) {
        h ^= h >> 32;
        h *= 0xd6e8feb86659fd93ull;
        h ^= h >> 32;
        return h;
    };
    const char* p = reinterpret_cast<const char*>(key.text.constData());
    std::size_t n = std::size_t(key.text.size()) * sizeof(char16_t);
    std::uint64_t h = std::uint64_t(seed) ^ (std::uint64_t(n) * 0x9e3779b97f4a7c15ull);
    for (; n >= 8; n -= 8, p += 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        h = mix(h ^ w) * 0x9e3779b97f4a7c15ull;
    }
    if (n) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        h = mix(h ^ w) * 0x9e3779b97f4a7c15ull;
    }
    return size_t(mix(h));
}

}  // namespace zv
