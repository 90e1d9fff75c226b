/*
 * Text is handled one UTF-16 unit at a time: normalizeSerial folds typed variants into one
 * spelling, while the two IMEI functions build the same Luhn sum from the right.
 */
#include "data/serials.h"

#include <stdexcept>

namespace zv {

QString normalizeSerial(const QString& text) {
    const QString t = text.trimmed();
    QString out;
    out.reserve(t.size());
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669) {
            out.append(QChar(u'0' + (u - 0x0660)));
        } else if (u == u' ' || u == u'-' || u == u'/') {
            continue;
        } else {
            out.append(c.toUpper());
        }
    }
    return out;
}

bool isValidImei(const QString& text) {
    if (text.size() != 15) return false;
    int sum = 0;
    for (int i = 0; i < 15; ++i) {
        const char16_t u = text[14 - i].unicode();  // i counts from the check digit
        if (u < u'0' || u > u'9') return false;
        int d = u - u'0';
        if (i % 2 == 1) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    return sum % 10 == 0;
}

QString withImeiCheckDigit(const QString& text) {
    if (text.size() < 14) throw std::invalid_argument("an IMEI body needs 14 digits");
    int sum = 0;
    for (int i = 0; i < 14; ++i) {
        int d = text[13 - i].unicode() - u'0';
        // The body ends just before the check digit, so its last digit is already a doubled
        // position: even i here, odd i in isValidImei.
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9) d -= 9;
        }
        sum += d;
    }
    // The outer % 10 turns 10 into 0 when the sum already ends in 0; a sum of 52 gives 8.
    return text + QChar(u'0' + (10 - sum % 10) % 10);
}

}  // namespace zv
