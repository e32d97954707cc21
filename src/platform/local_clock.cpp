/*
 * Gives the current time as a time point, a local calendar date or locale text, asking the system
 * anew at each call.
 */
#include "platform/local_clock.h"

#include <ctime>

namespace loftbar {

namespace {

std::string formatNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, format, &local);
    // strftime returns 0 when the text does not fit, which makes this empty.
    return std::string(text, length);
}

} // namespace

std::chrono::system_clock::time_point LocalClock::now() const
{
    return std::chrono::system_clock::now();
}

CalendarDate LocalClock::localDate() const
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return {};
    // tm_year 124 and tm_mon 0 are January 2024.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

std::string LocalClock::dateText() const
{
    return formatNow("%x");
}

std::string LocalClock::timeText() const
{
    return formatNow("%X");
}

} // namespace loftbar
