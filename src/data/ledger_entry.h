#pragma once

#include <QString>

#include "platform/date_time.h"

namespace zv {

// One line of a party statement; built on demand, never stored.
struct LedgerEntry {
    DateTime date;
    QString title;
    QString detail;
    double amount = 0;  // its effect on what the party owes: positive adds, negative takes off
};

}  // namespace zv
