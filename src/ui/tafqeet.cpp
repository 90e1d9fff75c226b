/*
 * Spells an amount in Arabic words by cutting it into groups of three digits. The amount is split
 * into pounds and piasters, each is worded from billions down to the last three digits, and groups
 * equal to zero are skipped. The parts are joined with the Arabic "and", and the unit words and
 * the closing frame are added last.
 */
#include "ui/tafqeet.h"

#include <QStringList>
#include <cmath>
#include <cstdint>

namespace zv {
namespace {

const char16_t* const kOnes[10] = {u"",     u"واحد", u"اثنان", u"ثلاثة",  u"أربعة",
                                   u"خمسة", u"ستة",  u"سبعة",  u"ثمانية", u"تسعة"};
const char16_t* const kTens[10] = {u"",      u"عشرة", u"عشرون", u"ثلاثون", u"أربعون",
                                   u"خمسون", u"ستون", u"سبعون", u"ثمانون", u"تسعون"};
const char16_t* const kHundreds[10] = {u"",        u"مائة",   u"مائتان",  u"ثلاثمائة", u"أربعمائة",
                                       u"خمسمائة", u"ستمائة", u"سبعمائة", u"ثمانمائة", u"تسعمائة"};

struct GroupWord {
    const char16_t* singular;
    const char16_t* dual;
    const char16_t* plural;
    const char16_t* accusative;
};
constexpr GroupWord kBillions{u"مليار", u"ملياران", u"مليارات", u"مليار"};
constexpr GroupWord kMillions{u"مليون", u"مليونان", u"ملايين", u"مليون"};
constexpr GroupWord kThousands{u"ألف", u"ألفان", u"آلاف", u"ألف"};

// The space stands only before the letter, because in Arabic this "and" is written attached to the
// word after it.
const QString kAnd = QStringLiteral(" و");

QString word(const char16_t* w) {
    return QString::fromUtf16(w);
}

QString below100(int n) {
    if (n < 10) return word(kOnes[n]);
    if (n == 10) return QStringLiteral("عشرة");
    if (n == 11) return QStringLiteral("أحد عشر");
    if (n == 12) return QStringLiteral("اثنا عشر");
    if (n < 20) return word(kOnes[n - 10]) + QStringLiteral(" عشر");
    if (n % 10 == 0) return word(kTens[n / 10]);
    // Units come before tens in Arabic: 25 is worded as five and twenty.
    return word(kOnes[n % 10]) + kAnd + word(kTens[n / 10]);
}

QString below1000(int n) {
    QStringList parts;
    if (n / 100 > 0) parts << word(kHundreds[n / 100]);
    if (n % 100 > 0) parts << below100(n % 100);
    return parts.join(kAnd);
}

// One and two are said by the noun's own form without a numeral, 3 to 10 take the plural, and
// larger counts the last form. So 2 thousands is a single word, while 5 thousands is the numeral
// and then the plural.
QString group(int count, const GroupWord& g) {
    if (count == 1) return word(g.singular);
    if (count == 2) return word(g.dual);
    if (count <= 10) return below1000(count) + u' ' + word(g.plural);
    return below1000(count) + u' ' + word(g.accusative);
}

// Expects a count above zero, as zero leaves no parts and gives an empty text. 1234567 splits into
// 1 million, 234 thousands and 567.
QString number(std::int64_t n) {
    const std::int64_t billions = n / 1000000000;
    const int millions = int(n / 1000000 % 1000);
    const int thousands = int(n / 1000 % 1000);
    const int rest = int(n % 1000);
    QStringList parts;
    // Counts of a thousand billions and more are written group by group in billions;
    // the amounts a shop meets stay far below that.
    if (billions > 0) {
        // 5000 billions are worded as five thousand followed by the word for billion; the limit in
        // tafqeet keeps this recursion one level deep.
        if (billions < 1000)
            parts << group(int(billions), kBillions);
        else
            parts << number(billions) + u' ' + word(kBillions.accusative);
    }
    if (millions > 0) parts << group(millions, kMillions);
    if (thousands > 0) parts << group(thousands, kThousands);
    if (rest > 0) parts << below1000(rest);
    return parts.join(kAnd);
}

}  // namespace

QString tafqeet(double amount) {
    double a = std::fabs(amount);
    // Not a number of pounds at all: said as zero rather than as garbage words.
    if (!std::isfinite(a) || a >= 9.0e15) a = 0;
    const double pounds = std::floor(a);
    const auto piasters = static_cast<std::int64_t>(std::round((a - pounds) * 100));
    const auto whole = static_cast<std::int64_t>(pounds);
    // Zero pounds need their own word, since number would give nothing: 0.5 reads as zero pounds
    // and fifty piasters.
    QString text = (whole == 0 ? QStringLiteral("صفر") : number(whole)) + QStringLiteral(" جنيه");
    if (piasters > 0) text += kAnd + number(piasters) + QStringLiteral(" قرش");
    return QStringLiteral("فقط ") + text + QStringLiteral(" لا غير");
}

}  // namespace zv
