/*
 * Checks the clean-up of typed serials and the rules for phone IMEI numbers. Serials are compared
 * with their canonical form and normalized twice. IMEIs are built from 14 digits, then damaged to
 * show that the validator refuses them.
 */
#include <gtest/gtest.h>

#include "data/serials.h"

using namespace zv;

TEST(NormalizeSerial, CanonicalForm) {
    struct Case {
        QString typed, canonical;
    };
    const Case cases[] = {
        {QStringLiteral(" ٣٥-6/a b "), "356AB"},
        {"   ", ""},
        {"", ""},
        {QStringLiteral("٠١٢٣٤٥٦٧٨٩"), "0123456789"},
        // Extended Arabic-Indic digits are not mapped; inner tabs and non-breaking spaces stay.
        {QStringLiteral("۱۲"), QStringLiteral("۱۲")},
        {QStringLiteral("a\tb\u00A0c"), QStringLiteral("A\tB\u00A0C")},
        {"\n35 69-01/ab\t", "356901AB"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeSerial(c.typed), c.canonical) << c.typed.toStdString();
        // A serial that is already canonical must come back unchanged, so normalizing twice does
        // no harm.
        EXPECT_EQ(normalizeSerial(normalizeSerial(c.typed)), c.canonical) << "not idempotent";
    }
}

TEST(Imei, CheckDigitRoundTripAndEverySingleDigitChangeFails) {
    const QString bodies[] = {"35693803564380", "00000000000000", "99999999999999", "49015420323751"};
    for (const QString& body : bodies) {
        const QString imei = withImeiCheckDigit(body);
        ASSERT_EQ(imei.size(), 15);
        ASSERT_TRUE(imei.startsWith(body));
        EXPECT_TRUE(isValidImei(imei)) << imei.toStdString();
        // Tries the nine other digits at each of the 15 places, 135 changes per number.
        for (int pos = 0; pos < 15; ++pos) {
            for (char16_t d = u'0'; d <= u'9'; ++d) {
                if (imei[pos] == QChar(d)) continue;
                QString changed = imei;
                changed[pos] = QChar(d);
                EXPECT_FALSE(isValidImei(changed)) << changed.toStdString();
            }
        }
    }
    // By the Luhn rule every second digit is doubled and its digits added: 30 from those and 22
    // from the rest make 52, so 8 brings the sum to 60.
    EXPECT_EQ(withImeiCheckDigit("49015420323751"), "490154203237518");  // a published example
}

TEST(Imei, RejectsAnythingButFifteenAsciiDigits) {
    const QString valid = "490154203237518";
    // Several cases are 15 characters long, so a length check alone would let them through.
    const QString cases[] = {
        "49015420323751",                   // 14 digits
        "4901542032375180",                 // 16 digits
        QStringLiteral("٤٩٠١٥٤٢٠٣٢٣٧٥١٨"),  // the same digits in Arabic-Indic
        valid + "\n",
        " " + valid.left(14),
        "49015420323751X",
        "",
    };
    ASSERT_TRUE(isValidImei(valid));
    for (const QString& c : cases) EXPECT_FALSE(isValidImei(c)) << c.toStdString();
    // A body of 13 digits is refused with an exception, not padded.
    EXPECT_THROW(withImeiCheckDigit("1234567890123"), std::invalid_argument);
}
