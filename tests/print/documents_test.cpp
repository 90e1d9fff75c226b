/*
 * Renders shop documents to PDF through Docs and checks the finished bytes: text, fonts, page
 * sizes, titles and the QR codes read back from a rendered picture. Small builders supply one
 * fixed sale, repair ticket and installment plan; a test alters its own copy, asks docs() for a
 * PDF through wait(), and hands it to the probe helpers. Expected amounts are written out by hand
 * from the builders' numbers, so changing a builder means recomputing the texts in the tests that
 * use it.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "print/documents.h"
#include "support/pdf_probe.h"
#include "support/wait.h"
#include "ui/format.h"
#include "ui/tafqeet.h"

using namespace zv;

namespace {

// The footer is a parameter because one receipt case needs it empty; the name, address and phone
// stay fixed since tests search for them literally.
AppSettings shop(QString footer = QStringLiteral("شكراً لتعاملكم معنا")) {
    AppSettings s;
    s.storeName = QStringLiteral("زرفيلا موبايل");
    s.address = QStringLiteral("شارع التحرير، الدقي");
    s.phone = QStringLiteral("01001234567");
    s.footer = footer;
    return s;
}

// The baseline that tests alter: 1 x 350 + 2 x 75.5 + 2 x 9000 = 18,501, fully paid and without a
// discount. The last line carries two serials to match its quantity of 2.
Invoice sale() {
    Invoice inv;
    inv.id = "i15";
    inv.number = 15;
    inv.type = "sale";
    inv.partyName = QStringLiteral("محمود حسن");
    inv.lines = {
        Line("p1", QStringLiteral("شاحن سريع"), 1, 350, 200),
        Line("p2", QStringLiteral("جراب سيليكون"), 2, 75.5, 30),
        Line("p3", QStringLiteral("موبايل سامسونج"), 2, 9000, 8000, {"356938035643809", "356938035643817"})};
    // Has to follow the lines, because total() is worked out from them; set earlier, the sale
    // would not start out as fully paid.
    inv.paid = inv.total();
    inv.date = DateTime(2026, 3, 1, 18, 5);
    inv.cashier = QStringLiteral("سارة");
    return inv;
}

// Runs the asynchronous load again on each call, so a test can use the result as a temporary and
// keeps no Docs between cases.
Docs docs() {
    return test::wait(Docs::load());
}

// Returns the names sorted, so the order of fonts inside the PDF does not matter. It also checks
// embedding on the way, so a font that is merely referenced fails the test even when its name is
// right.
QStringList fontNames(const QByteArray& pdf) {
    QStringList out;
    for (const auto& f : test::pdfFonts(pdf)) {
        EXPECT_TRUE(f.embedded) << f.name.toStdString();
        out << f.name;
    }
    out.sort();
    return out;
}
// Must stay in sorted order, as it is compared directly with the sorted list from fontNames().
// Exact equality also rejects an extra fallback font.
const QStringList kBothFonts{"IBMPlexSansArabic-Bold", "IBMPlexSansArabic-Regular"};

// Readers of a PDF guess the blanks inside Arabic text from the glyph positions and order a
// row's cells as they like, so texts are compared without blanks, each on its own.
QString flat(QString s) {
    // Line breaks go too, so a phrase that wraps on narrow paper still matches as one piece.
    s.remove(QRegularExpression("\\s+"));
    return s;
}
// Checks each part as a substring of the flattened text, or its absence when present is false. For
// absence, a part must not occur inside other printed text: a short number could match within a
// longer one. Failures do not stop the loop, so one run lists the missing parts together.
void expectTexts(const QString& text, const QStringList& parts, bool present = true) {
    const QString all = flat(text);
    for (const QString& p : parts)
        EXPECT_EQ(all.contains(flat(p)), present)
            << (present ? "missing: " : "unexpected: ") << p.toStdString() << "\nin:\n"
            << text.toStdString();
}

}  // namespace

// The page is as wide as the printable strip, not the paper: 204.09 points is 72 mm for 80 mm
// paper, and 136.06 points is 48 mm for 58 mm.
TEST(RollReceipt, PaperWidthsFontsTextsAndQr) {
    struct Case {
        int paperMm;
        double width;
    } cases[] = {{80, 204.09}, {58, 136.06}};
    const Invoice inv = sale();
    for (const auto& c : cases) {
        const QByteArray pdf = test::wait(docs().receipt(shop(), inv, false, c.paperMm));
        EXPECT_EQ(fontNames(pdf), kBothFonts);
        const auto sizes = test::pdfPageSizes(pdf);
        // Stops the test here on a wrong page count, since the next line indexes the first page. A
        // roll receipt is one continuous page, whatever its length.
        ASSERT_EQ(sizes.size(), 1);
        EXPECT_NEAR(sizes[0].width(), c.width, 0.5);  // the PDF writer keeps whole points
        EXPECT_EQ(test::pdfTitle(pdf), "Zarvela");
        const QString t = test::pdfText(pdf);
        // Lines show quantity times price, so 2 x 75.5 appears as 151, and the time 18:05 prints
        // on a twelve-hour clock as 06:05.
        expectTexts(t, {"زرفيلا موبايل",
                        "التحرير،",
                        "الدقي",
                        "01001234567",
                        "فاتورة بيع رقم 15",
                        "التاريخ",
                        "2026/03/01",
                        "06:05",
                        "العميل",
                        "محمود حسن",
                        "الكاشير",
                        "سارة",
                        "شاحن سريع",
                        "350 ج.م",
                        "جراب سيليكون",
                        "151 ج.م",
                        "موبايل سامسونج",
                        "IMEI: 356938035643809، 356938035643817",
                        "18,000 ج.م",
                        "الصافي",
                        "18,501 ج.م",
                        "المدفوع",
                        tafqeet(18501),
                        "شكراً لتعاملكم معنا"});
        // These rows appear only when they say something: this sale has no rest to pay, no
        // discount (so no separate total before the net) and no online source.
        expectTexts(t, {"المتبقي", "الخصم", "الإجمالي", "المصدر"}, false);
        // Read back from the picture the thermal printer gets.
        EXPECT_EQ(test::decodeQr(test::renderPage(pdf, 0, 203.2)), QStringList{"ZARVELA:INV:15"});
    }
}

// Each case changes one aspect of the paid sale and names texts that must appear or vanish. The
// first two pin the rounding limit: a rest of 0.005 prints no row, while 0.01 does. Settled money
// counts with paid money, so 501 + 18,000 covers the 18,501 and leaves nothing due.
TEST(RollReceipt, RowsThatDependOnTheInvoice) {
    struct Case {
        const char* what;
        std::function<void(Invoice&)> change;
        QStringList shown, hidden;
        QString footer = QStringLiteral("شكراً لتعاملكم معنا");
    } cases[] = {
        {"remaining of 0.005 is nothing", [](Invoice& i) { i.paid = i.total() - 0.005; }, {}, {"المتبقي"}},
        {"remaining of 0.01 shows",
         [](Invoice& i) { i.paid = i.total() - 0.01; },
         {"المتبقي", "0.01 ج.م"},
         {}},
        {"settled later counts as paid",
         [](Invoice& i) { i.paid = 501, i.settled = i.total() - 501; },
         {},
         {"المتبقي"}},
        {"credit sale owes the rest", [](Invoice& i) { i.paid = 501; }, {"المتبقي", "18,000 ج.م"}, {}},
        {"overpaid shows the negative rest",
         [](Invoice& i) { i.paid = i.total() + 20; },
         {"المتبقي", "20 ج.م"},
         {}},
        {"discount adds total and discount",
         [](Invoice& i) {
             // The discount comes first because total() already subtracts it: 18,501 - 1 = 18,500.
             // Paying before that would leave the invoice overpaid by 1 and bring back the
             // remaining row that this case expects hidden.
             i.discount = 1;
             i.paid = i.total();
         },
         {"الإجمالي", "18,501 ج.م", "الخصم", "1 ج.م", "18,500 ج.م"},
         {"المتبقي"}},
        {"purchase names the supplier",
         [](Invoice& i) { i.type = "purchase"; },
         {"المورد", "فاتورة شراء رقم 15"},
         {"العميل"}},
        {"online order shows its source",
         [](Invoice& i) { i.source = "online"; },
         {"المصدر", "طلب أونلاين"},
         {}},
        {"no cashier, no row", [](Invoice& i) { i.cashier.clear(); }, {}, {"الكاشير"}},
        {"a return prints its label and the positive amount in words",
         [](Invoice& i) {
             // Quantities turn negative before paid is copied, so both amounts are -18,501 and the
             // rest is zero. The words must still be those of the positive 18,501.
             i.returnOf = "i9";
             for (auto& l : i.lines) l.qty = -l.qty;
             i.paid = i.total();
         },
         {"مرتجع مبيعات رقم 15", tafqeet(18501), "18,501"},
         {"المتبقي"}},
        {"empty footer adds nothing", [](Invoice&) {}, {}, {"شكراً لتعاملكم معنا"}, ""},
    };
    for (const auto& c : cases) {
        // A fresh invoice for each case, so one change cannot leak into the next.
        Invoice inv = sale();
        c.change(inv);
        const QString t = test::pdfText(test::wait(docs().receipt(shop(c.footer), inv, false, 80)));
        // Adds the case name to failures reported below, which would otherwise all point at the
        // same two lines.
        SCOPED_TRACE(c.what);
        expectTexts(t, c.shown);
        expectTexts(t, c.hidden, false);
    }
}

// Covers a partly paid, discounted sale: 18,501 - 1 = 18,500 net, less 10,000 paid, leaves 8,500.
TEST(A4Invoice, PageTitleTableAndQr) {
    Invoice inv = sale();
    inv.discount = 1;
    inv.paid = 10000;
    // The roll width of 58 is passed on purpose along with the A4 flag; the sizes checked below
    // show that it has no effect on an A4 page.
    const QByteArray pdf = test::wait(docs().receipt(shop(), inv, true, 58));
    EXPECT_EQ(fontNames(pdf), kBothFonts);
    const auto sizes = test::pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 595.28, 0.5);
    EXPECT_NEAR(sizes[0].height(), 841.89, 0.5);
    EXPECT_EQ(test::pdfTitle(pdf), "فاتورة بيع 15");
    const QString t = test::pdfText(pdf);
    expectTexts(t, {"زرفيلا موبايل",   "01001234567",  "فاتورة بيع رقم 15",
                    "2026/03/01",      "العميل:",      "محمود حسن",
                    "الصنف",           "الكمية",       "السعر",
                    "الإجمالي",        "شاحن سريع",    "جراب سيليكون",
                    "75.5 ج.م",        "151 ج.م",      "IMEI: 356938035643809،",
                    "356938035643817", "9,000 ج.م",    "18,000 ج.م",
                    "الخصم",           "الصافي",       "18,500 ج.م",
                    "المدفوع",         "10,000 ج.م",   "المتبقي",
                    "8,500 ج.م",       tafqeet(18500), "شكراً لتعاملكم معنا"});
    // The sale does have a cashier, but the A4 layout leaves that row out, unlike the roll
    // receipt.
    expectTexts(t, {"الكاشير", "سارة", "المصدر"}, false);
    EXPECT_EQ(test::decodeQr(test::renderPage(pdf, 0, 150)), QStringList{"ZARVELA:INV:15"});
}

TEST(A4Invoice, ManyLinesContinueOnTheNextPage) {
    Invoice inv = sale();
    inv.lines.clear();
    // Line i costs i, so the sum is 60 x 61 / 2 = 1,830 and a line lost at the page break would
    // change the total.
    for (int i = 1; i <= 60; ++i) inv.lines.push_back(Line("p", "صنف رقم " + QString::number(i), 1, i, 0));
    const QByteArray pdf = test::wait(docs().receipt(shop(), inv, true, 80));
    ASSERT_GE(test::pdfPageSizes(pdf).size(), 2);
    expectTexts(test::pdfText(pdf, 0), {"صنف رقم 1"});
    // The net amount belongs after the last row, so it must not appear on a first page whose table
    // continues.
    expectTexts(test::pdfText(pdf, 0), {"الصافي"}, false);
    expectTexts(test::pdfText(pdf), {"صنف رقم 60", "الصافي", "1,830 ج.م"});
}

namespace {
// Estimate, deposit and warranty start at zero, the values for which the receipt omits their rows.
// The passcode's digits occur in no other field, so finding them in a PDF means the code itself
// was printed.
RepairTicket ticket() {
    RepairTicket t;
    t.number = 1001;
    t.createdAt = DateTime(2026, 3, 1, 11, 30);
    t.customerName = QStringLiteral("أحمد علي");
    t.phone = QStringLiteral("01112223334");
    t.deviceName = QStringLiteral("آيفون 12");
    t.imei = "356938035643809";
    t.issue = QStringLiteral("الشاشة مكسورة");
    t.accessories = QStringLiteral("جراب وشاحن");
    t.passcode = "7391";
    t.estimate = 0;
    t.deposit = 0;
    t.warrantyDays = 0;
    return t;
}
}  // namespace

// The two cases cover both paper widths and both states of the optional rows: all three zero and
// hidden, then all three set and shown with their units.
TEST(RepairReceipt, TextsRowsAndQr) {
    struct Case {
        int paperMm;
        double width;
        double estimate, deposit;
        int warranty;
        QStringList shown, hidden;
    } cases[] = {
        {80, 204.09, 0, 0, 0, {}, {"التكلفة المبدئية", "المقدم", "ضمان الصيانة"}},
        {58,
         136.06,
         800,
         150,
         30,
         {"التكلفة المبدئية", "800 ج.م", "المقدم", "150 ج.م", "ضمان الصيانة", "30 يوم"},
         {}},
    };
    for (const auto& c : cases) {
        RepairTicket t = ticket();
        t.estimate = c.estimate, t.deposit = c.deposit, t.warrantyDays = c.warranty;
        const QByteArray pdf = test::wait(docs().repairReceipt(shop(), t, c.paperMm));
        EXPECT_EQ(fontNames(pdf), kBothFonts);
        // value(0) yields an invalid size for an empty list, so a PDF without pages fails this
        // check instead of reading out of range.
        EXPECT_NEAR(test::pdfPageSizes(pdf).value(0).width(), c.width, 0.5);
        const QString text = test::pdfText(pdf);
        expectTexts(text, {"زرفيلا موبايل", "إيصال استلام جهاز للصيانة", "R-1001", "2026/03/01", "11:30",
                           "العميل", "أحمد علي", "الموبايل", "01112223334", "الجهاز", "آيفون 12", "IMEI",
                           "356938035643809", "العطل: الشاشة مكسورة", "المستلم معاه: جراب وشاحن",
                           "برجاء الاحتفاظ بالإيصال لاستلام الجهاز", "شكراً لتعاملكم معنا"});
        expectTexts(text, c.shown);
        expectTexts(text, c.hidden, false);
        expectTexts(text, {"7391"}, false);  // the unlock code never prints
        EXPECT_EQ(test::decodeQr(test::renderPage(pdf, 0, 203.2)), QStringList{"ZARVELA:R-1001"});
    }
}

TEST(RepairLabel, CutsLongTextsAndCarriesTheCode) {
    RepairTicket t = ticket();
    // The name is too long for the label and ends in a marker word. Its first word must survive
    // while the marker disappears, which proves the text was cut and not wrapped onto more lines.
    t.deviceName =
        QStringLiteral("سامسونج جالاكسي ألترا الإصدار الخاص باللون الأزرق الداكن مع ذاكرة كبيرة جدا نهاية");
    // Three lines, of which the label keeps two; the third exists only to be found missing.
    t.issue = QStringLiteral("سطر أول من العطل\nسطر تاني من العطل\nسطر تالت مش هيظهر");
    const QByteArray pdf = test::wait(docs().repairLabel(t, 80));
    EXPECT_EQ(fontNames(pdf), kBothFonts);
    const QString text = test::pdfText(pdf);
    expectTexts(text, {"R-1001", "سامسونج", "أحمد علي", "01112223334", "2026/03/01", "سطر أول من العطل",
                       "سطر تاني من العطل"});
    // The ticket's time is checked as absent too: the label prints the date alone.
    expectTexts(text, {"نهاية", "سطر تالت مش هيظهر", "11:30"}, false);
    EXPECT_EQ(test::decodeQr(test::renderPage(pdf, 0, 203.2)), QStringList{"ZARVELA:R-1001"});
}

namespace {
// Builds monthly dues of 1,250 starting on 2026/04/01. The stored index starts at 40, so a table
// that printed it instead of its own row number would be noticed.
InstallmentPlan plan(int dues) {
    InstallmentPlan p;
    p.number = 7;
    for (int i = 0; i < dues; ++i) {
        Installment due;
        due.index = 40 + i;  // the table numbers the rows itself
        // Counts from the fixed first date, so row i falls exactly i months later: 12 dues end on
        // 2027/03/01 and 48 on 2030/03/01.
        due.due = DateTime(2026, 4, 1).addMonths(i);
        due.amount = 1250;
        p.schedule.push_back(due);
    }
    return p;
}
// Holds the cases that decide where the text is split: blank space around the whole, an indented
// line beginning with the signature word, a real signature line at the start of its row, and a
// note after it. The split happens at the real signature line, and the note moves along with it.
const QString kContract = QStringLiteral(
    "  عقد بيع بالتقسيط\n"
    "التاريخ: 2026/03/01\n"
    "\n"
    "الطرف الأول: زرفيلا موبايل\n"
    "   توقيع مش في أول السطر\n"
    "الطرف الثاني: محمود حسن\n"
    "توقيع البائع: ________  توقيع المشتري: ________\n"
    "\n"
    "ملاحظة بعد التوقيع\n  ");
}  // namespace

TEST(Contract, BodyScheduleSignaturesAndFooters) {
    const QByteArray pdf = test::wait(docs().installmentContract(shop(), plan(12), kContract));
    EXPECT_EQ(fontNames(pdf), kBothFonts);
    ASSERT_EQ(test::pdfPageSizes(pdf).size(), 1);
    EXPECT_NEAR(test::pdfPageSizes(pdf)[0].height(), 841.89, 0.5);
    EXPECT_EQ(test::pdfTitle(pdf), "عقد T-7");
    const QString t = test::pdfText(pdf);
    expectTexts(t, {"عقد بيع بالتقسيط", "الطرف الأول", "توقيع مش في أول السطر", "جدول الأقساط", "القسط",
                    "تاريخ الاستحقاق", "القيمة", "توقيع الاستلام", "2026/04/01", "2027/03/01", "1,250 ج.م",
                    "توقيع البائع", "ملاحظة بعد التوقيع", "زرفيلا موبايل • عقد", "T-7", "صفحة 1/1"});
    // The first date would belong to a thirteenth due, one past the end; 40 is the stored index of
    // the first row.
    expectTexts(t, {"2027/04/01", "40"}, false);
    const QString f = flat(t);
    // The indented line stays in the body; the signature block follows the schedule.
    EXPECT_LT(f.indexOf(flat("توقيع مش في أول السطر")), f.indexOf(flat("جدول الأقساط")));
    // The last due date stands for the end of the table. Presence was checked above, which matters
    // because indexOf() gives -1 for a missing text and could satisfy an order check by accident.
    EXPECT_GT(f.indexOf(flat("توقيع البائع")), f.indexOf("2027/03/01"));
    EXPECT_GT(f.indexOf(flat("ملاحظة بعد التوقيع")), f.indexOf("2027/03/01"));
    // Looks for row numbers in the unflattened text, as removing blanks would glue them to
    // neighbouring digits. The pattern wants a non-digit or an edge on both sides, so 12 inside a
    // longer number does not count.
    for (int n : {1, 12})
        EXPECT_TRUE(QRegularExpression(QString("(^|\\D)%1(\\D|$)").arg(n)).match(t).hasMatch()) << n;
}

// With 48 dues the table needs more than one page. Each page must carry the footer with its own
// number and the same page count, and the signatures must be on the last page.
TEST(Contract, LongScheduleNumbersEveryPage) {
    const QByteArray pdf = test::wait(docs().installmentContract(shop(), plan(48), kContract));
    const int pages = int(test::pdfPageSizes(pdf).size());
    ASSERT_GE(pages, 2);
    for (int i = 0; i < pages; ++i) {
        const QString t = test::pdfText(pdf, i);
        expectTexts(t, {"زرفيلا موبايل • عقد", "T-7", QString("صفحة %1/%2").arg(i + 1).arg(pages)});
    }
    expectTexts(test::pdfText(pdf, pages - 1), {"توقيع البائع"});
    expectTexts(test::pdfText(pdf), {"2030/03/01"});
}

// Either half of the contract text may be missing: a text that starts with the signature has no
// body, and one without a signature has nothing to place after the schedule. The schedule prints
// in both.
TEST(Contract, TextWithoutBodyOrSignature) {
    const QString onlySign =
        test::pdfText(test::wait(docs().installmentContract(shop(), plan(1), "توقيع البائع")));
    expectTexts(onlySign, {"جدول الأقساط", "توقيع البائع"});
    const QString noSign = test::pdfText(test::wait(docs().installmentContract(shop(), plan(1), "عقد\nسطر")));
    expectTexts(noSign, {"عقد", "سطر", "جدول الأقساط"});
}

TEST(Documents, PagesHaveTheExactPaperSize) {
    struct Case {
        const char* what;
        QByteArray pdf;
        double width, height;  // 0: as tall as the content
    };
    const Invoice inv = sale();
    const Case cases[] = {
        {"roll 80", test::wait(docs().receipt(shop(), inv, false, 80)), 204.09, 0},
        {"roll 58", test::wait(docs().receipt(shop(), inv, false, 58)), 136.06, 0},
        {"repair label 58", test::wait(docs().repairLabel(ticket(), 58)), 136.06, 0},
        {"A4 invoice", test::wait(docs().receipt(shop(), inv, true, 80)), 595.28, 841.89},
        {"contract", test::wait(docs().installmentContract(shop(), plan(3), kContract)), 595.28, 841.89},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto sizes = test::pdfPageSizes(c.pdf);
        ASSERT_FALSE(sizes.isEmpty());
        for (const QSizeF& s : sizes) {
            // Much tighter than the 0.5 allowed elsewhere: a width rounded to 204 points would be
            // 0.09 off and fail here.
            EXPECT_NEAR(s.width(), c.width, 0.006);
            if (c.height > 0) {
                EXPECT_NEAR(s.height(), c.height, 0.006);
            }
        }
        // Nothing moved off the page by the exact size: the shop's name still heads it.
        if (c.height > 0 && QString(c.what) == "A4 invoice")
            expectTexts(test::pdfText(c.pdf), {"زرفيلا موبايل", "شكراً لتعاملكم معنا"});
    }
}

// Scanners and phone cameras see a document at many resolutions; the code must read at each.
TEST(Documents, QrCodesDecodeAtEveryResolution) {
    const Invoice inv = sale();
    struct Case {
        const char* what;
        QByteArray pdf;
        QString payload;
    };
    // Each PDF is made once and then rendered at five resolutions in two ways, so a failure
    // depends on the picture and not on a new document.
    const Case cases[] = {
        {"A4 invoice", test::wait(docs().receipt(shop(), inv, true, 80)), "ZARVELA:INV:15"},
        {"roll 80", test::wait(docs().receipt(shop(), inv, false, 80)), "ZARVELA:INV:15"},
        {"roll 58", test::wait(docs().receipt(shop(), inv, false, 58)), "ZARVELA:INV:15"},
        {"repair receipt", test::wait(docs().repairReceipt(shop(), ticket(), 80)), "ZARVELA:R-1001"},
        {"repair label", test::wait(docs().repairLabel(ticket(), 58)), "ZARVELA:R-1001"},
    };
    // Both the printing raster and a PDF reader's picture (whose seams between separately
    // filled squares broke the code at some resolutions).
    for (const auto& c : cases)
        for (double dpi : {150.0, 200.0, 250.0, 300.0, 600.0}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(int(dpi)) + " dpi");
            // Comparing with a one-item list requires exactly one code on the page, so a second or
            // repeated code fails as well as an unreadable one.
            EXPECT_EQ(test::decodeQr(test::renderPage(c.pdf, 0, dpi)), QStringList{c.payload});
            EXPECT_EQ(test::decodeQr(test::renderPageByReader(c.pdf, 0, int(dpi))), QStringList{c.payload});
        }
}

namespace {
// The first line of the page that holds the text, as it reads from left to right.
QString lineWith(const QStringList& lines, const QString& part) {
    // When nothing matches, the empty result makes the caller's contains() check fail, and the
    // caller then prints the whole page text.
    for (const QString& l : lines)
        if (l.contains(part)) return l;
    return {};
}
}  // namespace

// Dates, phone numbers and signed amounts inside the right-to-left page keep their written order.
TEST(Documents, LeftToRightRunsReadAsWritten) {
    AppSettings s = shop();
    // Written in three groups because right-to-left layout can swap separate groups, which a
    // single unbroken number would not reveal.
    s.phone = QStringLiteral("010 0123 4567");
    Invoice inv = sale();
    // An afternoon hour, so the date, the time 02:05 and the PM mark form three runs that must
    // keep their order.
    inv.date = DateTime(2025, 3, 7, 14, 5);
    inv.paid = inv.total() + 230;  // more paid than due: a negative remaining
    struct Case {
        const char* what;
        QByteArray pdf;
    };
    const Case cases[] = {
        {"roll 80", test::wait(docs().receipt(s, inv, false, 80))},
        {"A4 invoice", test::wait(docs().receipt(s, inv, true, 80))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // These checks read the lines in visual order and keep the blanks, since flattened text
        // would hide the spacing being tested here.
        const QStringList lines = test::pdfLinesLeftToRight(c.pdf);
        const QString all = lines.join(u'\n');
        EXPECT_TRUE(lineWith(lines, "2025/03/07").contains("2025/03/07 02:05 PM")) << all.toStdString();
        EXPECT_TRUE(lineWith(lines, "0123").contains("010 0123 4567")) << all.toStdString();
        // Looks the line up by the bare number first, so a minus sign that landed on the wrong
        // side, as in 230-, is still found and then fails the check.
        EXPECT_TRUE(lineWith(lines, "230").contains("-230")) << all.toStdString();
        EXPECT_TRUE(lineWith(lines, "IMEI").contains("IMEI: 356938035643809")) << all.toStdString();
    }
}
