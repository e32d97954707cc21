/*
 * Tests the model behind a font preview without a window: a list of font names, a grid with one
 * row a font, and a sample text with its label and edit. preview() builds the model from settings,
 * and FormShow() must follow, since it brings the font names. Clicks, row moves and edits are then
 * plain method calls, after which the tests read back captions, cells and indexes. List and grid
 * are expected to stay on the same row throughout.
 */
#include "core/font_preview.h"
#include "core/settings.h"
#include "support/case_name.h"

#include <cctype>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

// Case-free for ASCII, which is all the fixtures hold; the window passes Qt's.
bool caseFreeLess(const std::string& a, const std::string& b)
{
    // The casts matter because std::tolower is undefined for negative values other than EOF, which
    // a signed char can hold.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

const std::vector<std::string> screenFonts = {"beta", "Alpha", "alpha2"};

FontPreview preview(bool show = false, const std::string& sample = "AaBbEe10CcNn")
{
    TBarSettings settings;
    settings.FontsShow = show;
    settings.FontsSample = sample;
    return FontPreview(settings, caseFreeLess);
}

std::vector<std::string> cells(const FontPreview& model)
{
    std::vector<std::string> texts;
    for (int row = 0; row < model.gridRowCount(); ++row)
        texts.emplace_back(model.cell(row));
    return texts;
}

struct LayoutCase
{
    std::string name;
    bool show;
    bool gridVisible;
    int listWidth;
    // 2 when the list stands alone, 0 when it shares the space with the grid.
    int listColumns;
};

class FontPreviewLayout : public testing::TestWithParam<LayoutCase>
{
};

TEST_P(FontPreviewLayout, CreationAndFirstShow)
{
    const LayoutCase& c = GetParam();
    FontPreview model = preview(c.show, "Sample");
    EXPECT_EQ(model.sampleChecked(), c.show);
    // Construction takes the settings only; the list stays unfilled until the first FormShow().
    EXPECT_FALSE(model.FontListFilled());
    EXPECT_EQ(model.SampleText(), "Sample");

    model.FormShow(screenFonts);
    EXPECT_EQ(model.gridVisible(), c.gridVisible);
    EXPECT_EQ(model.listWidth(), c.listWidth);
    EXPECT_EQ(model.listColumns(), c.listColumns);
    EXPECT_TRUE(model.FontListFilled());
    // The index of the last font, not the count: 2 for three fonts and -1 for none.
    EXPECT_EQ(model.LastFontIndex(), 2);
    // Sorted without regard to case; the grid gets the list's order.
    EXPECT_EQ(model.entries(), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
    EXPECT_EQ(cells(model), model.entries());
    EXPECT_EQ(model.gridRowCount(), 3);
    EXPECT_EQ(model.gridColumnWidth(), FontPreview::ShownColumnWidth);
    // The first show selects row 0, and the name label and the sample's face follow from it.
    EXPECT_EQ(model.listIndex(), 0);
    EXPECT_EQ(model.gridRow(), 0);
    EXPECT_EQ(model.lnameCaption(), "Alpha");
    EXPECT_EQ(model.lsamplFace(), "Alpha");
    EXPECT_EQ(model.lsamplCaption(), "Sample");
    EXPECT_EQ(model.esamplText(), "Sample");

    // The box flips the layout and keeps the selection.
    model.bolistClick(2);
    model.bsamplClick(!c.show);
    EXPECT_EQ(model.gridVisible(), !c.gridVisible);
    // 2 minus the old value turns 2 into 0 and 0 into 2, so one check serves both rows of the
    // table.
    EXPECT_EQ(model.listColumns(), 2 - c.listColumns);
    EXPECT_EQ(model.listIndex(), 2);
}

INSTANTIATE_TEST_SUITE_P(Rows, FontPreviewLayout,
                         testing::ValuesIn(std::vector<LayoutCase>{
                             {"ListInTwoColumns", false, false, 411, 2},
                             {"GridBesideNarrowList", true, true, 181, 0},
                         }),
                         testing_support::CaseName());

TEST(FontPreview, SortIsStableForNamesEqualButForCase)
{
    FontPreview model = preview();
    model.FormShow({"b", "ALPHA", "alpha", "Alpha"});
    // The three spellings of alpha compare equal and must keep the order they came in; only "b"
    // moves. A sort that is not stable could swap them.
    EXPECT_EQ(model.entries(), (std::vector<std::string>{"ALPHA", "alpha", "Alpha", "b"}));
}

struct SelectionCase
{
    std::string name;
    bool show;
    bool fromGrid; // else from the list
    int to;
    std::string lname;
};

class FontPreviewSelection : public testing::TestWithParam<SelectionCase>
{
};

TEST_P(FontPreviewSelection, ListAndGridFollowEachOther)
{
    const SelectionCase& c = GetParam();
    FontPreview model = preview(c.show);
    model.FormShow(screenFonts);
    if (c.fromGrid)
        model.gridRowMoved(c.to);
    else
        model.bolistClick(c.to);
    EXPECT_EQ(model.listIndex(), c.to);
    EXPECT_EQ(model.gridRow(), c.to);
    EXPECT_EQ(model.lnameCaption(), c.lname);
    EXPECT_EQ(model.lsamplFace(), c.lname);
}

// Row numbers refer to the sorted list, not to screenFonts: 0 is Alpha, 1 is alpha2 and 2 is beta.
// The hidden grid must follow too, or it would stand on an old row once the box shows it.
INSTANTIATE_TEST_SUITE_P(Rows, FontPreviewSelection,
                         testing::ValuesIn(std::vector<SelectionCase>{
                             {"ListMovesGrid", true, false, 2, "beta"},
                             {"ListMovesHiddenGrid", false, false, 1, "alpha2"},
                             {"GridMovesList", true, true, 1, "alpha2"},
                             {"SameRowChangesNothing", true, false, 0, "Alpha"},
                         }),
                         testing_support::CaseName());

TEST(FontPreview, LaterShowsKeepTheListAndReloadTheSample)
{
    FontPreview model = preview(true);
    model.FormShow(screenFonts);
    model.bolistClick(2);
    model.bolistDblClick();
    model.esamplChange("edited");
    // Compared after the second show: an equal number tells that the show did not renew the cells.
    const auto generation = model.cellsGeneration();

    // The list is already filled, so this show keeps the names, the selected row and the sample
    // mode. Only the edit and the label are set again from the stored sample.
    model.FormShow(screenFonts);
    EXPECT_EQ(model.entries(), (std::vector<std::string>{"Alpha", "alpha2", "beta"}));
    EXPECT_EQ(model.cellsGeneration(), generation);
    EXPECT_EQ(model.listIndex(), 2);
    EXPECT_EQ(model.gridRow(), 2);
    EXPECT_EQ(model.lnameCaption(), "beta");
    EXPECT_TRUE(model.SampleMode());
    EXPECT_EQ(model.esamplText(), "edited");
    EXPECT_EQ(model.lsamplCaption(), "edited");
}

TEST(FontPreview, DoubleClickSwitchesEveryRowAlsoWhileHidden)
{
    // The cells must switch while the grid is hidden as well, since the sample box can bring it
    // into view later.
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show ? "grid shown" : "grid hidden");
        FontPreview model = preview(show, "Sample");
        model.FormShow(screenFonts);
        model.bolistDblClick();
        EXPECT_TRUE(model.SampleMode());
        EXPECT_EQ(cells(model), (std::vector<std::string>(3, "Sample")));
        model.bolistDblClick();
        EXPECT_FALSE(model.SampleMode());
        EXPECT_EQ(cells(model), model.entries());
    }
}

TEST(FontPreview, EditedSampleReachesTheGridOnlyAtTheNextSwitchIntoSamples)
{
    FontPreview model = preview(true, "old");
    model.FormShow(screenFonts);
    model.bolistDblClick();
    model.esamplChange("new");
    EXPECT_EQ(model.lsamplCaption(), "new");
    // The rows keep the text they were given on entering sample mode, while the label follows each
    // edit at once.
    EXPECT_EQ(cells(model), (std::vector<std::string>(3, "old")));
    // The first double click goes back to font names, the second enters sample mode again and
    // picks up the new text.
    model.bolistDblClick();
    model.bolistDblClick();
    EXPECT_EQ(cells(model), (std::vector<std::string>(3, "new")));

    // An empty sample blanks the label and every row in sample mode.
    model.esamplChange("");
    model.bolistDblClick();
    model.bolistDblClick();
    EXPECT_EQ(model.lsamplCaption(), "");
    EXPECT_EQ(cells(model), (std::vector<std::string>(3, "")));
}

TEST(FontPreview, SampleKeepsTheFirst255Characters)
{
    // 300 characters, each of four bytes (a surrogate pair in UTF-16).
    std::string typed;
    for (int i = 0; i < 300; ++i)
        typed += "\xF0\x9F\x98\x80";
    FontPreview model = preview();
    model.FormShow(screenFonts);
    model.esamplChange(typed);
    // The limit counts characters, so 255 of them take 1020 bytes. A limit of 255 bytes would keep
    // 63 characters and cut through the next.
    EXPECT_EQ(model.SampleText(), typed.substr(0, 255 * 4));
    EXPECT_EQ(model.lsamplCaption(), model.SampleText());
    // The edit keeps what was typed until the next show reloads it.
    EXPECT_EQ(model.esamplText(), typed);
    model.FormShow(screenFonts);
    EXPECT_EQ(model.esamplText(), model.SampleText());
}

TEST(FontPreview, EmptyFontListLeavesNameBlankAndFaceUnchanged)
{
    FontPreview model = preview(true, "Sample");
    model.FormShow({});
    EXPECT_TRUE(model.FontListFilled());
    EXPECT_EQ(model.LastFontIndex(), -1);
    // With no fonts there is no row to select, so both indexes are -1. The name is blank, and the
    // face keeps the empty value it had before the show.
    EXPECT_EQ(model.gridRowCount(), 0);
    EXPECT_EQ(model.gridRow(), -1);
    EXPECT_EQ(model.listIndex(), -1);
    EXPECT_EQ(model.lnameCaption(), "");
    EXPECT_EQ(model.lsamplFace(), "");
    EXPECT_EQ(model.lsamplCaption(), "Sample");

    // Row 0 does not exist here, so the click and the row move must leave both indexes at -1. The
    // double click still changes the mode, which does not depend on there being rows.
    model.bolistClick(0);
    model.gridRowMoved(0);
    model.bolistDblClick();
    EXPECT_TRUE(model.SampleMode());
    EXPECT_EQ(model.listIndex(), -1);
    EXPECT_EQ(model.gridRow(), -1);
}

} // namespace
} // namespace loftbar
