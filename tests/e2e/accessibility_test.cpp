#include "support/e2e_test.h"

#include <chrono>
#include <iterator>
#include <optional>
#include <regex>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

// Registered during static initialisation, so that the desktop is in place before the first test
// runs. GoogleTest owns the object and deletes it.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

// Reads the program's controls back as a screen reader does, over AT-SPI.
class Accessibility : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        launch({"/usr/libexec/at-spi-bus-launcher", "--launch-immediately"});
    }

    // The tree once it holds `needle`, or the last one read.
    std::string treeHolding(const std::string& needle)
    {
        // Kept outside the lambda so that a timeout still returns the last dump, which the callers
        // print when a check fails.
        std::string tree;
        waitUntil(
            [&] {
                // Each attempt starts a fresh helper process, because a dump is a snapshot. A
                // failed run counts as not ready yet and is tried again, for up to 30 s in all.
                auto& dump = launch({"/usr/bin/python3", LOFTBAR_ATSPI_TREE, "loftbar"});
                if (dump.waitForExit(20s) != 0)
                    return false;
                tree = readFile(dump.stdoutPath());
                return tree.find(needle) != std::string::npos;
            },
            30s, 200ms);
        return tree;
    }

    // The bar with the given [Fonts] settings, and its font preview opened
    // with F2; empty when a step failed.
    std::optional<WindowId> openFontPreview(const std::string& fonts)
    {
        launchLoftbar({.settings = "[Fonts]\n" + fonts,
                       .environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
        const auto bar = x().waitForWindow({.className = "Tsmalf"});
        if (!bar || !x().activate(*bar))
            return std::nullopt;
        x().pressKey("F2");
        return x().waitForWindow({.className = "Tfform"});
    }
};

TEST_F(Accessibility, CaptionsAndHintsReachScreenReaders)
{
    launchLoftbar({.settings = "[Position]\nLeft=50\ntop=1\n[CD]\nDevice=no-such-disc.cue\n",
                   .environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
    const auto bar = x().waitForWindow({.className = "Tsmalf"});
    ASSERT_TRUE(bar);

    // The panels are buttons with names that stay; the read-out is kept
    // current in the description: free memory shows within two ticks.
    const std::string tree = treeHolding(" kB, click to enter, right click to popup menu");
    // The bar is the application's window, named in words.
    EXPECT_NE(tree.find("1|frame|Loftbar|"), std::string::npos) << tree;
    EXPECT_TRUE(std::regex_search(
        tree, std::regex("\\|push button\\|Status\\|[0-9]+ kB, click to enter, right click "
                         "to popup menu\\|[^\n]*Press")))
        << tree;
    // No device here: the CD panel's sign and hint say so.
    EXPECT_NE(tree.find("|push button|CD|\u00D7, insert audio CD|"), std::string::npos) << tree;
    EXPECT_NE(tree.find("|push button|Session|click to close windows [Ctrl Enter]"),
              std::string::npos)
        << tree;

    x().click(QPoint(60, 9));
    const std::string dialog = treeHolding("push button|Run|");
    for (const char* name : {"|push button|Back|", "|push button|Fonts|", "|push button|Calendar|",
                             "|push button|Restart|", "|push button|Browse\u2026|"})
        EXPECT_NE(dialog.find(name), std::string::npos) << name << "\n" << dialog;
}

TEST_F(Accessibility, PressingTheStatusPanelOpensTheRunDialog)
{
    launchLoftbar({.environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
    ASSERT_TRUE(x().waitForWindow({.className = "Tsmalf"}));
    EXPECT_TRUE(waitUntil(
        [&] {
            // Here the helper presses the named control through its accessible action, with no
            // pointer involved. It is run again until it exits with 0, as the program may not be
            // reachable at first.
            auto& press =
                launch({"/usr/bin/python3", LOFTBAR_ATSPI_TREE, "loftbar", "--press", "Status"});
            return press.waitForExit(20s) == 0;
        },
        30s, 200ms));
    EXPECT_TRUE(x().waitForWindow({.className = "Tbigf"}));
}

TEST_F(Accessibility, FontPreviewControlsHaveNames)
{
    ASSERT_TRUE(openFontPreview("Show=1\n"));
    const std::string tree = treeHolding("|Fonts|double click to switch mode");
    for (const char* name :
         {"|list|Fonts|double click to switch mode", "|table|Font samples|", "|text|Sample text|",
          "|check box|Sample|", "|push button|Close|", "|label|AaBbEe10CcNn|"})
        EXPECT_NE(tree.find(name), std::string::npos) << name << "\n" << tree;
}

TEST_F(Accessibility, TheHiddenColumnOfFacesShowsNoCell)
{
    const auto preview = openFontPreview("Show=0\n");
    ASSERT_TRUE(preview);
    const std::string hidden = treeHolding("|table cell|");
    EXPECT_EQ(hidden.find("|showing"), std::string::npos) << hidden;
    // Sample on: the column is on screen, and so are its cells.
    ASSERT_TRUE(x().activate(*preview));
    x().pressKey("alt+asterisk");
    const std::string shown = treeHolding("|showing");
    EXPECT_NE(shown.find("|showing"), std::string::npos) << shown;
}

TEST_F(Accessibility, AMoveInTheFontListIsHeardOnceFromTheList)
{
    const auto preview = openFontPreview("Show=1\n");
    ASSERT_TRUE(preview);
    treeHolding("|table|Font samples|");
    auto& events = launch({"/usr/bin/python3", LOFTBAR_ATSPI_TREE, "loftbar", "--focus-events"});
    ASSERT_TRUE(waitUntil([&] { return readFile(events.stdoutPath()).starts_with("ready\n"); }));
    // The list has the focus; the column of faces beside it moves along.
    ASSERT_TRUE(x().activate(*preview));
    x().pressKey("Down");
    ASSERT_TRUE(waitUntil([&] {
        return readFile(events.stdoutPath()).find("list item|") != std::string::npos;
    })) << readFile(events.stdoutPath());
    // The grid's cell would have come first.
    const std::string heard = readFile(events.stdoutPath());
    EXPECT_EQ(heard.find("table cell|"), std::string::npos) << heard;
}

TEST_F(Accessibility, ExecuteErrorBoxSaysWhatFailed)
{
    launchLoftbar({.environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
    ASSERT_TRUE(x().waitForWindow({.className = "Tsmalf"}));
    x().click(QPoint(60, 9));
    ASSERT_TRUE(x().waitForWindow({.className = "Tbigf"}));
    x().typeText("no-such-program-here\n");
    ASSERT_TRUE(x().waitForWindow({.title = std::string("Execute error")}));
    const std::string tree = treeHolding("|File was not found.|");
    EXPECT_NE(tree.find("|alert|Execute error|"), std::string::npos) << tree;
    EXPECT_NE(tree.find("|label|File was not found.|"), std::string::npos) << tree;
    // What was tried stands under the box's own text.
    EXPECT_NE(tree.find("|label|Tried to start: no-such-program-here|"), std::string::npos) << tree;
}

TEST_F(Accessibility, CalendarReadsAsATableOfDays)
{
    launchLoftbar({.environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
    const auto bar = x().waitForWindow({.className = "Tsmalf"});
    ASSERT_TRUE(bar && x().activate(*bar));
    x().pressKey("F4");
    ASSERT_TRUE(x().waitForWindow({.className = "Tcalfrm"}));
    const std::string tree = treeHolding("|table|Days of the month|");
    EXPECT_NE(tree.find("|table|Days of the month|use arrows / shift  + arrows"), std::string::npos)
        << tree;
    EXPECT_NE(tree.find("|table column header|Mon|"), std::string::npos) << tree;
    // The day of program start, selected, named by its whole date, and both
    // date lines showing it.
    std::smatch held;
    ASSERT_TRUE(std::regex_search(
        tree, held, std::regex("\\|table cell\\|([0-9]+ [A-Z][a-z]+ [0-9]+)\\|[^\\n]*\\|selected")))
        << tree;
    const std::regex dateLine("\\|label\\|" + held[1].str() + "\\|");
    EXPECT_EQ(std::distance(std::sregex_iterator(tree.begin(), tree.end(), dateLine),
                            std::sregex_iterator()),
              2)
        << tree;
    // Spin buttons that step the month and the year.
    EXPECT_TRUE(std::regex_search(
        tree, std::regex("\\|spin button\\|Month\\|shift Up/Down\\|[^\\n]*Increase,Decrease")))
        << tree;
    EXPECT_NE(tree.find("|spin button|Year|shift Left/Right"), std::string::npos) << tree;
    EXPECT_NE(tree.find("|push button|Next year|"), std::string::npos) << tree;
    EXPECT_NE(tree.find("|push button|Close|close calendar"), std::string::npos) << tree;

    // Real keys: the first Shift+Left moves the focus from Close to the year
    // spin, the second goes a year back, which only the left line follows.
    std::smatch date;
    ASSERT_TRUE(
        std::regex_search(tree, date, std::regex("\\|label\\|([0-9]+ [A-Za-z]+) ([0-9]+)\\|")));
    if (date[1].str() == "29 February")
        GTEST_SKIP() << "a year back from 29 February is refused";
    ASSERT_TRUE(x().activate(*x().waitForWindow({.className = "Tcalfrm"})));
    x().pressKey("shift+Left");
    x().pressKey("shift+Left");
    const std::string back = date[1].str() + " " + std::to_string(std::stoi(date[2].str()) - 1);
    const std::string after = treeHolding("|label|" + back + "|");
    // The left line first, then the right one still on the day of opening.
    const auto left = after.find("|label|" + back + "|");
    const auto right = after.find("|label|" + date[1].str() + " " + date[2].str() + "|");
    EXPECT_TRUE(left != std::string::npos && right != std::string::npos && left < right) << after;
}

} // namespace
