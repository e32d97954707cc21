#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

const WindowQuery calendarQuery{.className = "Tcalfrm", .title = std::string("Calendar")};

class CalendarWindow : public E2eTest
{
protected:
    // Opens the calendar with F4 on the bar; its client area in root coordinates.
    QRect openCalendar()
    {
        launchLoftbar();
        const auto bar = x().waitForWindow(barQuery);
        if (!bar || !x().activate(*bar))
            throw std::runtime_error("the bar did not show or take the focus");
        x().pressKey("F4");
        const auto calendar = x().waitForWindow(calendarQuery);
        if (!calendar)
            throw std::runtime_error("the calendar did not show");
        m_calendar = *calendar;
        return x().windowInfo(*calendar)->geometry;
    }

    // The grid has painted once its white shows.
    bool gridPainted(const QRect& client, int scale)
    {
        return waitUntil([&] {
            return x().pixel(client.topLeft() + QPoint(10, 34) * scale) == QColor(Qt::white);
        });
    }

    // Enough hint yellow in a strip below `top`.
    bool hintShowsBelow(QPoint top)
    {
        return waitUntil([&] {
            const QImage below = x().grab(QRect(top, QSize(400, 80)));
            int yellow = 0;
            for (int y = 0; y < below.height(); ++y)
                for (int x = 0; x < below.width(); ++x)
                    yellow += below.pixelColor(x, y) == QColor(255, 255, 0);
            return yellow > 200;
        });
    }

    WindowId m_calendar = 0;
};

TEST_F(CalendarWindow, F4OpensItCentredAtItsSize)
{
    const QRect client = openCalendar();
    EXPECT_EQ(client.size(), QSize(257, 193));
    // Centred with its frame, so the client area sits a little below the middle.
    EXPECT_NEAR(client.center().x(), 512, 6);
    EXPECT_NEAR(client.center().y(), 384, 20);
    ASSERT_TRUE(gridPainted(client, 1));
    screenshot("calendar", client.adjusted(-8, -30, 8, 8));

    // Resting on the grid shows its hint, and so does resting on the month spin.
    x().movePointer(client.topLeft() + QPoint(100, 100));
    x().movePointer(client.topLeft() + QPoint(101, 100));
    EXPECT_TRUE(hintShowsBelow(client.topLeft() + QPoint(0, 100)));
    screenshot("calendar-with-hint", client.adjusted(-8, -30, 180, 60));
    x().movePointer(client.topLeft() + QPoint(18, 166));
    x().movePointer(client.topLeft() + QPoint(18, 167));
    EXPECT_TRUE(hintShowsBelow(client.topLeft() + QPoint(0, 167)));
    screenshot("calendar-month-spin-hint", client.adjusted(-8, -30, 180, 60));
}

TEST_F(CalendarWindow, GrowsWithTheDesktopFontResolution)
{
    const auto resources = programDir() / "resources";
    std::filesystem::create_directories(programDir());
    writeFile(resources, "Xft.dpi: 192\n");
    ASSERT_EQ(launch({"/usr/bin/xrdb", "-nocpp", "-merge", resources.string()}).waitForExit(10s),
              0);
    const QRect client = openCalendar();
    EXPECT_EQ(client.size(), QSize(514, 386));
    ASSERT_TRUE(gridPainted(client, 2));
    screenshot("calendar-192dpi", client.adjusted(-8, -30, 8, 8));
}

TEST_F(CalendarWindow, RefusedDateIsReportedUnderTheApplicationTitle)
{
    const QRect client = openCalendar();
    ASSERT_TRUE(gridPainted(client, 1));
    // Grid cells are 34 x 17 from (8, 32); the second week always holds days.
    const auto cellCentre = [&](int row, int column) {
        return client.topLeft() + QPoint(8 + column * 34 + 17, 32 + row * 17 + 8);
    };
    x().click(cellCentre(2, 0));
    // Back to January of whatever year the calendar shows: the month stops there.
    for (int i = 0; i < 12; ++i)
        x().pressKey("shift+Up");
    // To the 31st through the grid itself, whatever weekday the month starts
    // on: the second week's Monday, down to the last Monday (a move off the
    // month's days stays put), then right to the last day of that week.
    x().click(cellCentre(2, 0));
    for (int i = 0; i < 4; ++i)
        x().pressKey("Down");
    for (int i = 0; i < 6; ++i)
        x().pressKey("Right");
    // After the first tick the application title reads the free memory.
    ASSERT_TRUE(waitUntil([&] {
        const auto bar = x().windows(barQuery);
        return !bar.empty() && x().windowInfo(bar[0])->wmIconName.ends_with(" kB free");
    }));
    x().pressKey("shift+Down");

    std::optional<WindowId> box;
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowId id : x().windows({})) {
            const auto info = x().windowInfo(id);
            if (info && info->wmName.ends_with(" kB free") && info->className != "Tsmalf") {
                box = id;
                return true;
            }
        }
        return false;
    }));
    screenshot("calendar-refused-date", x().windowInfo(*box)->geometry.adjusted(-10, -30, 10, 10));
    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return !x().windowInfo(*box); }));
    // The calendar is active again and still open.
    EXPECT_TRUE(waitUntil([&] { return x().activeWindow() == m_calendar; }));
}

} // namespace
