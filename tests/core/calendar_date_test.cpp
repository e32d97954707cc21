/*
 * Checks the calendar arithmetic: month lengths, leap years, valid dates, date text, and a held
 * date that is changed one element at a time. The tables run one check per row, and CaseName
 * labels the rows. HeldDate::set answers with an outcome as well as changing the date, so its rows
 * test both together.
 */
#include "core/calendar_date.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

using testing_support::CaseName;

struct MonthLength
{
    std::string name;
    int year;
    int month;
    int days;
};

class MonthLengths : public testing::TestWithParam<MonthLength>
{
};

TEST_P(MonthLengths, FollowTheLeapYearRule)
{
    const auto& row = GetParam();
    EXPECT_EQ(daysInMonth(row.year, row.month), row.days);
}

// Century years are leap years only when divisible by 400, which is why 1900 has 28 days in
// February and 2000 has 29. A month outside 1 to 12 has 0 days, so no day can be valid in it.
INSTANTIATE_TEST_SUITE_P(Calendar, MonthLengths,
                         testing::ValuesIn(std::vector<MonthLength>{
                             {"January", 2026, 1, 31},
                             {"April", 2026, 4, 30},
                             {"December", 2026, 12, 31},
                             {"FebruaryCommonYear", 2026, 2, 28},
                             {"FebruaryLeapYear2024", 2024, 2, 29},
                             {"FebruaryCentury1900", 1900, 2, 28},
                             {"FebruaryCentury2000", 2000, 2, 29},
                             {"FebruaryYear1", 1, 2, 28},
                             {"MonthZero", 2026, 0, 0},
                             {"Month13", 2026, 13, 0},
                         }),
                         CaseName());

TEST(Calendar, LeapYearsAndValidDates)
{
    EXPECT_TRUE(isLeapYear(2024));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_FALSE(isLeapYear(2026));
    // Valid years run from 1 to 9999, both ends included.
    EXPECT_TRUE(isValidDate({9999, 12, 31}));
    EXPECT_TRUE(isValidDate({1, 1, 1}));
    EXPECT_FALSE(isValidDate({10000, 1, 1}));
    EXPECT_FALSE(isValidDate({0, 1, 1}));
    EXPECT_FALSE(isValidDate({2026, 2, 29}));
}

TEST(Calendar, DateLinesHaveNoLeadingZeros)
{
    EXPECT_EQ(dateLine({2026, 12, 21}), "21 December 2026");
    EXPECT_EQ(dateLine({1997, 3, 5}), "5 March 1997");
    EXPECT_EQ(dateLine({5, 9, 1}), "1 September 5");
    EXPECT_EQ(monthName(1), "January");
    EXPECT_EQ(monthName(0), "");
    EXPECT_EQ(monthName(13), "");
}

struct ElementChange
{
    std::string name;
    CalendarDate from;
    DateElement element;
    int value;
    DateChange outcome;
    CalendarDate to; // unused unless changed
};

class DateChanges : public testing::TestWithParam<ElementChange>
{
};

TEST_P(DateChanges, FollowTheHeldDateRules)
{
    const auto& row = GetParam();
    HeldDate held(row.from);
    EXPECT_EQ(held.set(row.element, row.value), row.outcome);
    // Ignored and Refused differ only in the answer; in both cases the old date must still be
    // held.
    EXPECT_EQ(held.date(), row.outcome == DateChange::Changed ? row.to : row.from);
}

constexpr auto Year = DateElement::Year;
constexpr auto Month = DateElement::Month;
constexpr auto Day = DateElement::Day;
constexpr auto Changed = DateChange::Changed;
constexpr auto Ignored = DateChange::Ignored;
constexpr auto Refused = DateChange::Refused;

// A value that is out of place by itself is Ignored: month 13, year 0, day 31 in April, or the
// value already held. Refused is for a new month or year that cannot keep the held day, such as 31
// January to month 2, and for a year past 9999. The day is never shortened to fit: 29 February
// 2024 may go to 2028 but not to 2025.
INSTANTIATE_TEST_SUITE_P(
    Calendar, DateChanges,
    testing::ValuesIn(std::vector<ElementChange>{
        {"NextMonth", {2026, 3, 15}, Month, 4, Changed, {2026, 4, 15}},
        {"PreviousMonth", {2026, 3, 15}, Month, 2, Changed, {2026, 2, 15}},
        {"NextYear", {2026, 3, 15}, Year, 2027, Changed, {2027, 3, 15}},
        {"AnotherDay", {2026, 3, 15}, Day, 31, Changed, {2026, 3, 31}},
        {"NoWrapBeforeJanuary", {2026, 1, 15}, Month, 0, Ignored, {}},
        {"NoWrapAfterDecember", {2026, 12, 15}, Month, 13, Ignored, {}},
        {"NoYearZero", {1, 6, 1}, Year, 0, Ignored, {}},
        {"NegativeDay", {2026, 6, 1}, Day, -3, Ignored, {}},
        {"DayPastTheMonth", {2026, 4, 15}, Day, 31, Ignored, {}},
        {"UnchangedValue", {2026, 4, 15}, Day, 15, Ignored, {}},
        {"Jan31ToFebruary", {2026, 1, 31}, Month, 2, Refused, {}},
        {"Mar31ToFebruary", {2026, 3, 31}, Month, 2, Refused, {}},
        {"Feb29ToCommonYearAfter", {2024, 2, 29}, Year, 2025, Refused, {}},
        {"Feb29ToCommonYearBefore", {2024, 2, 29}, Year, 2023, Refused, {}},
        {"Feb29ToLeapYear", {2024, 2, 29}, Year, 2028, Changed, {2028, 2, 29}},
        {"Feb28ToCommonYear", {2024, 2, 28}, Year, 2025, Changed, {2025, 2, 28}},
        {"Jan28ToFebruary", {2026, 1, 28}, Month, 2, Changed, {2026, 2, 28}},
        {"YearPast9999", {9999, 12, 31}, Year, 10000, Refused, {}},
        {"Year9999", {9998, 1, 1}, Year, 9999, Changed, {9999, 1, 1}},
    }),
    CaseName());

} // namespace
} // namespace loftbar
