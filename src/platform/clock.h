#pragma once

#include <optional>

#include "platform/date_time.h"

namespace zv {

// Where the application gets the time from; handed in so tests can fix it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;  // local time, with microseconds
    // Now, in microseconds since 1970 UTC: what now() stands for, without the time zone's sums (a
    // look at the zone's file, on Linux) that turning a local time back takes.
    virtual qint64 nowEpochMicros() const { return now().toEpochMicros(); }
};

class SystemClock final : public Clock {
  public:
    DateTime now() const override;
    qint64 nowEpochMicros() const override;
};

class FakeClock final : public Clock {
  public:
    explicit FakeClock(DateTime start = DateTime(2026, 3, 1, 10, 0, 0)) : now_(start) {}
    DateTime now() const override { return now_; }
    qint64 nowEpochMicros() const override {
        if (epochOf_ != now_) {
            epoch_ = now_.toEpochMicros();
            epochOf_ = now_;
        }
        return epoch_;
    }
    void set(DateTime t) { now_ = t; }
    void advanceSecs(qint64 secs) { now_ = now_.addSecs(secs); }
    void advanceMicros(qint64 us) { now_ = DateTime::fromEpochMicros(now_.toEpochMicros() + us); }

  private:
    DateTime now_;
    mutable std::optional<DateTime> epochOf_;  // the time epoch_ was worked out for
    mutable qint64 epoch_ = 0;
};

}  // namespace zv
