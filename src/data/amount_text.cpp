/*
 * Rounds first, then builds the text from the absolute value's digits, so the grouping never meets
 * a minus sign; the sign goes back last.
 */
#include "data/amount_text.h"

#include <cmath>

#include "data/money.h"

namespace zv {

QString amountText(double value) {
    if (std::isnan(value)) return QStringLiteral("NaN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    const double r = round2(value);
    // Fixed notation keeps large amounts free of an exponent, which the split at the point relies
    // on.
    QString digits = QString::number(std::fabs(r), 'f', 2);
    QString fraction = digits.section(u'.', 1);
    QString whole = digits.section(u'.', 0, 0);
    while (fraction.endsWith(u'0')) fraction.chop(1);
    QString grouped;
    grouped.reserve(whole.size() + whole.size() / 3);
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // True when a multiple of three digits remains: 1234567 gets commas at i = 1 and 4.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += u',';
        grouped += whole[i];
    }
    // A value that rounds to zero is written without a sign.
    const bool negative = r < 0;
    return (negative ? QStringLiteral("-") : QString()) + grouped +
           (fraction.isEmpty() ? QString() : QStringLiteral(".") + fraction);
}

}  // namespace zv
