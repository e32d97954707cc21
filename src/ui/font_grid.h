#pragma once

#include <QAbstractTableModel>
#include <QFont>
#include <QTableView>
#include <cstdint>
#include <vector>

namespace loftbar {

class FontPreview;

// The grid's cells as the font preview's model holds them: one column, a row
// per font.
class FontGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit FontGridModel(const FontPreview& preview, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Catches up with the preview: a new row count resets, rewritten cells repaint.
    void refresh();

private:
    const FontPreview& m_preview;
    int m_rows = 0;
    std::uint64_t m_cellsGeneration = 0;
};

// The string grid: each row written in its own font's face at 14 points, from
// the cell's top-left corner, cut at its edge. Tab and Shift+Tab move between
// rows and wrap at the ends.
class FontGrid : public QTableView
{
    Q_OBJECT

public:
    FontGrid(const FontPreview& preview, QWidget* parent = nullptr);

    FontGridModel& gridModel() { return m_model; }
    // Row `row`'s face at 14 points on this screen; resolved once and kept.
    const QFont& cellFont(int row) const;
    // Hidden, the grid has no cell on screen: screen readers take a cell's
    // showing and visible states from the place the view gives it.
    QRect visualRect(const QModelIndex& index) const override;

protected:
    bool event(QEvent* event) override;
    // A screen reader hears of the current cell only while the grid has the
    // focus: the list beside it moves the grid along, and tells of it itself.
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    const FontPreview& m_preview;
    FontGridModel m_model;
    mutable std::vector<QFont> m_faces;
    mutable std::vector<bool> m_resolved;
    mutable int m_facePixelSize = 0;
};

} // namespace loftbar
