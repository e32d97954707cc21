#pragma once

#include <string_view>

namespace loftbar {

// One month laid out as the calendar shows it: 7 columns from Monday, row 0
// the day headings, rows 1 to 6 the weeks, blank cells before day 1 and after
// the last day.
class MonthGrid
{
public:
    static constexpr int Columns = 7;
    static constexpr int Rows = 7;

    MonthGrid(int year, int month);

    // The day in a cell, 0 for a blank cell, a heading or a place off the grid.
    int dayAt(int row, int column) const;
    int rowOf(int day) const { return (m_firstColumn + day - 1) / Columns + 1; }
    int columnOf(int day) const { return (m_firstColumn + day - 1) % Columns; }
    // How many rows the month's days take, 4 to 6.
    int weekRows() const { return rowOf(m_days); }
    int days() const { return m_days; }

    // "Mon" to "Sun" for the columns 0 to 6.
    static std::string_view heading(int column);

private:
    int m_days;
    int m_firstColumn; // of day 1
};

enum class GridMove
{
    Up,
    Down,
    Left,
    Right
};

// Where the selection goes from `day`: a week back or forward, or a day within
// its row. A move off the month's days, or across the row's end, stays put.
int dayAfterMove(const MonthGrid& grid, int day, GridMove move);

} // namespace loftbar
