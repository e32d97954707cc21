/*
 * Maps between the days of a month and the cells of a Monday-first grid, using only the month's
 * length and the column of day 1. Moves go through dayAt, whose 0 for a blank or outside cell
 * means the selection stays.
 */
#include "core/month_grid.h"

#include "core/calendar_date.h"

#include <array>
#include <chrono>

namespace loftbar {

namespace {

// Indexed from Sunday, as the old day names were.
constexpr std::array<std::string_view, 7> shortDayNames{"Sun", "Mon", "Tue", "Wed",
                                                        "Thu", "Fri", "Sat"};

} // namespace

MonthGrid::MonthGrid(int year, int month) : m_days(daysInMonth(year, month)), m_firstColumn(0)
{
    using namespace std::chrono;
    const sys_days first{std::chrono::year(year) / std::chrono::month(unsigned(month)) / 1};
    // ISO weekdays run 1 (Monday) to 7 (Sunday).
    m_firstColumn = static_cast<int>(weekday(first).iso_encoding()) - 1;
}

int MonthGrid::dayAt(int row, int column) const
{
    if (row < 1 || row >= Rows || column < 0 || column >= Columns)
        return 0;
    // February 2024 begins on a Thursday, so m_firstColumn is 3: row 1, column 3 gives 1, column 0
    // gives -2 and so 0, and row 5, column 4 gives 30, past the 29 days.
    const int day = (row - 1) * Columns + column - m_firstColumn + 1;
    return day >= 1 && day <= m_days ? day : 0;
}

std::string_view MonthGrid::heading(int column)
{
    if (column < 0 || column >= Columns)
        return {};
    // The week starts on Monday.
    return shortDayNames[static_cast<std::size_t>((column + 1) % Columns)];
}

int dayAfterMove(const MonthGrid& grid, int day, GridMove move)
{
    int row = grid.rowOf(day);
    int column = grid.columnOf(day);
    switch (move) {
    case GridMove::Up:
        --row;
        break;
    case GridMove::Down:
        ++row;
        break;
    case GridMove::Left:
        --column;
        break;
    case GridMove::Right:
        ++column;
        break;
    }
    // Left from column 0 asks for column -1, which dayAt refuses, so the move does not slip into
    // the week before.
    const int target = grid.dayAt(row, column);
    return target != 0 ? target : day;
}

} // namespace loftbar
