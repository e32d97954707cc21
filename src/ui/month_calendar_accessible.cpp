/*
 * Presents a MonthCalendar to screen readers as a table. The factory makes a CalendarTable for a
 * calendar, and the table creates a DayCell for each place in the grid, headings included, keeping
 * them until it is destroyed. A cell stores its place and looks up its day, text, rectangle and
 * state in the calendar when asked, so a new date needs no new cells. Two row counts are in use:
 * in the grid row 0 is the headings, in the table interface it is the first week.
 */
#include "ui/month_calendar_accessible.h"

#include "ui/month_calendar.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <vector>

namespace loftbar {

namespace {

class DayCell;

// Children: the 7 headings, then the 42 cells of the weeks, row by row.
class CalendarTable : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit CalendarTable(MonthCalendar* calendar);
    ~CalendarTable() override;

    // The constructor takes nothing but a MonthCalendar, so the cast needs no check of the type.
    MonthCalendar* calendar() const { return static_cast<MonthCalendar*>(widget()); }
    QAccessibleInterface* cellOf(int gridRow, int column) const;

    // The table interface is a second base class at an address of its own, so the pointer must be
    // converted to that base before it becomes void*; returning plain "this" would give callers
    // the wrong address.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return static_cast<int>(m_cells.size()); }
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface; rows are the weeks.
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Skips the headings: table row 0 is grid row 1, and the last, 5, is grid row 6.
    QAccessibleInterface* cellAt(int row, int column) const override
    {
        return cellOf(row + 1, column);
    }
    // The calendar holds exactly one day at a time.
    int selectedCellCount() const override { return 1; }
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override
    {
        return QString::fromLatin1(MonthGrid::heading(column));
    }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return MonthGrid::Columns; }
    int rowCount() const override { return MonthGrid::Rows - 1; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // With a single held day, whole rows and columns cannot be selected, so these requests report
    // failure.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // The cells stay; only what they read changes.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    std::vector<DayCell*> m_cells;
};

class DayCell : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    DayCell(CalendarTable* table, int gridRow, int column)
        : m_calendar(table->calendar()), m_table(table), m_row(gridRow), m_column(column)
    {
    }

    // 0 stands for a blank cell, and also for a calendar that has been destroyed.
    int day() const { return m_calendar ? m_calendar->grid().dayAt(m_row, m_column) : 0; }
    bool heading() const { return m_row == 0; }

    // Headings offer no cell interface: they lie outside the table's rows, and rowIndex() would
    // give -1 for them.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && !heading())
            return static_cast<QAccessibleTableCellInterface*>(this);
        return nullptr;
    }

    bool isValid() const override { return !m_calendar.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_table->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !m_calendar)
            return {};
        if (heading())
            return QString::fromLatin1(MonthGrid::heading(m_column));
        // The whole date, so a reader says something new when only the
        // month or the year changed ("29 February 2028").
        const int d = day();
        return d ? QString::fromStdString(dateLine({m_calendar->year(), m_calendar->month(), d}))
                 : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    // In screen coordinates, as Qt's accessibility expects; childAt() maps the other way.
    QRect rect() const override
    {
        if (!m_calendar)
            return {};
        const QRect cell = m_calendar->cellRect(m_row, m_column);
        return {m_calendar->mapToGlobal(cell.topLeft()), cell.size()};
    }
    QAccessible::Role role() const override
    {
        return heading() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!m_calendar)
            return s;
        s.invisible = !m_calendar->isVisible();
        // Headings and blank cells can be neither selected nor focused, so they report visibility
        // alone.
        if (heading() || !day())
            return s;
        s.selectable = true;
        s.focusable = true;
        // isSelected() asks for day() first, which is 0 without a calendar, so it never follows a
        // null pointer.
        s.selected = isSelected();
        // The keyboard focus belongs to the calendar widget; the held day's cell reports it on the
        // widget's behalf.
        s.focused = s.selected && m_calendar->hasFocus();
        return s;
    }

    // QAccessibleTableCellInterface
    bool isSelected() const override { return day() != 0 && day() == m_calendar->day(); }
    QList<QAccessibleInterface*> columnHeaderCells() const override
    {
        return {m_table->cellOf(0, m_column)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row - 1; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    // Turns null when the calendar is destroyed, after which isValid() is false and the text and
    // rectangle are empty.
    QPointer<MonthCalendar> m_calendar;
    // A plain pointer will do, because the table deletes its cells in its own destructor.
    CalendarTable* m_table;
    // Counted as in the grid, with the headings as row 0.
    int m_row;
    int m_column;
};

// The order of the loops fixes the place of each cell in m_cells, on which cellOf() and child()
// rely. Registering gives a cell the id by which the destructor finds it, and hands its ownership
// to Qt's accessibility cache.
CalendarTable::CalendarTable(MonthCalendar* calendar)
    : QAccessibleWidget(calendar, QAccessible::Table)
{
    for (int row = 0; row < MonthGrid::Rows; ++row) {
        for (int column = 0; column < MonthGrid::Columns; ++column) {
            auto* cell = new DayCell(this, row, column);
            QAccessible::registerAccessibleInterface(cell);
            m_cells.push_back(cell);
        }
    }
}

// The cells belong to the accessibility cache, which deletes them and forgets their ids; deleting
// them directly would leave the cache with dangling pointers.
CalendarTable::~CalendarTable()
{
    for (DayCell* cell : m_cells)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
}

// Row 2, column 3 is cell 2 * 7 + 3 = 17. The column is checked by itself because row 1, column 7
// would also give a valid index, 14, which is the first cell of row 2.
QAccessibleInterface* CalendarTable::cellOf(int gridRow, int column) const
{
    if (gridRow < 0 || gridRow >= MonthGrid::Rows || column < 0 || column >= MonthGrid::Columns)
        return nullptr;
    return m_cells[static_cast<std::size_t>(gridRow * MonthGrid::Columns + column)];
}

QAccessibleInterface* CalendarTable::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_cells[static_cast<std::size_t>(index)];
}

// Compares addresses, and gives -1 for an interface that is not one of this table's cells.
int CalendarTable::indexOfChild(const QAccessibleInterface* child) const
{
    for (std::size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i] == child)
            return static_cast<int>(i);
    return -1;
}

// Tests the same rectangles that are painted, so headings and blank cells are found too, while the
// spare pixels at the right and bottom edges give null.
QAccessibleInterface* CalendarTable::childAt(int x, int y) const
{
    const QPoint at = calendar()->mapFromGlobal(QPoint(x, y));
    for (int row = 0; row < MonthGrid::Rows; ++row)
        for (int column = 0; column < MonthGrid::Columns; ++column)
            if (calendar()->cellRect(row, column).contains(at))
                return cellOf(row, column);
    return nullptr;
}

// rowOf() and cellOf() both count grid rows, so nothing is subtracted here, unlike in a call to
// cellAt().
QAccessibleInterface* CalendarTable::focusChild() const
{
    if (!calendar()->hasFocus())
        return nullptr;
    const auto& grid = calendar()->grid();
    return cellOf(grid.rowOf(calendar()->day()), grid.columnOf(calendar()->day()));
}

QList<QAccessibleInterface*> CalendarTable::selectedCells() const
{
    const auto& grid = calendar()->grid();
    return {cellOf(grid.rowOf(calendar()->day()), grid.columnOf(calendar()->day()))};
}

// Null tells Qt that this factory does not handle the object, leaving it to the others.
QAccessibleInterface* calendarFactory(const QString&, QObject* object)
{
    if (auto* calendar = qobject_cast<MonthCalendar*>(object))
        return new CalendarTable(calendar);
    return nullptr;
}

} // namespace

void installMonthCalendarAccessibility()
{
    // A static local is initialised once, so each calendar's constructor may call this and the
    // factory is still installed a single time.
    static const bool installed = [] {
        QAccessible::installFactory(calendarFactory);
        return true;
    }();
    (void)installed;
}

} // namespace loftbar
