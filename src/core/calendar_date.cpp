/*
 * Checks Gregorian dates, writes them out as text and holds the one date a calendar may change.
 * HeldDate::set replaces one element in a copy and takes the copy over only when the whole date
 * passes isValidDate, which in turn leans on daysInMonth. On any other outcome the held date stays
 * as it was.
 */
#include "core/calendar_date.h"

#include <array>
#include <chrono>

namespace loftbar {

namespace {

constexpr std::array<std::string_view, 12> monthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

} // namespace

bool isLeapYear(int year)
{
    return std::chrono::year(year).is_leap();
}

int daysInMonth(int year, int month)
{
    // The 0 lets isValidDate turn down a bad month without a test of its own, as no day from 1 up
    // fits in it.
    if (month < 1 || month > 12)
        return 0;
    using namespace std::chrono;
    const year_month_day_last last{std::chrono::year(year) / std::chrono::month(unsigned(month)) /
                                   std::chrono::last};
    return static_cast<int>(unsigned(last.day()));
}

bool isValidDate(const CalendarDate& date)
{
    return date.year >= 1 && date.year <= 9999 && date.day >= 1 &&
           date.day <= daysInMonth(date.year, date.month);
}

std::string_view monthName(int month)
{
    if (month < 1 || month > 12)
        return {};
    return monthNames[static_cast<std::size_t>(month - 1)];
}

std::string dateLine(const CalendarDate& date)
{
    std::string line = std::to_string(date.day);
    line += ' ';
    line += monthName(date.month);
    line += ' ';
    line += std::to_string(date.year);
    return line;
}

// With 31 January held, month 2 is Refused and m_refused keeps 31 February; with February held,
// day 31 is Ignored.
DateChange HeldDate::set(DateElement element, int value)
{
    if (value <= 0)
        return DateChange::Ignored;
    CalendarDate next = m_date;
    switch (element) {
    case DateElement::Year:
        next.year = value;
        break;
    case DateElement::Month:
        if (value > 12)
            return DateChange::Ignored;
        next.month = value;
        break;
    case DateElement::Day:
        if (value > daysInMonth(m_date.year, m_date.month))
            return DateChange::Ignored;
        next.day = value;
        break;
    }
    if (next == m_date)
        return DateChange::Ignored;
    if (!isValidDate(next)) {
        m_refused = next;
        return DateChange::Refused;
    }
    m_date = next;
    return DateChange::Changed;
}

} // namespace loftbar
