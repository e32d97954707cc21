#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

struct TBarSettings;

// The font preview's state and steps. The window forwards its events here and
// draws what the getters say; the list's entries and the grid's cells live
// here, so row i of the grid always belongs to entry i of the list.
class FontPreview
{
public:
    // Whether one face name sorts before another: case-free and the same in
    // every locale; sorting with it is stable.
    using NameOrder = std::function<bool(const std::string&, const std::string&)>;

    // Layout values of the two arrangements, in pixels at 96 dpi.
    static constexpr int NarrowListWidth = 181;
    static constexpr int WideListWidth = 411;
    static constexpr int ShownColumnWidth = 382;

    // Creation: the sample text and the box's state come from the settings.
    FontPreview(const TBarSettings& settings, NameOrder order);

    // The Sample box was clicked (or set by program to a new state).
    void bsamplClick(bool checked);
    // Before every show. The list is filled from `screenFonts` on the first
    // show only; the caller passes the same list every time.
    void FormShow(const std::vector<std::string>& screenFonts);
    // The grid's current row was moved by the user.
    void gridRowMoved(int row);
    // The list's selection was changed by the user.
    void bolistClick(int index);
    void bolistDblClick();
    void esamplChange(std::string_view text);

    const std::string& SampleText() const { return m_sampleText; }
    bool SampleMode() const { return m_sampleMode; }
    bool FontListFilled() const { return m_fontListFilled; }
    // Number of screen fonts minus one, so -1 for an empty list.
    int LastFontIndex() const { return m_lastFontIndex; }

    bool sampleChecked() const { return m_sampleChecked; }
    bool gridVisible() const { return m_gridVisible; }
    int listWidth() const { return m_listWidth; }
    // 0 is one ordinary column; 2 runs the entries on into further columns.
    int listColumns() const { return m_listColumns; }
    const std::vector<std::string>& entries() const { return m_entries; }
    int listIndex() const { return m_listIndex; }

    int gridRowCount() const { return m_gridRowCount; }
    int gridColumnWidth() const { return m_gridColumnWidth; }
    // -1 while the grid has no rows.
    int gridRow() const { return m_gridRow; }
    // Cell texts; rows past the filled ones are empty.
    std::string_view cell(int row) const;
    // Grows whenever cells are rewritten, so a view knows to repaint them.
    std::uint64_t cellsGeneration() const { return m_cellsGeneration; }
    // The face of an entry, empty when there is no such entry.
    std::string_view face(int row) const;

    // The edit's text is loaded from SampleText at every show.
    const std::string& esamplText() const { return m_esamplText; }
    const std::string& lnameCaption() const { return m_lnameCaption; }
    const std::string& lsamplCaption() const { return m_lsamplCaption; }
    // Empty: the label's own face.
    const std::string& lsamplFace() const { return m_lsamplFace; }

private:
    void applySampleLayout();
    void setGridRow(int row);
    void StringGrid1SelectCell(int row);
    void StringGrid1Click();

    NameOrder m_order;
    std::string m_sampleText;
    bool m_sampleMode = false;
    bool m_fontListFilled = false;
    int m_lastFontIndex = -1;

    bool m_sampleChecked = false;
    bool m_gridVisible = false;
    int m_listWidth = WideListWidth;
    int m_listColumns = 2;
    std::vector<std::string> m_entries;
    int m_listIndex = -1;

    int m_gridRowCount = 0;
    int m_gridColumnWidth = 200;
    int m_gridRow = -1;
    std::vector<std::string> m_cells;
    std::uint64_t m_cellsGeneration = 0;

    std::string m_esamplText = "esampl";
    std::string m_lnameCaption = "font name";
    std::string m_lsamplCaption = "sample";
    std::string m_lsamplFace;
};

} // namespace loftbar
