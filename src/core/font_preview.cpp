/*
 * Keeps a font list and a grid of sample cells in step without touching any window. The first
 * FormShow sorts the fonts and fills the cells; after that, a move in either list or grid ends in
 * setGridRow, which updates the face, the name and both selections. A double click rewrites all
 * cells as face names or as the sample text.
 */
#include "core/font_preview.h"

#include "core/settings.h"
#include "core/text.h"

#include <algorithm>
#include <utility>

namespace loftbar {

FontPreview::FontPreview(const TBarSettings& settings, NameOrder order)
    : m_order(std::move(order)), m_sampleText(firstCharacters(settings.FontsSample, MaxTextLength))
{
    // Checking the box runs its click handler, which lays the window out.
    if (settings.FontsShow)
        bsamplClick(true);
    // Needed for the unchecked case; after bsamplClick it only sets the same values again.
    applySampleLayout();
}

void FontPreview::bsamplClick(bool checked)
{
    m_sampleChecked = checked;
    applySampleLayout();
}

void FontPreview::applySampleLayout()
{
    m_gridVisible = m_sampleChecked;
    m_listWidth = m_sampleChecked ? NarrowListWidth : WideListWidth;
    m_listColumns = m_sampleChecked ? 0 : 2;
}

void FontPreview::FormShow(const std::vector<std::string>& screenFonts)
{
    m_esamplText = m_sampleText;
    m_lastFontIndex = static_cast<int>(screenFonts.size()) - 1;
    m_lsamplCaption = m_sampleText;
    m_gridRowCount = m_lastFontIndex + 1;
    m_cells.resize(static_cast<std::size_t>(m_gridRowCount));
    m_gridColumnWidth = ShownColumnWidth;

    // Later shows keep the sorted entries, the selection and the cell texts; only the edit, the
    // label and the measures above are set anew.
    if (!m_fontListFilled) {
        m_entries = screenFonts;
        std::stable_sort(m_entries.begin(), m_entries.end(), m_order);
        // An empty list has no entry 0: the name stays blank and the sample
        // keeps the label's own face.
        const std::string first = m_entries.empty() ? std::string() : m_entries.front();
        m_lnameCaption = first;
        m_lsamplFace = first;
        m_listIndex = m_entries.empty() ? -1 : 0;
        // The grid starts on its first row, as the list does.
        m_gridRow = m_gridRowCount > 0 ? 0 : -1;
        // Must follow the sort, since face(i) reads the sorted entries.
        for (int i = 0; i < m_gridRowCount; ++i)
            m_cells[static_cast<std::size_t>(i)] = std::string(face(i));
        ++m_cellsGeneration;
        m_fontListFilled = true;
    }
    m_gridVisible = m_sampleChecked;
}

void FontPreview::gridRowMoved(int row)
{
    setGridRow(row);
}

void FontPreview::bolistClick(int index)
{
    if (index < 0 || index >= static_cast<int>(m_entries.size()))
        return;
    m_listIndex = index;
    setGridRow(index);
}

void FontPreview::setGridRow(int row)
{
    // Setting the row it already has changes nothing.
    if (row == m_gridRow || row < 0 || row >= m_gridRowCount)
        return;
    // The face is taken from the new row before m_gridRow changes; StringGrid1Click reads
    // m_gridRow, so it has to come after the assignment.
    StringGrid1SelectCell(row);
    m_gridRow = row;
    StringGrid1Click();
}

void FontPreview::StringGrid1SelectCell(int row)
{
    m_lsamplFace = std::string(face(row));
    m_lnameCaption = m_lsamplFace;
}

void FontPreview::StringGrid1Click()
{
    // Selecting by program: the list's own click handler does not run.
    if (m_gridRow < static_cast<int>(m_entries.size()))
        m_listIndex = m_gridRow;
}

void FontPreview::bolistDblClick()
{
    m_sampleMode = !m_sampleMode;
    // The flag is already flipped here, so the first double click puts the sample text in each row
    // and the second brings the face names back.
    for (int i = 0; i < m_gridRowCount; ++i)
        m_cells[static_cast<std::size_t>(i)] = m_sampleMode ? m_sampleText : std::string(face(i));
    ++m_cellsGeneration;
}

void FontPreview::esamplChange(std::string_view text)
{
    m_esamplText = text;
    // The edit keeps the whole text, while label and cells use the shortened one. Cells already
    // filled are not rewritten until the next double click.
    m_sampleText = firstCharacters(text, MaxTextLength);
    m_lsamplCaption = m_sampleText;
}

std::string_view FontPreview::cell(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_cells.size()))
        return {};
    return m_cells[static_cast<std::size_t>(row)];
}

std::string_view FontPreview::face(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_entries.size()))
        return {};
    return m_entries[static_cast<std::size_t>(row)];
}

} // namespace loftbar
