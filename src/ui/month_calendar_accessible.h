#pragma once

namespace loftbar {

// Screen readers meet the month calendar as a table of 6 weeks by 7 days
// with the day headings as column headers: each cell names its day number,
// and the held day's cell is selected. Safe to call more than once.
void installMonthCalendarAccessibility();

} // namespace loftbar
