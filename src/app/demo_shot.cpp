/*
 * Reads the demo option out of the start address's query and decides from it whether a manager is
 * signed in.
 */
#include "app/demo_shot.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <limits>

namespace zv {

DemoStart DemoStart::fromAddress(const QString& startAddress) {
    DemoStart d;
    const QUrl url(startAddress);
    // Kept encoded until each value is taken, so an escaped & (%26) inside a value does not split
    // it.
    const QUrlQuery query(url.query(QUrl::FullyEncoded));
    if (query.hasQueryItem(QStringLiteral("shot")))
        d.shot = query.queryItemValue(QStringLiteral("shot"), QUrl::FullyDecoded);
    if (query.hasQueryItem(QStringLiteral("theme"))) {
        static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = query.queryItemValue(QStringLiteral("theme"), QUrl::FullyDecoded);
        if (integer.match(text).hasMatch()) {
            bool ok = false;
            // The pattern has left only a sign and digits, so a failed conversion means overflow:
            // 9223372036854775808 becomes the largest qint64.
            const qint64 v = text.toLongLong(&ok);
            // Digits beyond the range of a whole number still say "very large" or "very small".
            d.theme = ok                      ? v
                      : text.startsWith(u'-') ? std::numeric_limits<qint64>::min()
                                              : std::numeric_limits<qint64>::max();
        }
    }
    return d;
}

bool DemoStart::signsInManager() const {
    return shot && *shot != QLatin1String("login") && *shot != QLatin1String("customer");
}

}  // namespace zv
