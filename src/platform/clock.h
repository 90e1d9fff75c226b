#pragma once

#include "platform/date_time.h"

namespace zv {

// Where the application gets the time from; handed in so tests can fix it.
class Clock {
  public:
    virtual ~Clock() = default;
    virtual DateTime now() const = 0;  // local time, with microseconds
};

class SystemClock final : public Clock {
  public:
    DateTime now() const override;
};

class FakeClock final : public Clock {
  public:
    explicit FakeClock(DateTime start = DateTime(2026, 3, 1, 10, 0, 0)) : now_(start) {}
    DateTime now() const override { return now_; }
    void set(DateTime t) { now_ = t; }
    void advanceSecs(qint64 secs) { now_ = now_.addSecs(secs); }
    void advanceMicros(qint64 us) { now_ = DateTime::fromEpochMicros(now_.toEpochMicros() + us); }

  private:
    DateTime now_;
};

}  // namespace zv
