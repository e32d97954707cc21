#pragma once

#include "core/calendar_date.h"

#include <chrono>
#include <string>

namespace loftbar {

// The wall clock and its texts in the user's locale.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Today in the local time zone.
    virtual CalendarDate localDate() const = 0;
    // The current date in the short date format.
    virtual std::string dateText() const = 0;
    // The current time in the long time format, with seconds.
    virtual std::string timeText() const = 0;
};

// How long until just after the next whole wall-clock second, so that a tick
// shows the second that has just begun. Recomputed at every tick, which keeps
// ticks on the second also after the clock is set or the machine wakes.
std::chrono::milliseconds delayToNextTick(std::chrono::system_clock::time_point now);

} // namespace loftbar
