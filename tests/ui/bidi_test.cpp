#include <gtest/gtest.h>

#include "ui/bidi.h"

namespace zv {
namespace {

TEST(Bidi, LeftToRightRunsAreIsolated) {
    // "[" and "]" stand for the isolate's start and end.
    const struct {
        const char* text;
        const char* isolated;
    } cases[] = {
        {"2025/03/07  02:05 PM", "[2025/03/07  02:05 PM]"},
        {"التاريخ: 2025/03/07  02:05 PM", "التاريخ: [2025/03/07  02:05 PM]"},
        {"متبقي -230 ج.م", "متبقي [-230] ج.م"},
        {"ت: 010 0123 4567", "ت: [010 0123 4567]"},
        {"IMEI: 356938035643809، 356938035643817", "[IMEI: 356938035643809، 356938035643817]"},
        // Each amount of a sum stands alone: "=" and "×" belong to the Arabic text around them.
        {"9,000 ج.م × 2 = 18,000 ج.م", "[9,000] ج.م × [2] = [18,000] ج.م"},
        {"Galaxy (128GB) أزرق", "[Galaxy (128GB)] أزرق"},
        {"شاحن Anker 20W.", "شاحن [Anker 20W]."},
        {"(رصيد 250 ج.م)", "(رصيد [250] ج.م)"},
        // A Latin model, a count, a plan code and the figures beside them: each on its own.
        {"جراب سامسونج A15 × 1", "جراب سامسونج [A15] × [1]"},
        {"خطة التقسيط T-1 • 0/6 قسط", "خطة التقسيط [T-1] • [0/6] قسط"},
        {"Samsung  •  6221234567890", "[Samsung]  •  [6221234567890]"},
        {"اتوزّع على: فاتورة بيع 40 (2151.00)، فاتورة بيع 41 (10.50)",
         "اتوزّع على: فاتورة بيع [40] ([2151.00])، فاتورة بيع [41] ([10.50])"},
        {"- جراب A15 × 2 (IMEI: 356938035643809)", "- جراب [A15] × [2] ([IMEI: 356938035643809])"},
        {"IMEI صحيح ✓", "[IMEI] صحيح ✓"},
        {"مدفوعة", "مدفوعة"},
        {"", ""},
    };
    for (const auto& c : cases) {
        QString expected = QString::fromUtf8(c.isolated);
        expected.replace(u'[', kLri).replace(u']', kPdi);
        EXPECT_EQ(isolateLtrRuns(QString::fromUtf8(c.text)), expected) << c.text;
        EXPECT_EQ(withoutBidiMarks(isolateLtrRuns(QString::fromUtf8(c.text))), QString::fromUtf8(c.text));
    }
    // Once is enough: isolated text stays as it is.
    const QString once = isolateLtrRuns(QStringLiteral("متبقي -230 ج.م"));
    EXPECT_EQ(isolateLtrRuns(once), once);
    EXPECT_EQ(rtlText(QStringLiteral("Galaxy A15")), QString(kRlm) + ltr(QStringLiteral("Galaxy A15")));
}

}  // namespace
}  // namespace zv
