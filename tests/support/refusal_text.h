#pragma once

// Refusals in tests: compared by what they say, and printed by it in failures.

#include <QString>
#include <optional>
#include <ostream>
#include <type_traits>

#include "data/store_errors.h"

namespace zv {

inline void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "refused: \"" << r.message.toStdString() << '"';
}

namespace test {

// What a returned refusal says; none for none.
template <class R>
std::optional<QString> said(const std::optional<R>& refused) {
    static_assert(std::is_base_of_v<Refusal, R>);
    return refused ? std::optional<QString>(refused->message) : std::nullopt;
}

}  // namespace test
}  // namespace zv
