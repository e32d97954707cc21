#pragma once

#include "core/calendar_date.h"
#include "core/month_grid.h"

#include <QWidget>

namespace loftbar {

// A month as a 7 x 7 grid: the day headings from Monday, then the weeks, the
// held day selected. It holds one date by the core's rules; a click or an
// arrow key selects another day of the shown month.
class MonthCalendar : public QWidget
{
    Q_OBJECT

public:
    MonthCalendar(const CalendarDate& start, QWidget* parent);

    const CalendarDate& date() const { return m_held.date(); }
    int year() const { return date().year; }
    int month() const { return date().month; }
    int day() const { return date().day; }
    // A refused change keeps the date; the caller reports it.
    DateChange setYear(int year) { return set(DateElement::Year, year); }
    DateChange setMonth(int month) { return set(DateElement::Month, month); }
    DateChange setDay(int day) { return set(DateElement::Day, day); }
    // What the last refused change tried.
    const CalendarDate& refusedDate() const { return m_held.refused(); }

    const MonthGrid& grid() const { return m_grid; }
    // A cell of the grid, row 0 the headings.
    QRect cellRect(int row, int column) const;

signals:
    // After every accepted change of the date.
    void changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    DateChange set(DateElement element, int value);
    void tellScreenReaders(bool monthChanged);

    HeldDate m_held;
    MonthGrid m_grid;
};

} // namespace loftbar
