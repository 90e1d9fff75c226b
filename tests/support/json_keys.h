#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "data/json_read.h"

namespace zv::test {

// The keys of a JSON object in their written order.
inline std::vector<std::string> keysOf(const Json& o) {
    std::vector<std::string> keys;
    for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
    return keys;
}

// A copy of `base` with `key` set to `value` (a null Json removes nothing: it sets null).
inline Json with(Json base, const std::string& key, Json value) {
    base[key] = std::move(value);
    return base;
}

inline Json without(Json base, const std::string& key) {
    base.erase(key);
    return base;
}

// JSON text nested `levels` deep: {"a":{"a":...1...}} or [[...1...]].
inline std::string nested(int levels, bool objects) {
    std::string out;
    out.reserve(std::size_t(levels) * 6 + 1);
    for (int i = 0; i < levels; ++i) out += objects ? "{\"a\":" : "[";
    out += '1';
    out.append(std::size_t(levels), objects ? '}' : ']');
    return out;
}

// The members of an object of `count` keys "k000000", "k000001", ..., each of value 0, without the
// braces: 12 bytes a key, so 200,000 keys are 2.4 MB.
inline std::string manyKeys(int count) {
    std::string out;
    out.reserve(std::size_t(count) * 12);
    char key[32];
    for (int i = 0; i < count; ++i) {
        std::snprintf(key, sizeof key, "\"k%06d\":0", i);
        if (i) out += ',';
        out += key;
    }
    return out;
}

}  // namespace zv::test
