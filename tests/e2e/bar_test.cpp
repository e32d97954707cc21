#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <utility>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

const QColor statusGreen(192, 220, 192);
const QColor cdYellow(255, 255, 128);
const QColor sessionCyan(128, 255, 255);
const QColor hintYellow(255, 255, 0);

class Bar : public E2eTest
{
protected:
    QRect showBar(const std::string& settings, EnvChanges env = {})
    {
        std::filesystem::create_directories(programDir());
        env.push_back({"PATH", programDir().string() + ":/usr/bin:/bin"});
        launchLoftbar({.settings = settings, .environment = env});
        const auto id = x().waitForWindow(barQuery);
        if (!id)
            throw std::runtime_error("the bar did not show");
        m_bar = *id;
        return x().windowInfo(*id)->geometry;
    }

    QRect barGeometry() { return x().windowInfo(m_bar)->geometry; }

    std::optional<WindowId> runDialog(std::chrono::milliseconds timeout = defaultTimeout)
    {
        return x().waitForWindow(runDialogQuery, timeout);
    }

    // Counts the pixels of a colour in an image, to find a hint on screen.
    static int pixelsOf(const QImage& image, const QColor& colour)
    {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += QColor(image.pixel(x, y)) == colour;
        return count;
    }

    WindowId m_bar = 0;
};

TEST_F(Bar, PanelsShowTheirColoursAndTheHintIsYellow)
{
    const QRect bar = showBar("[Position]\nLeft=40\ntop=30\n");
    // After the first tick the status panel reads the time.
    ASSERT_TRUE(waitForNextReadOut(QRect(bar.topLeft() + QPoint(2, 2), QSize(76, 13))));
    const QImage shot = screenshot("bar", bar.adjusted(-10, -10, 10, 10));
    EXPECT_EQ(x().pixel(bar.topLeft() + QPoint(3, 3)), statusGreen);
    EXPECT_EQ(x().pixel(bar.topLeft() + QPoint(83, 3)), cdYellow);
    EXPECT_EQ(x().pixel(bar.topLeft() + QPoint(97, 3)), sessionCyan);
    EXPECT_EQ(pixelsOf(shot, hintYellow), 0);

    // Resting on the status panel shows its hint.
    x().movePointer(bar.topLeft() + QPoint(20, 8));
    x().movePointer(bar.topLeft() + QPoint(21, 8));
    QImage withHint;
    EXPECT_TRUE(waitUntil([&] {
        withHint = x().grab(QRect(bar.left(), bar.top(), 400, 80));
        return pixelsOf(withHint, hintYellow) > 200;
    }));
    screenshot("bar-with-hint", QRect(bar.left() - 10, bar.top() - 10, 420, 100));
}

TEST_F(Bar, ReadOutsShowWholeInTheStatusPanel)
{
    const QRect bar = showBar("[Position]\nLeft=40\ntop=30\n");
    const QRect status(bar.topLeft(), QSize(80, 17));
    // One pointer event into a panel shows its read-out: free memory over the
    // session panel, free pages over the CD panel.
    for (const auto& [name, over] : {std::pair{"bar-free-memory", QPoint(102, 8)},
                                     std::pair{"bar-free-pages", QPoint(87, 8)}}) {
        const QImage before = x().grab(status);
        x().movePointer(bar.topLeft() + over);
        EXPECT_TRUE(waitUntil([&] { return x().grab(status) != before; })) << name;
        const QImage shot = screenshot(name, bar.adjusted(-10, -10, 10, 10));
        // The text's dark pixels keep clear of where a cut text would end.
        const QImage panel = shot.copy(QRect(QPoint(10, 10), status.size()));
        int left = panel.width();
        int right = -1;
        for (int y = 1; y < panel.height() - 1; ++y)
            for (int x = 1; x < panel.width() - 1; ++x)
                if (qGray(panel.pixel(x, y)) < 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        EXPECT_GE(left, 3) << name;
        EXPECT_LE(right, 76) << name;
        EXPECT_GE(right, left) << name;
    }
}

TEST_F(Bar, PlacementComesBackOntoTheScreen)
{
    EXPECT_EQ(showBar("[Position]\nLeft=-20\ntop=900\n").topLeft(), QPoint(-20, 1));
}

TEST_F(Bar, ClickOpensTheRunDialogWhichStartsATypedCommand)
{
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    const QRect bar = showBar("");
    x().click(bar.topLeft() + QPoint(20, 8));
    const auto dialog = runDialog();
    ASSERT_TRUE(dialog);
    screenshot("run-dialog", x().windowInfo(*dialog)->geometry.adjusted(-30, -40, 30, 30));

    // The edit line has the focus: typing goes there.
    x().typeText("echoargs hello world\n");
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readFile(marker), "hello\nworld\n");
    EXPECT_TRUE(waitUntil([&] { return x().windows(runDialogQuery).empty(); }));
}

TEST_F(Bar, HeldEnterStartsTheLineOnce)
{
    // Each run of `count` adds a line to the log; `done` ends it.
    const auto log = programDir() / "runs.log";
    std::filesystem::create_directories(programDir());
    for (const char* name : {"count", "done"}) {
        writeFile(programDir() / name,
                  std::string("#!/bin/sh\necho ") + name + " >> '" + log.string() + "'\n");
        std::filesystem::permissions(programDir() / name, std::filesystem::perms::owner_all);
    }
    const QRect bar = showBar("");
    x().click(bar.topLeft() + QPoint(20, 8));
    ASSERT_TRUE(runDialog());
    x().typeText("count");
    // Well past the 250 ms the bar sets before keys repeat, 30 a second.
    x().holdKey("Return", 700ms);

    // A second command afterwards: its line comes after every start of the first.
    x().click(bar.topLeft() + QPoint(20, 8));
    ASSERT_TRUE(runDialog());
    x().pressKey("Escape");
    x().typeText("done\n");
    EXPECT_TRUE(waitUntil([&] { return readFile(log).find("done") != std::string::npos; }));
    EXPECT_EQ(readFile(log), "count\ndone\n");
}

TEST_F(Bar, MissingProgramIsReportedAndTheDialogKeepsItsText)
{
    const QRect bar = showBar("");
    x().click(bar.topLeft() + QPoint(20, 8));
    ASSERT_TRUE(runDialog());
    x().typeText("no-such-program-here now\n");
    const auto box = x().waitForWindow({.title = std::string("Execute error")});
    ASSERT_TRUE(box);
    const QRect place = x().windowInfo(*box)->geometry;
    screenshot("execute-error", place.adjusted(-10, -30, 10, 10));
    // In the middle of the 1024 x 768 screen, not over the bar in its corner;
    // the window manager's frame may shift it by its own size.
    EXPECT_LE(std::abs(place.center().x() - 512), 12) << place.x() << "," << place.y();
    EXPECT_LE(std::abs(place.center().y() - 384), 30) << place.x() << "," << place.y();
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return x().windows({.title = "Execute error"}).empty(); }));
    // Still open; Enter runs the same text again and fails the same way.
    ASSERT_FALSE(x().windows(runDialogQuery).empty());
    x().pressKey("Return");
    EXPECT_TRUE(x().waitForWindow({.title = std::string("Execute error")}));
    x().pressKey("Return");
}

TEST_F(Bar, DoubleClickAndDragMovesTheBarAndStopsAtZero)
{
    const QRect bar = showBar("[Position]\nLeft=300\ntop=200\nMoveable=1\n");
    const QPoint grip = bar.topLeft() + QPoint(20, 8);
    x().movePointer(grip);
    x().click(grip);
    x().buttonDown(); // the second press of the double-click is held
    for (int step = 1; step <= 10; ++step)
        x().movePointer(grip + QPoint(step * 10, step * 5));
    EXPECT_TRUE(waitUntil([&] { return barGeometry().topLeft() == QPoint(400, 250); }))
        << barGeometry().topLeft().x() << "," << barGeometry().topLeft().y();
    // The dialog the first click opened is hidden again, once the window
    // manager has mapped it where that came late.
    EXPECT_TRUE(waitUntil([&] { return x().windows(runDialogQuery).empty(); }));

    // Far past the top left corner: the bar stops at 0, 0.
    x().movePointer(QPoint(5, 5));
    EXPECT_TRUE(waitUntil([&] { return barGeometry().topLeft() == QPoint(0, 0); }));
    x().buttonUp();
    // The release that ended the drag opened nothing: the help window,
    // asked for by a key after it and mapped by the same window manager,
    // shows alone. The key reaches the bar: the dialog the double-click hid
    // before openbox had mapped it did not take the focus.
    // Pressed again should the focus still be on its way back to the bar.
    ASSERT_TRUE(waitUntil([&] {
        x().activate(m_bar);
        x().pressKey("F1");
        return x()
            .waitForWindow({.title = std::string("Quilmark Loftbar help")}, 1000ms)
            .has_value();
    }));
    EXPECT_TRUE(x().windows(runDialogQuery).empty());
}

TEST_F(Bar, DoubleClickWithoutMoveableOnlyOpensTheDialog)
{
    const QRect bar = showBar("[Position]\nLeft=300\ntop=200\n");
    const QPoint grip = bar.topLeft() + QPoint(20, 8);
    x().doubleClick(grip);
    x().buttonDown();
    x().movePointer(grip + QPoint(100, 50));
    x().buttonUp();
    EXPECT_TRUE(runDialog());
    EXPECT_EQ(barGeometry().topLeft(), QPoint(300, 200));
}

} // namespace
