#pragma once

#include <QString>

namespace zv {

// An amount of pounds in Arabic words, in the frame receipts print under the figures:
// "فقط ... جنيه [و... قرش] لا غير". The sign is ignored.
QString tafqeet(double amount);

}  // namespace zv
