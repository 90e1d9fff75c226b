/*
 * Turns amounts, dates and phone numbers into display text, and typed text back into numbers.
 * money and qty build on formatNumber, which leaves the grouping and rounding to amountText;
 * fmtDate joins fmtDay and fmtTime. Date parts are padded by QString::arg, which writes Latin
 * digits whatever the locale.
 */
#include "ui/format.h"

#include <QRegularExpression>
#include <cmath>

#include "data/amount_text.h"
#include "data/money.h"

namespace zv {

QString formatNumber(double value) {
    return amountText(value);
}

QString money(double amount) {
    return formatNumber(amount) + QStringLiteral(" ج.م");
}

QString qty(double amount) {
    return formatNumber(amount);
}

double parseNum(const QString& text) {
    static const QRegularExpression grammar(
        QStringLiteral(R"(^[+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([eE][+-]?[0-9]+)?$)"));
    QString s = text.trimmed();
    // Commas go wherever they stand: "1,250.5" reads as 1250.5, but "1,5" as 15.
    s.remove(u',');
    if (!grammar.match(s).hasMatch()) return 0;
    bool ok = false;
    const double v = s.toDouble(&ok);
    // An exponent too large for a double is no amount anyone typed on purpose.
    if (!ok || !std::isfinite(v)) return 0;
    return v;
}

namespace {
QString two(int v) {
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}
}  // namespace

QString fmtDay(const DateTime& t) {
    const QDate d = t.date();
    return QStringLiteral("%1/%2/%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(two(d.month()), two(d.day()));
}

QString fmtTime(const DateTime& t) {
    const QTime tm = t.time();
    // Hours 0 and 12 both show as 12: 00:05 gives "12:05 AM", 13:05 gives "01:05 PM".
    const int h12 = tm.hour() % 12 == 0 ? 12 : tm.hour() % 12;
    return two(h12) + u':' + two(tm.minute()) +
           (tm.hour() < 12 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

QString fmtDate(const DateTime& t) {
    return fmtDay(t) + QStringLiteral("  ") + fmtTime(t);
}

QStringList lastDaysLabels(int n, const DateTime& now) {
    QStringList out;
    const QDate today = now.date();
    for (int i = 0; i < n; ++i) {
        // For n = 3 on 10 May the offsets are -2, -1, 0: "8/5", "9/5", "10/5".
        const QDate d = today.addDays(-(n - 1 - i));
        out << QStringLiteral("%1/%2").arg(d.day()).arg(d.month());
    }
    return out;
}

QString waPhone(const QString& phone) {
    QString digits;
    for (QChar c : phone)
        if (c >= u'0' && c <= u'9') digits += c;
    // "00" must go before the test for a single "0": "00201" becomes "201" and gets no prefix,
    // while "01" becomes "201" through the added "2".
    if (digits.startsWith(QStringLiteral("00"))) digits.remove(0, 2);
    if (digits.startsWith(u'0')) digits.prepend(u'2');
    return digits;
}

QUrl chatUrl(const QString& phone, const QString& text) {
    // The text is encoded as a URI component: everything but letters, digits and -_.!~*'() .
    const QByteArray encoded = QUrl::toPercentEncoding(text, QByteArrayLiteral("!*'()"));
    return QUrl(QStringLiteral("https://wa.me/") + waPhone(phone) + QStringLiteral("?text=") +
                    QString::fromLatin1(encoded),
                QUrl::StrictMode);
}

}  // namespace zv
