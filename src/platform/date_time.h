#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <compare>
#include <optional>

namespace zv {

// A local wall-clock time with microseconds, as the shop's documents store it:
// no zone, the calendar date and the time of day. Formatting and comparing never
// touch the time-zone database, so writing a large document stays cheap.
class DateTime {
  public:
    DateTime() = default;
    DateTime(QDate date, qint64 microsOfDay) : jd_(date.toJulianDay()), us_(microsOfDay) {}
    DateTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0, int us = 0);

    static DateTime fromQt(const QDateTime& dt, int extraMicros = 0);
    static DateTime fromEpochMicros(qint64 micros);
    // Reads ISO-8601 date-times: "yyyy-MM-dd", optional "T" or blank and
    // "HH:mm[:ss[.fraction]]", optional "Z" or "+hh:mm"; a zoned value is turned into local time.
    static std::optional<DateTime> parseIso(const QString& text);

    bool isValid() const { return jd_ != kInvalid; }
    QDate date() const { return QDate::fromJulianDay(jd_); }
    QTime time() const;
    qint64 microsOfDay() const { return us_; }
    int hour() const { return int(us_ / 3600000000LL); }
    QDateTime toQt() const;  // local time, milliseconds
    qint64 toEpochMicros() const;
    qint64 toEpochMillis() const { return toEpochMicros() / 1000; }

    // "yyyy-MM-ddTHH:mm:ss.zzz", plus three digits of microseconds when they are not zero.
    QString toIso() const;

    DateTime addDays(int days) const;  // calendar days, same wall-clock time
    DateTime addMonths(int months) const;
    DateTime addSecs(qint64 secs) const;  // real seconds, through the time zone
    DateTime startOfDay() const;          // the first instant of this local date

    friend bool operator==(const DateTime&, const DateTime&) = default;
    friend auto operator<=>(const DateTime& a, const DateTime& b) {
        if (auto c = a.jd_ <=> b.jd_; c != 0) return c;
        return a.us_ <=> b.us_;
    }

  private:
    static constexpr qint64 kInvalid = std::numeric_limits<qint64>::min();
    qint64 jd_ = kInvalid;
    qint64 us_ = 0;
};

}  // namespace zv
