#pragma once

// Words the store's operations write into records and notes, shared by its source files.

#include <QString>

namespace zv {

inline const QString kSale = QStringLiteral("sale");          // invoice type
inline const QString kPurchase = QStringLiteral("purchase");  // invoice type
inline const QString kPounds = QStringLiteral(" ج.م");        // the money unit after an amount in notes

}  // namespace zv
