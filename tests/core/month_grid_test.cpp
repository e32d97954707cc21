/*
 * Checks the month calendar's cell layout and the moves of the selected day within it. Each table
 * row becomes one test: gtest hands it to the TEST_P body through GetParam(), and the body builds
 * a new MonthGrid from it, so no state passes between cases. The layout tests walk the whole grid
 * with a running day number, while the move tests compare the single day that dayAfterMove
 * returns.
 */
#include "core/month_grid.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

using testing_support::CaseName;

struct MonthShape
{
    std::string name;
    int year;
    int month;
    int firstColumn; // of day 1, 0 = Monday
    int weekRows;
};

class MonthShapes : public testing::TestWithParam<MonthShape>
{
};

TEST_P(MonthShapes, DaysFillTheirWeeksWithBlanksAround)
{
    const auto& row = GetParam();
    const MonthGrid grid(row.year, row.month);
    // weekRows() leaves out the heading row. March 2026 has 6 blanks before day 1 and 31 days, 37
    // cells in all, which need 6 rows of 7.
    EXPECT_EQ(grid.weekRows(), row.weekRows);
    EXPECT_EQ(grid.rowOf(1), 1);
    EXPECT_EQ(grid.columnOf(1), row.firstColumn);

    // Every day once, in order; every other cell blank.
    int expected = 1;
    for (int r = 0; r < MonthGrid::Rows; ++r) {
        for (int c = 0; c < MonthGrid::Columns; ++c) {
            // Row 0 holds the headings and is blank here. With firstColumn 6, row 1 is blank up to
            // column 5, column 6 is day 1, and row 2 starts with day 2.
            const bool inMonth =
                r >= 1 && (r > 1 || c >= row.firstColumn) && expected <= grid.days();
            EXPECT_EQ(grid.dayAt(r, c), inMonth ? expected : 0) << "row " << r << " column " << c;
            if (inMonth)
                ++expected;
        }
    }
    // Proves that the walk met the last day; a grid with too few cells would end with a smaller
    // number.
    EXPECT_EQ(expected, grid.days() + 1);
}

INSTANTIATE_TEST_SUITE_P(Calendar, MonthShapes,
                         testing::ValuesIn(std::vector<MonthShape>{
                             {"February2027StartsOnMondayFourRows", 2027, 2, 0, 4},
                             {"March2026StartsOnSundaySixRows", 2026, 3, 6, 6},
                             {"December2026StartsOnTuesday", 2026, 12, 1, 5},
                             {"February2024LeapYear", 2024, 2, 3, 5},
                             {"January1Year1", 1, 1, 0, 5},
                         }),
                         CaseName());

TEST(Calendar, HeadingsStartOnMonday)
{
    const char* expected[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    for (int c = 0; c < MonthGrid::Columns; ++c)
        EXPECT_EQ(MonthGrid::heading(c), expected[c]);
    // Column 7 is one past Sunday and must give an empty text.
    EXPECT_EQ(MonthGrid::heading(7), "");
}

struct SelectionMove
{
    std::string name;
    int day;
    GridMove move;
    // Equal to day when the move is refused.
    int to;
};

class SelectionMoves : public testing::TestWithParam<SelectionMove>
{
};

// March 2026: day 1 is a Sunday, alone in its row; the 30th and 31st on Monday
// and Tuesday of the sixth row.
TEST_P(SelectionMoves, StayOnTheMonthsDaysWithoutWrapping)
{
    const auto& row = GetParam();
    EXPECT_EQ(dayAfterMove(MonthGrid(2026, 3), row.day, row.move), row.to);
}

// Day 25 is a Wednesday, and the last row holds only the Monday and Tuesday, so Down stays; day
// 24, a Tuesday, reaches 31.
INSTANTIATE_TEST_SUITE_P(Calendar, SelectionMoves,
                         testing::ValuesIn(std::vector<SelectionMove>{
                             {"DownAWeek", 11, GridMove::Down, 18},
                             {"UpAWeek", 11, GridMove::Up, 4},
                             {"RightADay", 11, GridMove::Right, 12},
                             {"LeftADay", 11, GridMove::Left, 10},
                             {"RightDoesNotWrapToTheNextRow", 15, GridMove::Right, 15},
                             {"LeftDoesNotWrapToThePreviousRow", 16, GridMove::Left, 16},
                             {"UpIntoTheHeadings", 1, GridMove::Up, 1},
                             {"UpOntoABlank", 2, GridMove::Up, 2},
                             {"DownOntoABlank", 25, GridMove::Down, 25},
                             {"DownIntoTheLastRow", 24, GridMove::Down, 31},
                             {"LeftOntoABlank", 1, GridMove::Left, 1},
                             {"RightOntoABlank", 31, GridMove::Right, 31},
                             {"RightOffTheGrid", 1, GridMove::Right, 1},
                         }),
                         CaseName());

} // namespace
} // namespace loftbar
