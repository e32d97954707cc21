/*
 * Feeds mouse, timer, menu and desktop events straight into a BarModel and checks what comes out
 * at the other end. The model reads from a fake system and a fake clock with fixed answers, and
 * its output lands in a fake view that records captions, moves and dialog state. The settings
 * object is shared both ways: tests change it after the model is built, and the model writes the
 * bar's corner back into it. Event order matters, since a drag starts only from a double-click
 * whose second press is held.
 */
#include "core/bar_model.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/system_info.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <utility>

namespace loftbar {
namespace {

class FakeSystem : public SystemInfo
{
public:
    std::uint64_t freeMemoryBytes() override { return freeBytes; }
    bool freeLinearSpacePages(std::uint64_t& value) override
    {
        // An empty optional plays the part of a failing system call; value is then left untouched.
        if (!pages)
            return false;
        value = *pages;
        return true;
    }
    SystemVersion version() override { return {6, 1}; }

    // One byte short of 4096 * 1024, so the expected "4095 kB" proves the division cuts off
    // instead of rounding up.
    std::uint64_t freeBytes = 4'194'303;
    std::optional<std::uint64_t> pages = 777;
};

class FakeClock : public Clock
{
public:
    std::chrono::system_clock::time_point now() const override { return {}; }
    CalendarDate localDate() const override { return {2026, 12, 22}; }
    std::string dateText() const override { return "12/22/26"; }
    std::string timeText() const override { return "15:04:05"; }
};

class FakeView : public BarView
{
public:
    void setStatusCaption(const std::string& text) override { caption = text; }
    void setDragCursor(bool on) override { dragCursor = on; }
    void moveBar(int left, int top) override
    {
        position = {left, top};
        ++moves;
    }
    void setApplicationTitle(const std::string& text) override { title = text; }
    void showRunDialog() override { dialogVisible = true; }
    void hideRunDialog() override { dialogVisible = false; }
    bool runDialogVisible() const override { return dialogVisible; }

    std::string caption = "QUILMARK";
    std::string title;
    bool dragCursor = false;
    std::pair<int, int> position{-1, -1};
    // Counts calls, so a test can tell that no move was asked for, which the position alone would
    // not show.
    int moves = 0;
    bool dialogVisible = false;
};

class Bar : public testing::Test
{
protected:
    TBarSettings settings;
    FakeSystem system;
    FakeClock clock;
    FakeView view;
    // Must stay the last member: it is built from the four above, and members are initialised in
    // order of declaration.
    BarModel model{settings, system, clock, view};

    // The events a double-click brings, with the second press held.
    void doubleClickAndHold(int x, int y)
    {
        // The first click is complete, with its click event before the release, by the time the
        // double-click comes. It opens the run dialog as a single click does; with Moveable on,
        // the dialog is hidden again by the end of this sequence.
        model.bpanelMouseDown(x, y);
        model.bpanelClick();
        model.bpanelMouseUp();
        model.bpanelDblClick();
        model.bpanelMouseDown(x, y);
    }
};

TEST_F(Bar, TicksAlternateTimeAndFreeMemory)
{
    model.Timer1Timer();
    EXPECT_EQ(view.caption, "15:04:05");
    EXPECT_EQ(model.TickPhase(), 1);
    EXPECT_EQ(view.title, "");
    // The second tick shows memory, is the one that sets the application title, and brings the
    // phase back to 0.
    model.Timer1Timer();
    EXPECT_EQ(view.caption, "4095 kB");
    EXPECT_EQ(view.title, "4095 kB free");
    EXPECT_EQ(model.TickPhase(), 0);
    model.Timer1Timer();
    EXPECT_EQ(view.caption, "15:04:05");
}

TEST_F(Bar, ReadOutsOnDemand)
{
    model.spanelMouseMove();
    EXPECT_EQ(view.caption, "4095 kB");
    // A read-out on hover leaves the phase alone, so the next timer tick still shows what it would
    // have shown.
    EXPECT_EQ(model.TickPhase(), 0);
    model.cdpanMouseMove();
    EXPECT_EQ(view.caption, "777 RAM");
    // A failed call leaves the last figure.
    system.pages.reset();
    model.cdpanMouseMove();
    EXPECT_EQ(view.caption, "777 RAM");
    model.pmenu1Popup();
    EXPECT_EQ(view.caption, "6:1");
    // With no drag under way, moving over the panel shows the date, not a position.
    model.bpanelMouseMove(3, 3);
    EXPECT_EQ(view.caption, "12/22/26");
}

struct PlacementCase
{
    const char* name;
    // Wider than the 16-bit range the model keeps corners in, so a row can hold a value outside
    // it.
    std::int32_t left, top;
    int screenWidth, screenHeight;
    int expectedLeft, expectedTop;
};

class Placement : public testing::TestWithParam<PlacementCase>
{
};

TEST_P(Placement, CornerComesBackOntoTheDesktop)
{
    const auto& c = GetParam();
    TBarSettings settings;
    settings.Left = c.left;
    settings.Top = c.top;
    FakeSystem system;
    FakeClock clock;
    FakeView view;
    BarModel model(settings, system, clock, view);
    model.FormCreate(c.screenWidth, c.screenHeight);
    EXPECT_EQ(view.position, std::make_pair(c.expectedLeft, c.expectedTop));
    // The corrected corner is also written back to the settings, not just sent to the view.
    EXPECT_EQ(settings.Left, c.expectedLeft);
    EXPECT_EQ(settings.Top, c.expectedTop);
}

// Each coordinate is judged alone and only when greater than the screen size: left 700 on 640
// becomes 40, top 900 on 480 becomes 1, while 640 and 480 themselves stay. Negative corners are
// kept. -70000 is limited to -32768; wrapping to 16 bits would have given -4464.
INSTANTIATE_TEST_SUITE_P(Cases, Placement,
                         testing::Values(PlacementCase{"defaults", 50, 1, 640, 480, 50, 1},
                                         PlacementCase{"topBelowScreen", 50, 900, 640, 480, 50, 1},
                                         PlacementCase{"topEqualStays", 50, 480, 640, 480, 50, 480},
                                         PlacementCase{"leftPastScreen", 700, 1, 640, 480, 40, 1},
                                         PlacementCase{"leftEqualStays", 640, 1, 640, 480, 640, 1},
                                         PlacementCase{"negativeStays", -20, -3, 640, 480, -20, -3},
                                         PlacementCase{"past16Bits", -70000, 1, 640, 480, -32768,
                                                       1}),
                         testing_support::CaseName());

struct DesktopChangeCase
{
    const char* name;
    std::int32_t left, top;
    int screenWidth, screenHeight;
    std::optional<std::pair<int, int>> movedTo; // none: the bar is left alone
};

class DesktopChange : public testing::TestWithParam<DesktopChangeCase>
{
};

TEST_P(DesktopChange, CornerOffTheNewDesktopComesBack)
{
    const auto& c = GetParam();
    TBarSettings settings;
    settings.Left = c.left;
    settings.Top = c.top;
    FakeSystem system;
    FakeClock clock;
    FakeView view;
    BarModel model(settings, system, clock, view);
    model.desktopChanged(c.screenWidth, c.screenHeight);
    if (c.movedTo) {
        // One call carries both coordinates, even when both were off the desktop.
        EXPECT_EQ(view.moves, 1);
        EXPECT_EQ(view.position, *c.movedTo);
        EXPECT_EQ(std::make_pair(settings.Left, settings.Top), *c.movedTo);
    } else {
        EXPECT_EQ(view.moves, 0);
        EXPECT_EQ(std::make_pair(settings.Left, settings.Top), std::make_pair(c.left, c.top));
    }
}

// The same limits as at start, but a corner that still fits causes no move at all. When one
// coordinate is past the edge the other keeps its value: (1800, 50) on 1024 by 768 becomes (40,
// 50).
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopChange,
    testing::Values(DesktopChangeCase{"bothPastTheSmallerDesktop", 1800, 900, 1024, 768,
                                      std::pair{40, 1}},
                    DesktopChangeCase{"withinStays", 100, 50, 1024, 768, std::nullopt},
                    DesktopChangeCase{"onlyTopPast", 100, 900, 1024, 768, std::pair{100, 1}},
                    DesktopChangeCase{"onlyLeftPast", 1800, 50, 1024, 768, std::pair{40, 50}},
                    DesktopChangeCase{"equalToTheSizeStays", 1024, 768, 1024, 768, std::nullopt},
                    DesktopChangeCase{"negativeStays", -20, -3, 1024, 768, std::nullopt}),
    testing_support::CaseName());

TEST_F(Bar, DesktopChangeDuringADragKeepsThePointerGrip)
{
    settings.Moveable = true;
    settings.Left = 1800;
    settings.Top = 900;
    doubleClickAndHold(10, 8);
    model.desktopChanged(1024, 768);
    EXPECT_EQ(view.position, std::make_pair(40, 1));
    // The pointer, 20 pixels right of the new corner, still holds the bar
    // by the place it was grabbed at.
    model.bpanelMouseMove(30, 8);
    // The grip is still (10, 8), so the left edge is 40 + 30 - 10 = 60 and the top 1 + 8 - 8 = 1.
    // Had the drag kept the old corner, the bar would jump back towards 1800.
    EXPECT_EQ(view.position, std::make_pair(60, 1));
}

TEST_F(Bar, ClickOpensTheRunDialog)
{
    model.bpanelMouseDown(5, 5);
    model.bpanelClick();
    model.bpanelMouseUp();
    EXPECT_TRUE(view.dialogVisible);
}

TEST_F(Bar, DoubleClickWithoutMoveableOnlyOpens)
{
    doubleClickAndHold(5, 5);
    EXPECT_TRUE(view.dialogVisible);
    EXPECT_FALSE(model.MoveMode());
    EXPECT_FALSE(model.Dragging());
    EXPECT_FALSE(view.dragCursor);
}

TEST_F(Bar, DragFollowsThePointerAndStopsAtZero)
{
    settings.Moveable = true;
    settings.Left = 100;
    settings.Top = 50;
    // Puts the phase at 1 first, so the 0 expected below shows that starting the drag resets it.
    // The next tick is then a time tick.
    model.Timer1Timer(); // phase 1
    doubleClickAndHold(10, 8);
    EXPECT_FALSE(view.dialogVisible);
    EXPECT_TRUE(view.dragCursor);
    EXPECT_TRUE(model.MoveMode());
    EXPECT_TRUE(model.Dragging());
    EXPECT_EQ(model.TickPhase(), 0);

    model.bpanelMouseMove(30, 18); // pointer moved by (20, 10)
    EXPECT_EQ(view.caption, "120,60");
    EXPECT_EQ(view.position, std::make_pair(120, 60));
    EXPECT_EQ(settings.Left, 120);

    // A time tick ends move mode and the drag cursor, not the drag.
    model.Timer1Timer();
    EXPECT_FALSE(model.MoveMode());
    EXPECT_FALSE(view.dragCursor);
    // Pointer positions are relative to the bar where it now stands. From (120, 60) with the grip
    // at (10, 8) this gives 120 - 200 - 10 = -90 and 60 - 2 - 8 = 50. The caption shows the raw
    // -90, while the view and the settings get 0.
    model.bpanelMouseMove(-200, -2);
    EXPECT_EQ(view.caption, "-90,50");
    EXPECT_EQ(view.position, std::make_pair(0, 50));
    EXPECT_EQ(settings.Left, 0);

    // The release that ends the drag opens nothing.
    model.bpanelClick();
    model.bpanelMouseUp();
    EXPECT_FALSE(view.dialogVisible);
    EXPECT_FALSE(model.Dragging());
    // The next click does.
    model.bpanelMouseDown(1, 1);
    model.bpanelClick();
    model.bpanelMouseUp();
    EXPECT_TRUE(view.dialogVisible);
}

TEST_F(Bar, DragArithmeticWrapsAt16Bits)
{
    settings.Moveable = true;
    settings.Left = 32760;
    settings.Top = 0;
    doubleClickAndHold(0, 0);
    // 32760 + 10 = 32770 does not fit 16 signed bits and becomes -32766. The limit at zero is
    // applied after the wrap, so the bar goes to 0.
    model.bpanelMouseMove(10, 0);
    EXPECT_EQ(view.caption, "-32766,0");
    EXPECT_EQ(view.position, std::make_pair(0, 0));
}

TEST_F(Bar, ArmedPressWithoutMoveStillOpens)
{
    settings.Moveable = true;
    doubleClickAndHold(5, 5);
    model.bpanelMouseUp();
    // Move mode is still on here, so this press could begin a drag. Without a pointer move in
    // between, its click counts as an ordinary one.
    model.bpanelMouseDown(5, 5);
    model.bpanelClick();
    model.bpanelMouseUp();
    EXPECT_TRUE(view.dialogVisible);
}

TEST_F(Bar, PressAfterMoveModeEndedStartsNoDrag)
{
    settings.Moveable = true;
    doubleClickAndHold(5, 5);
    model.bpanelMouseUp();
    // The tick ends move mode while no button is down, so the press that follows is a plain one
    // and the pointer move shows the date.
    model.Timer1Timer();
    model.bpanelMouseDown(5, 5);
    model.bpanelMouseMove(50, 50);
    EXPECT_FALSE(model.Dragging());
    EXPECT_EQ(view.caption, "12/22/26");
    EXPECT_EQ(view.moves, 0);
}

TEST_F(Bar, OpeningAMenuEndsTheDrag)
{
    settings.Moveable = true;
    doubleClickAndHold(5, 5);
    // The button was never released as far as the model knows, so the menu itself has to end the
    // drag.
    model.menuOpened();
    model.bpanelMouseMove(50, 50);
    EXPECT_EQ(view.moves, 0);
}

TEST(TickSchedule, LandsJustAfterTheNextSecond)
{
    using namespace std::chrono;
    const system_clock::time_point second{seconds(1'766'000'000)};
    for (const auto into :
         {milliseconds(0), milliseconds(15), milliseconds(500), milliseconds(999)}) {
        // The target is 15 ms past the next full second: 500 ms in gives a delay of 515 ms, 999 ms
        // in gives 16 ms. On the full second itself the delay is 1015 ms, not 15.
        const auto next = second + into + delayToNextTick(second + into);
        EXPECT_EQ(next, second + seconds(1) + milliseconds(15)) << into.count();
    }
    // Clock set back to before 1970 still gives a delay within one second.
    const system_clock::time_point before{milliseconds(-1'500)};
    // The second has to be rounded down, not towards zero: -1500 ms lies in the second starting at
    // -2000, the next starts at -1000, and 15 ms more gives -985.
    EXPECT_EQ(before + delayToNextTick(before), system_clock::time_point{milliseconds(-985)});
}

} // namespace
} // namespace loftbar
