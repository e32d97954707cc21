#pragma once

#include <string>
#include <string_view>

namespace loftbar {

struct CalendarDate
{
    int year = 1;
    int month = 1;
    int day = 1;
    bool operator==(const CalendarDate&) const = default;
};

// Gregorian rules for the years 1 to 9999.
bool isLeapYear(int year);
// 0 for a month outside 1 to 12.
int daysInMonth(int year, int month);
bool isValidDate(const CalendarDate& date);

// "January" to "December" for 1 to 12, empty otherwise.
std::string_view monthName(int month);
// "21 December 2026": day, month name, year, no leading zeros.
std::string dateLine(const CalendarDate& date);

// The text of a refused date change.
inline constexpr std::string_view DateEncodeError = "Invalid argument to date encode";

enum class DateElement
{
    Year,
    Month,
    Day
};

enum class DateChange
{
    Ignored, // nothing changed, nothing to tell
    Changed,
    Refused // not a date; nothing changed, DateEncodeError to report
};

// The one date a month calendar holds. Setting an element ignores values of 0
// and below, a month above 12, a day past the held month and an unchanged
// value; a result that is no date is refused, the day never shortened to fit.
class HeldDate
{
public:
    explicit HeldDate(const CalendarDate& start) : m_date(start) {}

    const CalendarDate& date() const { return m_date; }
    DateChange set(DateElement element, int value);
    // The date the last refused change would have given ("31 February 2027").
    const CalendarDate& refused() const { return m_refused; }

private:
    CalendarDate m_date;
    CalendarDate m_refused;
};

} // namespace loftbar
