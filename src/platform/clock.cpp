/*
 * Reads the system clock in microseconds; now() turns that same count into local time through
 * DateTime.
 */
#include "platform/clock.h"

#include <chrono>

namespace zv {

DateTime SystemClock::now() const {
    return DateTime::fromEpochMicros(nowEpochMicros());
}

qint64 SystemClock::nowEpochMicros() const {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace zv
