#pragma once

#include "core/clock.h"

namespace loftbar {

// The system clock, with texts in the LC_TIME locale (%x and %X).
class LocalClock final : public Clock
{
public:
    std::chrono::system_clock::time_point now() const override;
    CalendarDate localDate() const override;
    std::string dateText() const override;
    std::string timeText() const override;
};

} // namespace loftbar
