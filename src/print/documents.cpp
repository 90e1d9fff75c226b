/*
 * Turns shop data into PDF bytes: invoices, repair receipts, repair labels and instalment
 * contracts. The builders collect layout blocks in reading order, skip optional fields that are
 * empty, and hand the list to rollPdf or a4Pdf, which measure and paint it. Roll documents take
 * width, margin and text sizes from rollFormat, while the A4 ones use fixed sizes. The builders
 * are const and share only the fonts their Docs object was created with.
 */
#include "print/documents.h"

#include <QStringList>
#include <cmath>

#include "data/money.h"
#include "ui/format.h"
#include "ui/tafqeet.h"
#include "ui/theme.h"

namespace zv {

RollFormat rollFormat(int paperMm) {
    const bool wide = paperMm > 58;
    return {(wide ? 72.0 : 48.0) * kPtPerMm, 1.5 * kPtPerMm, wide ? 9.0 : 7.5};
}

QCoro::Task<Docs> Docs::load() {
    co_return Docs(PrintFonts::load());
}

// Invoice 42 gives a payload ending in INV:42. Ticket payloads begin with the same prefix but add
// no INV: part, so a reader has to test for the longer invoice prefix first. Codes already on
// paper depend on both formats staying as they are.
QString Docs::invoiceQr(const Invoice& invoice) {
    return QStringLiteral("ZARVELA:INV:") + QString::number(invoice.number);
}
QString Docs::ticketQr(const RepairTicket& ticket) {
    return QStringLiteral("ZARVELA:") + ticket.code();
}

namespace {

BlockPtr centred(const QString& s, double size, bool bold = false) {
    return text(s, {.size = size, .bold = bold, .align = Align::center});
}

// The name is printed even when empty, while address and phone drop out. Sizes are multiples of b,
// so the header follows the paper: at base 9 the name is 14.4 points.
BlockPtr shopHeader(const AppSettings& shop, double b) {
    Blocks c{centred(shop.storeName, 1.6 * b, true)};
    if (!shop.address.isEmpty()) c.push_back(centred(shop.address, b));
    if (!shop.phone.isEmpty()) c.push_back(centred(QStringLiteral("ت: ") + shop.phone, b));
    return column(c);
}

// Every type other than sale gets the supplier label, so a new customer-side type needs its own
// case here.
QString partyLabel(const Invoice& inv) {
    return inv.type == u"sale" ? QStringLiteral("العميل") : QStringLiteral("المورد");
}

QString serialsText(const Line& line) {
    QStringList s;
    for (const auto& serial : line.serials) s << serial;
    return QStringLiteral("IMEI: ") + s.join(QStringLiteral("، "));
}

// What is open after both the payment and the settled amount: a total of 1000 with 300 paid and
// 200 settled leaves 500. Paying more than is due makes it negative.
double remainingOf(const Invoice& inv) {
    return inv.total() - inv.paid - inv.settled;
}
// The amounts are doubles, so a fully paid invoice can leave a tiny rounding residue; the
// tolerance keeps that from printing as a debt. Because of the absolute value, an overpayment is
// still shown.
bool showRemaining(double remaining) {
    return std::fabs(remaining) > kDueEps;
}

}  // namespace

// Arguments come by value, so the coroutine frame owns them and does not depend on the caller's
// objects. paperMm has no effect when a4 is true.
QCoro::Task<QByteArray> Docs::receipt(AppSettings shop, Invoice invoice, bool a4, int paperMm) const {
    co_return a4 ? a4Invoice(shop, invoice) : rollReceipt(shop, invoice, paperMm);
}

QByteArray Docs::rollReceipt(const AppSettings& shop, const Invoice& inv, int paperMm) const {
    const RollFormat f = rollFormat(paperMm);
    const double b = f.base;
    Blocks body{
        shopHeader(shop, b), divider(),
        centred(inv.typeLabel() + QStringLiteral(" رقم ") + QString::number(inv.number), 1.2 * b, true),
        kv(QStringLiteral("التاريخ"), fmtDate(inv.date), b), kv(partyLabel(inv), inv.partyName, b)};
    if (!inv.cashier.isEmpty()) body.push_back(kv(QStringLiteral("الكاشير"), inv.cashier, b));
    if (inv.isOnline()) body.push_back(kv(QStringLiteral("المصدر"), inv.sourceLabel(), b));
    body.push_back(divider());
    for (const Line& line : inv.lines) {
        body.push_back(text(line.name, {.size = b}));
        if (!line.serials.empty()) body.push_back(text(serialsText(line), {.size = 0.85 * b}));
        // The amount has width -1, so it takes its natural width and the quantity text gets the
        // rest of the row. Three pieces at 50 show 150 at the left edge.
        body.push_back(
            row({{text(qty(line.qty) + QStringLiteral(" × ") + money(line.price), {.size = 0.9 * b}), 0},
                 {text(money(line.qty * line.price), {.size = b, .bold = true, .align = Align::end}), -1}},
                true));
        body.push_back(space(2));
    }
    body.push_back(divider());
    // Subtotal and discount are printed as a pair, and only when there is a discount; otherwise
    // the net line stands alone.
    if (inv.discount != 0) {
        body.push_back(kv(QStringLiteral("الإجمالي"), money(inv.subtotal()), b));
        body.push_back(kv(QStringLiteral("الخصم"), money(inv.discount), b));
    }
    body.push_back(kv(QStringLiteral("الصافي"), money(inv.total()), 1.25 * b, true));
    body.push_back(kv(QStringLiteral("المدفوع"), money(inv.paid), b));
    const double remaining = remainingOf(inv);
    if (showRemaining(remaining)) body.push_back(kv(QStringLiteral("المتبقي"), money(remaining), b, true));
    body.push_back(space(2));
    // tafqeet gets the magnitude, so a negative total yields the same text here as its positive
    // counterpart.
    body.push_back(centred(tafqeet(std::fabs(inv.total())), 0.85 * b));
    body.push_back(space(4));
    body.push_back(qr(invoiceQr(inv), 7 * b));
    if (!shop.footer.isEmpty()) {
        body.push_back(space(3));
        body.push_back(centred(shop.footer, b));
    }
    return rollPdf(fonts_, {QStringLiteral("Zarvela")}, f.width, f.margin, body);
}

QByteArray Docs::a4Invoice(const AppSettings& shop, const Invoice& inv) const {
    const double b = 11;
    Blocks start{text(shop.storeName, {.size = 20, .bold = true})};
    if (!shop.address.isEmpty()) start.push_back(text(shop.address, {.size = b}));
    if (!shop.phone.isEmpty()) start.push_back(text(QStringLiteral("ت: ") + shop.phone, {.size = b}));
    const TextStyle endStyle{.size = b, .align = Align::end};
    Blocks end{text(inv.typeLabel() + QStringLiteral(" رقم ") + QString::number(inv.number),
                    {.size = 16, .bold = true, .align = Align::end}),
               text(fmtDate(inv.date), endStyle),
               text(partyLabel(inv) + QStringLiteral(": ") + inv.partyName, endStyle)};

    std::vector<std::vector<TableCell>> rows;
    for (const Line& line : inv.lines) {
        QString item = line.name;
        // Serials go inside the item cell after a line break, so they stay in the same table row
        // as their article when the table continues on another page.
        if (!line.serials.empty()) item += "\n" + serialsText(line);
        rows.push_back(
            {{item, Align::start}, {qty(line.qty)}, {money(line.price)}, {money(line.qty * line.price)}});
    }

    Blocks totals;
    if (inv.discount != 0) {
        totals.push_back(kv(QStringLiteral("الإجمالي"), money(inv.subtotal()), b));
        totals.push_back(kv(QStringLiteral("الخصم"), money(inv.discount), b));
    }
    totals.push_back(kv(QStringLiteral("الصافي"), money(inv.total()), 13, true));
    totals.push_back(kv(QStringLiteral("المدفوع"), money(inv.paid), b));
    const double remaining = remainingOf(inv);
    if (showRemaining(remaining)) totals.push_back(kv(QStringLiteral("المتبقي"), money(remaining), b, true));

    // The page width less two 36-point margins leaves 523.28 points. The table shares it 4:1:2:2,
    // so the item column gets 4/9, about 232.6. In the lower row the totals have a fixed 220
    // points and the QR code is centred in the other 303.28.
    Blocks body{row({{column(start), 0}, {column(end), -1}}, false),
                space(16),
                table({4, 1, 2, 2},
                      {QStringLiteral("الصنف"), QStringLiteral("الكمية"), QStringLiteral("السعر"),
                       QStringLiteral("الإجمالي")},
                      rows, b),
                space(10),
                row({{qr(invoiceQr(inv), 70), 0}, {column(totals), 220}}, true),
                space(6),
                text(tafqeet(std::fabs(inv.total())), {.size = b})};
    if (!shop.footer.isEmpty()) {
        body.push_back(space(16));
        body.push_back(centred(shop.footer, b));
    }
    return a4Pdf(fonts_, {inv.typeLabel() + " " + QString::number(inv.number)}, 36, 36, body);
}

QCoro::Task<QByteArray> Docs::repairReceipt(AppSettings shop, RepairTicket t, int paperMm) const {
    const RollFormat f = rollFormat(paperMm);
    const double b = f.base;
    Blocks body{shopHeader(shop, b),
                divider(),
                centred(QStringLiteral("إيصال استلام جهاز للصيانة"), 1.2 * b, true),
                centred(t.code(), 2 * b, true),
                kv(QStringLiteral("التاريخ"), fmtDate(t.createdAt), b),
                kv(QStringLiteral("العميل"), t.customerName, b)};
    if (!t.phone.isEmpty()) body.push_back(kv(QStringLiteral("الموبايل"), t.phone, b));
    body.push_back(divider());
    body.push_back(kv(QStringLiteral("الجهاز"), t.deviceName, b));
    if (!t.imei.isEmpty()) body.push_back(kv(QStringLiteral("IMEI"), t.imei, b));
    body.push_back(text(QStringLiteral("العطل: ") + t.issue, {.size = b}));
    if (!t.accessories.isEmpty())
        body.push_back(text(QStringLiteral("المستلم معاه: ") + t.accessories, {.size = b}));
    body.push_back(divider());
    // Amounts and warranty are printed only above zero, so a ticket without an estimate does not
    // show a price of 0.
    if (t.estimate > 0) body.push_back(kv(QStringLiteral("التكلفة المبدئية"), money(t.estimate), b));
    if (t.deposit > 0) body.push_back(kv(QStringLiteral("المقدم"), money(t.deposit), b, true));
    if (t.warrantyDays > 0)
        body.push_back(
            kv(QStringLiteral("ضمان الصيانة"), QString::number(t.warrantyDays) + QStringLiteral(" يوم"), b));
    body.push_back(space(4));
    body.push_back(qr(ticketQr(t), 8 * b));
    body.push_back(space(3));
    body.push_back(centred(QStringLiteral("برجاء الاحتفاظ بالإيصال لاستلام الجهاز"), 0.9 * b));
    if (!shop.footer.isEmpty()) body.push_back(centred(shop.footer, b));
    co_return rollPdf(fonts_, {QStringLiteral("Zarvela")}, f.width, f.margin, body);
}

QCoro::Task<QByteArray> Docs::repairLabel(RepairTicket t, int paperMm) const {
    const RollFormat f = rollFormat(paperMm);
    const double b = f.base;
    Blocks lines{text(t.code(), {.size = 2 * b, .bold = true}),
                 text(t.deviceName, {.size = b, .bold = true, .maxLines = 1}),
                 text(t.customerName, {.size = b, .maxLines = 1})};
    if (!t.phone.isEmpty()) lines.push_back(text(t.phone, {.size = b, .ltr = true}));
    lines.push_back(text(fmtDay(t.createdAt), {.size = 0.85 * b}));
    lines.push_back(text(t.issue, {.size = 0.85 * b, .maxLines = 2}));
    // The spacer is 6 points wide but adds no height, and the text column takes what the QR code
    // leaves. On wide paper that is 204.1 − 8.5 − 72 − 6, about 117.6 points, so the maxLines caps
    // keep long names and fault texts from stretching the label.
    const Blocks body{row({{qr(ticketQr(t), 8 * b), 8 * b}, {space(0), 6}, {column(lines), 0}}, true)};
    co_return rollPdf(fonts_, {QStringLiteral("Zarvela")}, f.width, f.margin, body);
}

QCoro::Task<QByteArray> Docs::installmentContract(AppSettings shop, InstallmentPlan plan,
                                                  QString contract) const {
    const double b = 12;
    // Trimming first removes leading blank lines, so the first line with text lands at index 0,
    // which is the one styled as the title.
    const QStringList lines = contract.trimmed().split('\n');
    qsizetype signAt = lines.size();
    // Finds where the signature part begins. The word must be at the very start of the line;
    // leading spaces prevent a match. Without a match signAt stays at lines.size(), so the whole
    // text goes above the table and the last loop adds nothing.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(QStringLiteral("توقيع"))) {
            signAt = i;
            break;
        }

    Blocks body;
    for (qsizetype i = 0; i < signAt; ++i) {
        // A blank line becomes a 6-point gap; with the 3 points after the line above it,
        // paragraphs stand 9 points apart.
        if (lines[i].trimmed().isEmpty()) {
            body.push_back(space(6));
            continue;
        }
        body.push_back(i == 0 ? text(lines[i], {.size = 16, .bold = true, .align = Align::center})
                              : text(lines[i], {.size = b}));
        body.push_back(space(3));
    }
    body.push_back(space(10));
    body.push_back(text(QStringLiteral("جدول الأقساط"), {.size = b, .bold = true}));
    body.push_back(space(4));
    std::vector<std::vector<TableCell>> rows;
    int n = 0;
    // Numbers start at 1 and follow the order of plan.schedule, which is not sorted here. The last
    // cell stays empty for a signature, and the 20-point minimum row height leaves room to write
    // in it.
    for (const Installment& due : plan.schedule)
        rows.push_back({{QString::number(++n)}, {fmtDay(due.due)}, {money(due.amount)}, {QString()}});
    body.push_back(table({1, 2, 2, 2},
                         {QStringLiteral("القسط"), QStringLiteral("تاريخ الاستحقاق"),
                          QStringLiteral("القيمة"), QStringLiteral("توقيع الاستلام")},
                         rows, b, 20));
    body.push_back(space(28));
    for (qsizetype i = signAt; i < lines.size(); ++i) body.push_back(text(lines[i], {.size = b}));

    const QString head =
        shop.storeName + QStringLiteral(" • عقد ") + plan.code() + QStringLiteral(" • صفحة ");
    // The lambda holds its own copy of head. The second page of three ends in 2/3. footer is a
    // local passed by pointer, which works because a4Pdf returns the finished bytes before this
    // frame ends.
    const PageFooter footer{8, colors::pageFooter, [head](int page, int pages) {
                                return head + QString::number(page) + "/" + QString::number(pages);
                            }};
    co_return a4Pdf(fonts_, {QStringLiteral("عقد ") + plan.code()}, 48, 42, body, &footer);
}

}  // namespace zv
