#pragma once

// Refusals in tests: compared by what they say, and printed by it in failures.

#include <QString>
#include <optional>
#include <ostream>

#include "data/store_errors.h"

namespace zv {

inline void PrintTo(const Refusal& r, std::ostream* os) {
    *os << "refused: \"" << r.message.toStdString() << '"';
}

namespace test {

// What a returned refusal says; none for none.
inline std::optional<QString> said(const std::optional<Refusal>& refused) {
    return refused ? std::optional<QString>(refused->message) : std::nullopt;
}

}  // namespace test
}  // namespace zv
