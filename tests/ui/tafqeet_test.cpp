/*
 * Compares the Arabic wording that tafqeet() gives an amount of money with whole expected strings,
 * so spelling, joining words and currency words must all match exactly. Whole amounts are listed
 * as number words alone and wrapped by frame(). Amounts with piasters are written out in full,
 * since their second currency word falls inside that wrapping.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ui/tafqeet.h"

namespace zv {
namespace {

// Takes UTF-8 number words and fits only amounts without a piaster part.
QString frame(const char* pounds) {
    return QStringLiteral("فقط ") + QString::fromUtf8(pounds) + QStringLiteral(" جنيه لا غير");
}

TEST(Tafqeet, WholePounds) {
    struct Case {
        double amount;
        const char* words;
    };
    const Case cases[] = {
        // units, teens, tens
        {0, "صفر"},
        {1, "واحد"},
        {2, "اثنان"},
        {7, "سبعة"},
        {10, "عشرة"},
        {11, "أحد عشر"},
        {12, "اثنا عشر"},
        {13, "ثلاثة عشر"},
        {19, "تسعة عشر"},
        {20, "عشرون"},
        {21, "واحد وعشرون"},
        {99, "تسعة وتسعون"},
        // hundreds
        {100, "مائة"},
        {200, "مائتان"},
        {305, "ثلاثمائة وخمسة"},
        {999, "تسعمائة وتسعة وتسعون"},
        // thousands: 1, 2, 3-10, 11 and more
        {1000, "ألف"},
        {1001, "ألف وواحد"},
        {2000, "ألفان"},
        {3000, "ثلاثة آلاف"},
        {10000, "عشرة آلاف"},
        {11000, "أحد عشر ألف"},
        {100000, "مائة ألف"},
        {105000, "مائة وخمسة ألف"},
        // millions
        {1000000, "مليون"},
        {2000000, "مليونان"},
        {5000000, "خمسة ملايين"},
        {10000000, "عشرة ملايين"},
        {25000000, "خمسة وعشرون مليون"},
        {1234567, "مليون ومائتان وأربعة وثلاثون ألف وخمسمائة وسبعة وستون"},
        // billions
        {1000000000, "مليار"},
        {2000000000, "ملياران"},
        {3000000000, "ثلاثة مليارات"},
        {12000000000, "اثنا عشر مليار"},
        {2002002002, "ملياران ومليونان وألفان واثنان"},
        // the sign is ignored
        {-20, "عشرون"},
        {-0.0, "صفر"},
    };
    for (const auto& c : cases) EXPECT_EQ(tafqeet(c.amount), frame(c.words)) << c.amount;
}

TEST(Tafqeet, Piasters) {
    struct Case {
        double amount;
        const char* text;
    };
    // Worked through: 3.999 keeps 3 pounds, and its 99.9 piasters round to 100, read as a hundred
    // piasters. In 2.004 the 0.4 rounds to 0, and the piaster part is left out. In binary 0.29 *
    // 100 falls just under 29, so cutting instead of rounding would read 28.
    const Case cases[] = {
        {15.5, "فقط خمسة عشر جنيه وخمسون قرش لا غير"},
        {1250.75, "فقط ألف ومائتان وخمسون جنيه وخمسة وسبعون قرش لا غير"},
        {0.25, "فقط صفر جنيه وخمسة وعشرون قرش لا غير"},
        {0.01, "فقط صفر جنيه وواحد قرش لا غير"},
        {0.29, "فقط صفر جنيه وتسعة وعشرون قرش لا غير"},
        // piasters are rounded on their own: the pounds never grow
        {3.999, "فقط ثلاثة جنيه ومائة قرش لا غير"},
        {2.004, "فقط اثنان جنيه لا غير"},
        {-7.5, "فقط سبعة جنيه وخمسون قرش لا غير"},
    };
    for (const auto& c : cases) EXPECT_EQ(tafqeet(c.amount), QString::fromUtf8(c.text)) << c.amount;
}

TEST(Tafqeet, AmountsThatAreNotNumbersReadAsZero) {
    // Converting NaN or infinity to an integer is undefined in C++, so such amounts need an answer
    // before they are split into digits.
    EXPECT_EQ(tafqeet(std::nan("")), frame("صفر"));
    EXPECT_EQ(tafqeet(INFINITY), frame("صفر"));
}

}  // namespace
}  // namespace zv
