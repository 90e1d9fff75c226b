/*
 * Holds a local date and time as a Julian day plus microseconds into that day, and converts it to
 * and from ISO text, QDateTime and microseconds since 1970. Conversions to or from an instant go
 * through QDateTime, which applies the time zone's rules but keeps only milliseconds, so the last
 * three digits travel beside it and are added back. addSecs moves along real time by that path,
 * while addDays and addMonths change the calendar date alone.
 */
#include "platform/date_time.h"

#include <QTimeZone>

namespace zv {

namespace {
constexpr qint64 kUsPerDay = 86400000000LL;
constexpr int kMostZoneMinutes = 14 * 60;

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Reads exactly n ASCII digits starting at `at`. Too short a text or another character gives false
// and leaves `out` as it was.
bool digits(const QString& t, int at, int n, int& out) {
    if (at + n > t.size()) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = t[at + i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    out = v;
    return true;
}
}  // namespace

DateTime::DateTime(int y, int mo, int d, int h, int mi, int s, int ms, int us) {
    const QDate date(y, mo, d);
    // A date the calendar lacks, such as 30 February, returns before any member is set. The time
    // parts are added up without a range check, so callers must pass sensible ones.
    if (!date.isValid()) return;
    jd_ = date.toJulianDay();
    us_ = ((qint64(h) * 60 + mi) * 60 + s) * 1000000LL + qint64(ms) * 1000 + us;
}

DateTime DateTime::fromQt(const QDateTime& dt, int extraMicros) {
    if (!dt.isValid()) return {};
    const QDateTime local = dt.toLocalTime();
    return DateTime(local.date(), qint64(local.time().msecsSinceStartOfDay()) * 1000 + extraMicros);
}

DateTime DateTime::fromEpochMicros(qint64 micros) {
    qint64 ms = micros / 1000;
    qint64 rest = micros % 1000;
    // Division rounds towards zero, so times before 1970 need a borrow: -1 gives ms 0 and rest -1,
    // which becomes ms -1 and rest 999.
    if (rest < 0) {
        rest += 1000;
        ms -= 1;
    }
    return fromQt(QDateTime::fromMSecsSinceEpoch(ms), int(rest));
}

std::optional<DateTime> DateTime::parseIso(const QString& raw) {
    const QString t = raw.trimmed();
    int y, mo, d;
    // The length test must come before t[4] and t[7] are looked at.
    if (!digits(t, 0, 4, y) || t.size() < 10 || t[4] != u'-' || !digits(t, 5, 2, mo) || t[7] != u'-' ||
        !digits(t, 8, 2, d))
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;
    int pos = 10;
    int h = 0, mi = 0, s = 0;
    qint64 frac = 0;
    // The time is optional, and a date alone means midnight. Once a separator is there, hours and
    // minutes are required, while colons and seconds may be left out.
    if (pos < t.size() && (t[pos] == u'T' || t[pos] == u't' || t[pos] == u' ')) {
        ++pos;
        if (!digits(t, pos, 2, h)) return std::nullopt;
        pos += 2;
        if (pos < t.size() && t[pos] == u':') ++pos;
        if (!digits(t, pos, 2, mi)) return std::nullopt;
        pos += 2;
        if (pos < t.size() && (t[pos] == u':' || isAsciiDigit(t[pos]))) {
            if (t[pos] == u':') ++pos;
            if (!digits(t, pos, 2, s)) return std::nullopt;
            pos += 2;
            if (pos < t.size() && (t[pos] == u'.' || t[pos] == u',')) {
                ++pos;
                int n = 0;
                qint64 scale = 100000;
                while (pos < t.size() && isAsciiDigit(t[pos])) {
                    // The first digit counts 100000 microseconds, so ".5" gives 500000. Digits
                    // past the sixth are read over but dropped: ".1234567" gives 123456.
                    if (n < 6) frac += qint64(t[pos].unicode() - u'0') * scale, scale /= 10;
                    ++n, ++pos;
                }
                if (n == 0) return std::nullopt;
            }
        }
    }
    // Hour 24 is accepted only as exactly 24:00:00, the end of the day.
    if (h > 24 || mi > 59 || s > 59 || (h == 24 && (mi || s || frac))) return std::nullopt;
    // Only what the writer's four-digit years can give back is a date: one that the zone or "24:00"
    // moves out of the years 1-9999 could be read but never read again.
    const auto written = [](DateTime d) -> std::optional<DateTime> {
        const int year = d.date().year();
        if (!d.isValid() || year < 1 || year > 9999) return std::nullopt;
        return d;
    };
    DateTime local(date, ((qint64(h) * 60 + mi) * 60 + s) * 1000000LL + frac);
    if (pos == t.size()) {
        // "2026-03-01T24:00" becomes 2 March at 00:00, which keeps the microseconds below a full
        // day. With a zone, the sum further down carries the extra day by itself.
        if (h == 24) local = DateTime(date.addDays(1), 0);
        return written(local);
    }
    // A zone designator: the instant is converted to the shop's local time.
    int offsetSecs = 0;
    if (t[pos] == u'Z' || t[pos] == u'z') {
        ++pos;
    } else if (t[pos] == u'+' || t[pos] == u'-') {
        const int sign = t[pos] == u'-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!digits(t, pos, 2, oh)) return std::nullopt;
        pos += 2;
        if (pos < t.size() && t[pos] == u':') ++pos;
        if (pos < t.size() && !digits(t, pos, 2, om)) return std::nullopt;
        if (pos < t.size()) pos += 2;
        // No place on earth is further than 14 hours from UTC; more is a fault, not a zone.
        if (om > 59 || oh * 60 + om > kMostZoneMinutes) return std::nullopt;
        offsetSecs = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != t.size()) return std::nullopt;
    // The written date and time are counted as if they were UTC, then the offset is taken off:
    // 10:00+02:00 is 08:00 UTC. The computer's own zone enters only in fromEpochMicros.
    const qint64 utcMicros = (date.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * kUsPerDay +
                             local.microsOfDay() - qint64(offsetSecs) * 1000000LL;
    return written(fromEpochMicros(utcMicros));
}

QTime DateTime::time() const {
    return QTime::fromMSecsSinceStartOfDay(int(us_ / 1000));
}

QDateTime DateTime::toQt() const {
    if (!isValid()) return {};
    return QDateTime(date(), time());
}

qint64 DateTime::toEpochMicros() const {
    const QDateTime q = toQt();
    // With 123456 microseconds past the second, QDateTime carries the 123 milliseconds and the
    // remaining 456 are added here.
    return q.toMSecsSinceEpoch() * 1000 + us_ % 1000;
}

QString DateTime::toIso() const {
    if (!isValid()) return {};
    const QDate d = date();
    char buf[32];
    const qint64 us = us_;
    const int h = int(us / 3600000000LL), mi = int(us / 60000000LL % 60), s = int(us / 1000000 % 60);
    const int ms = int(us / 1000 % 1000), micro = int(us % 1000);
    // Three decimals are always written, and six only when the last three are not all zero: 500000
    // gives ".500", 123456 gives ".123456".
    int n = micro ? std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%03d", d.year(),
                                  d.month(), d.day(), h, mi, s, ms, micro)
                  : std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                                  d.day(), h, mi, s, ms);
    return QString::fromLatin1(buf, n);
}

DateTime DateTime::addDays(int days) const {
    if (!isValid()) return {};
    DateTime r = *this;
    // Keeps the time on the clock, even over a day of 23 or 25 hours.
    r.jd_ += days;
    return r;
}

DateTime DateTime::addMonths(int months) const {
    if (!isValid()) return {};
    // QDate falls back to the month's last day where needed: 31 January plus one month is the end
    // of February.
    return DateTime(date().addMonths(months), us_);
}

DateTime DateTime::addSecs(qint64 secs) const {
    if (!isValid()) return {};
    // Counts elapsed time, so 86400 seconds across a daylight-saving change land on another clock
    // time than addDays(1).
    return fromEpochMicros(toEpochMicros() + secs * 1000000LL);
}

DateTime DateTime::startOfDay() const {
    if (!isValid()) return {};
    // Where midnight does not exist (a daylight-saving change at 00:00) the day starts at its first real
    // minute.
    return fromQt(date().startOfDay());
}

}  // namespace zv
