#pragma once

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
    explicit FakeClock(DateTime start = DateTime(2026, 3, 1, 10, 0, 0))
        : now_(start), epoch_(start.toEpochMicros()) {}
    DateTime now() const override { return now_; }
    qint64 nowEpochMicros() const override { return epoch_; }
    void set(DateTime t) {
        now_ = t;
        epoch_ = t.toEpochMicros();
    }
    void advanceSecs(qint64 secs) { set(now_.addSecs(secs)); }
    void advanceMicros(qint64 us) {
        epoch_ += us;
        now_ = DateTime::fromEpochMicros(epoch_);
    }

  private:
    DateTime now_;
    qint64 epoch_;  // now_, since 1970
};

}  // namespace zv
