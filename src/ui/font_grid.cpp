#include "ui/font_grid.h"

#include "core/font_preview.h"
#include "ui/utf8_text.h"

#include <QAbstractItemDelegate>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <cmath>

namespace loftbar {

namespace {

// Qt's own delegate pads and elides; a cell here is its text and nothing else.
class FontCellDelegate : public QAbstractItemDelegate
{
public:
    explicit FontCellDelegate(FontGrid& grid) : QAbstractItemDelegate(&grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // The current cell counts as selected.
        const bool selected =
            option.state.testFlag(QStyle::State_Selected) || index == m_grid.currentIndex();
        const QPalette::ColorGroup group =
            !option.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
            : option.state.testFlag(QStyle::State_Active) ? QPalette::Active
                                                          : QPalette::Inactive;
        painter->save();
        painter->setClipRect(option.rect);
        painter->fillRect(option.rect, option.palette.brush(group, selected ? QPalette::Highlight
                                                                            : QPalette::Base));
        painter->setPen(
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(m_grid.cellFont(index.row()));
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        if (index == m_grid.currentIndex() && m_grid.hasFocus()) {
            QPen dotted(painter->pen());
            dotted.setStyle(Qt::DotLine);
            dotted.setWidth(1);
            painter->setPen(dotted);
            painter->setBrush(Qt::NoBrush);
            // A one-pixel pen draws its right and bottom lines one pixel beyond the given size, so
            // a cell of 200 by 24 needs 199 by 23 to keep them inside the clip.
            painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return option.rect.size();
    }

private:
    FontGrid& m_grid;
};

} // namespace

FontGridModel::FontGridModel(const FontPreview& preview, QObject* parent)
    : QAbstractTableModel(parent), m_preview(preview)
{
}

int FontGridModel::rowCount(const QModelIndex& parent) const
{
    // The count last announced to the view; it may differ from the preview's until refresh runs.
    return parent.isValid() ? 0 : m_rows;
}

int FontGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FontGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    const std::string_view text = m_preview.cell(index.row());
    return fromUtf8(text);
}

void FontGridModel::refresh()
{
    // A reset drops the view's current index and selection, so it is kept for a changed row count;
    // a new generation alone only repaints.
    if (m_preview.gridRowCount() != m_rows) {
        beginResetModel();
        m_rows = m_preview.gridRowCount();
        m_cellsGeneration = m_preview.cellsGeneration();
        endResetModel();
    } else if (m_preview.cellsGeneration() != m_cellsGeneration) {
        m_cellsGeneration = m_preview.cellsGeneration();
        // With no rows, index(-1, 0) would be invalid and there is nothing to repaint.
        if (m_rows > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, 0), {Qt::DisplayRole});
    }
}

FontGrid::FontGrid(const FontPreview& preview, QWidget* parent)
    : QTableView(parent), m_preview(preview), m_model(preview)
{
    setModel(&m_model);
    setItemDelegate(new FontCellDelegate(*this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // Both hidden: a minimum taken from the font would only load its face.
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab is handled in event(); Qt's own Tab navigation would also move a
    // row when the focused grid is hidden.
    setTabKeyNavigation(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
}

const QFont& FontGrid::cellFont(int row) const
{
    // 14 points at this screen's resolution, not scaled again.
    const int pixelSize = static_cast<int>(std::lround(14.0 * logicalDpiY() / 72.0));
    if (pixelSize != m_facePixelSize) {
        m_facePixelSize = pixelSize;
        m_faces.clear();
        m_resolved.clear();
    }
    const auto count = static_cast<std::size_t>(std::max(0, m_model.rowCount()));
    if (m_faces.size() != count) {
        m_faces.resize(count);
        m_resolved.assign(count, false);
    }
    if (row < 0 || static_cast<std::size_t>(row) >= count)
        return font();
    const auto at = static_cast<std::size_t>(row);
    if (!m_resolved[at]) {
        QFont face = font();
        const std::string_view name = m_preview.face(row);
        // An empty name keeps the grid's own face.
        if (!name.empty())
            face.setFamilies({fromUtf8(name)});
        face.setPixelSize(pixelSize);
        m_faces[at] = face;
        m_resolved[at] = true;
    }
    return m_faces[at];
}

bool FontGrid::event(QEvent* event)
{
    // The grid keeps Tab and Shift+Tab for its rows while it has any; taken
    // here, before QWidget turns them into a focus move.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        const int rows = m_model.rowCount();
        if (tab && rows > 0 &&
            !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            // Going back may arrive as Key_Backtab or as Key_Tab with Shift; both count.
            const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
            const int row = currentIndex().isValid() ? currentIndex().row() : 0;
            // Adding rows - 1 steps back without a negative remainder: with 5 rows, Shift+Tab on
            // row 0 gives (0 + 4) % 5 = 4, and Tab on row 4 gives 5 % 5 = 0.
            setCurrentIndex(m_model.index((row + (next ? 1 : rows - 1)) % rows, 0));
            event->accept();
            return true;
        }
    }
    return QTableView::event(event);
}

void FontGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (hasFocus())
        QTableView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

QRect FontGrid::visualRect(const QModelIndex& index) const
{
    return isVisible() ? QTableView::visualRect(index) : QRect();
}

} // namespace loftbar
