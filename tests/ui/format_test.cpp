/*
 * Pins down, mostly through tables of input and expected text, how values are shown and read back:
 * money and quantities, typed numbers, dates, day labels, phone numbers and chat addresses. The
 * functions take their input as arguments, the current day included, so the results do not hang on
 * when the tests run. Phone and address belong together, since chatUrl puts a typed number into
 * the same form as waPhone does.
 */
#include <gtest/gtest.h>

#include "ui/format.h"

namespace zv {
namespace {

TEST(Format, MoneyAndQuantity) {
    struct Case {
        double value;
        const char* money;
        const char* qty;
    };
    // At most two decimals are kept and trailing zeros are dropped, so 2345.5 does not become
    // 2,345.50. Grouping follows the rounding: 999.999 rounds to 1000.00 and is shown as 1,000.
    const Case cases[] = {
        {0, "0 ج.م", "0"},
        {2345.678, "2,345.68 ج.م", "2,345.68"},
        {-50, "-50 ج.م", "-50"},
        {2345.5, "2,345.5 ج.م", "2,345.5"},
        {1000, "1,000 ج.م", "1,000"},
        {2.5, "2.5 ج.م", "2.5"},
        {3, "3 ج.م", "3"},
        {1.10, "1.1 ج.م", "1.1"},
        {999.999, "1,000 ج.م", "1,000"},
        {1234567.891, "1,234,567.89 ج.م", "1,234,567.89"},
        {-1234.5, "-1,234.5 ج.م", "-1,234.5"},
        {1.005, "1.01 ج.م", "1.01"},  // halves away from zero, despite 1.00499... in binary
        {-0.001, "0 ج.م", "0"},       // rounds to zero: no sign
        {123, "123 ج.م", "123"},
        {100000, "100,000 ج.م", "100,000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(money(c.value), QString::fromUtf8(c.money)) << c.value;
        EXPECT_EQ(qty(c.value), QString::fromUtf8(c.qty)) << c.value;
    }
}

TEST(Format, ParseNumReadsOnlyPlainDecimals) {
    struct Case {
        const char* text;
        double value;
    };
    // Commas are ignored wherever they stand, so "1,2,3" is 123, and blanks around the number do
    // no harm. What remains must be a number as a whole: "12abc" gives 0, not 12, and so does "3
    // 4". "1e400" is too large for a double and gives 0 rather than infinity.
    const Case cases[] = {
        {"  1,250.5 ", 1250.5},
        {"", 0},
        {"abc", 0},
        {"٣٤", 0},
        {"١٢٫٥", 0},
        {"inf", 0},
        {"nan", 0},
        {"Infinity", 0},
        {"0x10", 0},
        {"12abc", 0},
        {"1e3", 1000},
        {"-2.5", -2.5},
        {"+4", 4},
        {".5", 0.5},
        {"5.", 5},
        {"1e400", 0},
        {"\t7\n", 7},
        {"1,2,3", 123},
        {"- 3", 0},
        {"2.5e-1", 0.25},
        {"3 4", 0},
        {",", 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(parseNum(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Format, DatesUseLatinDigitsAndCapitalMarkers) {
    struct Case {
        DateTime at;
        const char* date;
        const char* day;
        const char* time;
    };
    // Hours 0 and 12 are both written as 12, told apart by AM and PM, and 14 becomes 02. Seconds
    // are cut off, not rounded: 12:30:59 stays 12:30.
    const Case cases[] = {
        {DateTime(2025, 3, 7, 14, 5), "2025/03/07  02:05 PM", "2025/03/07", "02:05 PM"},
        {DateTime(2025, 12, 31, 0, 0), "2025/12/31  12:00 AM", "2025/12/31", "12:00 AM"},
        {DateTime(2026, 1, 2, 12, 30, 59), "2026/01/02  12:30 PM", "2026/01/02", "12:30 PM"},
        {DateTime(2026, 6, 9, 9, 7), "2026/06/09  09:07 AM", "2026/06/09", "09:07 AM"},
        {DateTime(2026, 6, 9, 23, 59), "2026/06/09  11:59 PM", "2026/06/09", "11:59 PM"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fmtDate(c.at), QString::fromUtf8(c.date));
        EXPECT_EQ(fmtDay(c.at), QString::fromUtf8(c.day));
        EXPECT_EQ(fmtTime(c.at), QString::fromUtf8(c.time));
    }
}

TEST(Format, LastDaysLabelsStepByCalendarDays) {
    // Labels are day/month without leading zeros, oldest first, and the given day is the last of
    // them.
    EXPECT_EQ(lastDaysLabels(7, DateTime(2025, 3, 7, 10, 0)),
              QStringList({"1/3", "2/3", "3/3", "4/3", "5/3", "6/3", "7/3"}));
    EXPECT_EQ(lastDaysLabels(3, DateTime(2026, 1, 1, 8, 0)), QStringList({"30/12", "31/12", "1/1"}));
    // Cairo moves its clocks forward at midnight on 25 April 2025: 24-hour steps back from
    // just after midnight on the 26th would land on the 23rd.
    EXPECT_EQ(lastDaysLabels(3, DateTime(2025, 4, 26, 0, 30)), QStringList({"24/4", "25/4", "26/4"}));
    // Zero days is allowed and gives an empty list.
    EXPECT_TRUE(lastDaysLabels(0, DateTime(2025, 3, 7)).isEmpty());
}

TEST(Format, WaPhone) {
    struct Case {
        const char* typed;
        const char* phone;
    };
    // Everything but the digits 0 to 9 is dropped first. Then a leading 00 is taken off, while a
    // single leading 0 gives way to 20: "010 1234-5678" becomes 01012345678 and then 201012345678.
    // Other numbers, such as the one starting with 966, keep their digits, and a short one is not
    // rejected.
    const Case cases[] = {
        {"010 1234-5678", "201012345678"},
        {"(010) 1234 5678", "201012345678"},
        {"+20 10 1234 5678", "201012345678"},
        {"0020 10 1234 5678", "201012345678"},  // international prefix typed as 00
        {"٠١٠١٢٣٤٥٦٧٨", ""},                    // Arabic-Indic digits are dropped too
        {"", ""},
        {"tel: 1234", "1234"},
        {"+966 50 123 4567", "966501234567"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(waPhone(QString::fromUtf8(c.typed)), QString::fromUtf8(c.phone)) << c.typed;
}

TEST(Format, ChatAddressEncodesTheTextAsAUriComponent) {
    const QString text =
        QString::fromUtf8("أهلا *زرفيلا*\nالإجمالي: 1,000 ج.م (شكرا!) ~a_b.c-d'e&f=g?h#i+j/k");
    const QUrl url = chatUrl(QStringLiteral("010-1234-5678"), text);
    // The characters &, =, ?, #, + and / are encoded, as they could otherwise end or split the
    // text parameter; the line break becomes %0A. Marks such as *, !, ' and the brackets stay as
    // typed.
    EXPECT_EQ(
        url.toString(QUrl::FullyEncoded),
        QStringLiteral(
            "https://wa.me/201012345678?text="
            "%D8%A3%D9%87%D9%84%D8%A7%20*%D8%B2%D8%B1%D9%81%D9%8A%D9%84%D8%A7*%0A%D8%A7%D9%84%D8%A5%D8%AC%D9%"
            "85"
            "%D8%A7%D9%84%D9%8A%3A%201%2C000%20%D8%AC.%D9%85%20(%D8%B4%D9%83%D8%B1%D8%A7!)%20~a_b.c-d'e%26f%"
            "3Dg%3Fh%23i%2Bj%2Fk"));
    // Without a phone number the address still carries the text, with nothing between the slash
    // and the question mark.
    EXPECT_EQ(chatUrl(QString(), QStringLiteral("a b")).toString(QUrl::FullyEncoded),
              QStringLiteral("https://wa.me/?text=a%20b"));
}

}  // namespace
}  // namespace zv
