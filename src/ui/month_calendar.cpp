/*
 * Draws one month as a grid and turns clicks and arrow keys into a new day. Date changes go
 * through set(): m_held judges the value, and only an accepted change rebuilds m_grid for a new
 * month, queues a repaint, tells screen readers and emits changed(). m_grid has to match the held
 * year and month, since painting, clicks and the accessible table all read it.
 */
#include "ui/month_calendar.h"

#include "ui/month_calendar_accessible.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <optional>

namespace loftbar {

MonthCalendar::MonthCalendar(const CalendarDate& start, QWidget* parent)
    : QWidget(parent), m_held(start), m_grid(start.year, start.month)
{
    installMonthCalendarAccessibility();
    // Not a tab stop; a click gives it the focus.
    setFocusPolicy(Qt::ClickFocus);
    // paintEvent fills the whole widget, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Whole pixels only: a width of 200 gives 7 columns of 28, and the 4 pixels left over at the right
// belong to no cell.
QRect MonthCalendar::cellRect(int row, int column) const
{
    const int w = width() / MonthGrid::Columns;
    const int h = height() / MonthGrid::Rows;
    return {column * w, row * h, w, h};
}

DateChange MonthCalendar::set(DateElement element, int value)
{
    // A copy, because date() returns a reference that would show the new date after the change.
    const CalendarDate before = date();
    const DateChange change = m_held.set(element, value);
    if (change != DateChange::Changed)
        return change;
    const bool monthChanged = before.year != year() || before.month != month();
    if (monthChanged)
        m_grid = MonthGrid(year(), month());
    update();
    // The grid is already rebuilt here, so the cells read out the new month.
    tellScreenReaders(monthChanged);
    emit changed();
    return change;
}

void MonthCalendar::tellScreenReaders(bool monthChanged)
{
    if (!QAccessible::isActive())
        return;
    if (monthChanged) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(this);
    if (!table || !table->tableInterface())
        return;
    // The grid counts the headings as row 0 and the table does not: grid row 3 is table row 2.
    QAccessibleInterface* cell =
        table->tableInterface()->cellAt(m_grid.rowOf(day()) - 1, m_grid.columnOf(day()));
    if (!cell)
        return;
    QAccessibleEvent selected(cell, hasFocus() ? QAccessible::Focus : QAccessible::Selection);
    QAccessible::updateAccessibility(&selected);
}

void MonthCalendar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setFont(font());
    const int selectedRow = m_grid.rowOf(day());
    const int selectedColumn = m_grid.columnOf(day());
    for (int row = 0; row < MonthGrid::Rows; ++row) {
        for (int column = 0; column < MonthGrid::Columns; ++column) {
            const QRect cell = cellRect(row, column);
            QString text;
            if (row == 0)
                text = QString::fromLatin1(MonthGrid::heading(column));
            else if (const int d = m_grid.dayAt(row, column))
                text = QString::number(d);
            const bool selected = row == selectedRow && column == selectedColumn;
            // The Active colours are used throughout, so the held day looks the same in an
            // inactive window.
            if (selected)
                painter.fillRect(cell, palette().color(QPalette::Active, QPalette::Highlight));
            painter.setPen(selected ? palette().color(QPalette::Active, QPalette::HighlightedText)
                                    : QColor(Qt::black));
            painter.drawText(cell, Qt::AlignCenter, text);
            // Each cell draws its right and bottom edges only; a neighbour's edges serve as its
            // left and top, so no line is doubled.
            painter.setPen(QColor(192, 192, 192));
            painter.drawLine(cell.topRight(), cell.bottomRight());
            painter.drawLine(cell.bottomLeft(), cell.bottomRight());
            if (selected && hasFocus()) {
                // A dotted frame in the highlight's text colour: the style's
                // own focus frame is drawn in the highlight colour, unseen
                // on the highlighted day.
                painter.setPen(QPen(palette().color(QPalette::Active, QPalette::HighlightedText), 1,
                                    Qt::DotLine));
                // A 1-pixel pen draws one pixel past the rectangle's width, hence -3 against 2: in
                // a cell 28 wide the frame runs from pixel 2 to 25, two pixels clear on both
                // sides.
                painter.drawRect(cell.adjusted(2, 2, -3, -3));
            }
        }
    }
}

void MonthCalendar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int w = width() / MonthGrid::Columns;
    const int h = height() / MonthGrid::Rows;
    const QPoint at = event->position().toPoint();
    // A widget smaller than the grid would divide by zero, and a slightly negative position would
    // round to cell 0.
    if (w <= 0 || h <= 0 || at.x() < 0 || at.y() < 0)
        return;
    // Blank cells and the headings give 0, which the date ignores.
    setDay(m_grid.dayAt(at.y() / h, at.x() / w));
}

void MonthCalendar::keyPressEvent(QKeyEvent* event)
{
    // Arrows on the number pad carry the keypad modifier and count as plain ones; with Ctrl, Shift
    // or Alt the key goes to QWidget.
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        std::optional<GridMove> move;
        switch (event->key()) {
        case Qt::Key_Up:
            move = GridMove::Up;
            break;
        case Qt::Key_Down:
            move = GridMove::Down;
            break;
        case Qt::Key_Left:
            move = GridMove::Left;
            break;
        case Qt::Key_Right:
            move = GridMove::Right;
            break;
        default:
            break;
        }
        if (move) {
            setDay(dayAfterMove(m_grid, day(), *move));
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void MonthCalendar::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The dotted frame depends on the focus, so the held day is drawn again.
    update();
}

void MonthCalendar::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace loftbar
