#pragma once

#include <QString>
#include <optional>

namespace zv {

// The demo start option, read once from the query of the start address ("shot", "theme").
// Only tests and developer tools hand the application a start address; the desktop start has
// none, so there the option is off.
struct DemoStart {
    std::optional<QString> shot;  // any value, the empty text included, turns the option on
    std::optional<qint64> theme;  // the "theme" parameter when it is an integer

    static DemoStart fromAddress(const QString& startAddress);

    // Everything but "login" and "customer" starts with the first manager signed in.
    bool signsInManager() const;
};

}  // namespace zv
