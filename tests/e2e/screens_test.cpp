#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

// Large enough to shrink from; Xvfb's RandR offers any size up to this one.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1920, 1080}));

class Screens : public E2eTest
{
protected:
    QRect showBar(const std::string& settings)
    {
        launchLoftbar({.settings = settings});
        const auto id = x().waitForWindow(barQuery);
        if (!id)
            throw std::runtime_error("the bar did not show");
        m_bar = *id;
        return x().windowInfo(*id)->geometry;
    }

    QPoint barCorner() { return x().windowInfo(m_bar)->geometry.topLeft(); }

    void run(const std::vector<std::string>& argv)
    {
        if (launch(argv).waitForExit(defaultTimeout) != 0)
            throw std::runtime_error("failed: " + argv.front() + " " + argv.at(1));
    }

    // The one output shows `width` x `height`, and the desktop shrinks or
    // grows to it, as when a laptop leaves its dock.
    void resizeDesktop(int width, int height)
    {
        const std::string mode = std::to_string(width) + "x" + std::to_string(height);
        const std::string w = std::to_string(width);
        const std::string h = std::to_string(height);
        run({"xrandr", "--newmode", mode, "0", w, "0", "0", "0", h, "0", "0", "0"});
        run({"xrandr", "--addmode", "screen", mode});
        run({"xrandr", "--output", "screen", "--mode", mode, "--fb", mode});
    }

    WindowId m_bar = 0;
};

TEST_F(Screens, ABarPastTheShrunkDesktopComesBack)
{
    ASSERT_EQ(showBar("[Position]\nLeft=1800\ntop=900\n").topLeft(), QPoint(1800, 900));
    resizeDesktop(1024, 768);
    EXPECT_TRUE(waitUntil([&] { return barCorner() == QPoint(40, 1); }))
        << ::testing::PrintToString(barCorner());
}

TEST_F(Screens, ABarWithinTheShrunkDesktopStays)
{
    ASSERT_EQ(showBar("[Position]\nLeft=100\ntop=50\n").topLeft(), QPoint(100, 50));
    resizeDesktop(1024, 768);
    // Then a desktop too low for the bar: it moves up, and only up, so the
    // first change left its left edge where it was.
    resizeDesktop(1024, 45);
    EXPECT_TRUE(waitUntil([&] { return barCorner() == QPoint(100, 1); }))
        << ::testing::PrintToString(barCorner());
}

TEST_F(Screens, ABarOnAMonitorThatGoesComesBack)
{
    ASSERT_EQ(showBar("[Position]\nLeft=1500\ntop=900\n").topLeft(), QPoint(1500, 900));
    // Two monitors side by side on the one output, then the right one goes.
    run({"xrandr", "--setmonitor", "right", "960/254x1080/286+960+0", "none"});
    run({"xrandr", "--setmonitor", "left", "960/254x1080/286+0+0", "screen"});
    run({"xrandr", "--delmonitor", "right"});
    EXPECT_TRUE(waitUntil([&] { return barCorner() == QPoint(40, 900); }))
        << ::testing::PrintToString(barCorner());
}

struct ScaleCase
{
    const char* name;
    const char* scaleLine; // in [Position]
    const char* fontDpi;   // Xft.dpi, or none
    int scale;
};

class Scale : public Screens, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(Scale, BarAndRunDialogGrowByTheFactor)
{
    const ScaleCase& c = GetParam();
    if (c.fontDpi) {
        std::filesystem::create_directories(programDir());
        const auto resources = programDir() / "resources";
        writeFile(resources, std::string("Xft.dpi: ") + c.fontDpi + "\n");
        run({"xrdb", "-nocpp", "-merge", resources.string()});
    }
    resizeDesktop(1024, 768);
    const QRect screen(0, 0, 1024, 768);
    const QRect bar = showBar(std::string("[Position]\nLeft=40\ntop=30\n") + c.scaleLine);
    EXPECT_EQ(bar.size(), QSize(110, 17) * c.scale);
    if (c.scale == 1)
        return;

    // After the first tick the status panel reads the time.
    ASSERT_TRUE(
        waitForNextReadOut(QRect(bar.topLeft() + QPoint(2, 2) * c.scale, QSize(76, 13) * c.scale)));
    screenshot(std::string("bar-") + c.name, bar.adjusted(-10, -10, 10, 10));
    // The status panel ends at 80 scaled: its last column opens the run dialog.
    x().click(bar.topLeft() + QPoint(80 * c.scale - 1, 8 * c.scale));
    const auto dialog = x().waitForWindow(runDialogQuery);
    ASSERT_TRUE(dialog);
    const QRect dialogArea = x().windowInfo(*dialog)->geometry;
    // On the 1024 x 768 screen, with its frame; at 4 it is made smaller to fit.
    if (c.scale <= 3) {
        EXPECT_EQ(dialogArea.size(), QSize(309, 64) * c.scale);
    } else {
        EXPECT_GT(dialogArea.width(), 309 * 3);
        EXPECT_LE(dialogArea.width(), 1024);
        EXPECT_TRUE(screen.contains(dialogArea)) << dialogArea.x();
    }
    screenshot(std::string("run-dialog-") + c.name, dialogArea.adjusted(-10, -40, 10, 10) & screen);
    x().pressKey("alt+b");
    EXPECT_TRUE(waitUntil([&] { return x().windows(runDialogQuery).empty(); }));

    // The other windows grow too: the calendar by the factor, within the screen.
    ASSERT_TRUE(x().activate(*x().waitForWindow(barQuery)));
    x().pressKey("F4");
    const auto calendar = x().waitForWindow({.className = "Tcalfrm"});
    ASSERT_TRUE(calendar);
    const QRect calendarArea = x().windowInfo(*calendar)->geometry;
    if (c.scale <= 3) {
        EXPECT_EQ(calendarArea.size(), QSize(257, 193) * c.scale);
    }
    EXPECT_TRUE(screen.contains(calendarArea))
        << calendarArea.x() << "," << calendarArea.y() << " " << calendarArea.width() << "x"
        << calendarArea.height();
    // Painted once the grid's white shows.
    EXPECT_TRUE(waitUntil([&] { return x().pixel(calendarArea.center()) != QColor(Qt::black); }));
    screenshot(std::string("calendar-") + c.name, calendarArea.adjusted(-10, -40, 10, 10) & screen);
    x().pressKey("alt+c");
    EXPECT_TRUE(waitUntil([&] { return x().windows({.className = "Tcalfrm"}).empty(); }));

    // The session panel starts at 95 scaled: its first column asks, in a box
    // of the application's font, grown as well.
    x().click(bar.topLeft() + QPoint(95 * c.scale, 8 * c.scale));
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")});
    ASSERT_TRUE(prompt);
    // Its text and buttons in the grown font make it taller.
    EXPECT_TRUE(waitUntil([&] {
        return x().windowInfo(*prompt)->geometry.height() >= 45 * c.scale;
    })) << x().windowInfo(*prompt)->geometry.height();
    screenshot(std::string("prompt-") + c.name,
               x().windowInfo(*prompt)->geometry.adjusted(-10, -40, 10, 10) & screen);
}

INSTANTIATE_TEST_SUITE_P(Cases, Scale,
                         ::testing::Values(ScaleCase{"scaleTwo", "Scale=2\n", nullptr, 2},
                                           ScaleCase{"scaleFour", "Scale=4\n", nullptr, 4},
                                           ScaleCase{"scaleZeroAt192", "Scale=0\n", "192", 2},
                                           ScaleCase{"noKeyAt192", "", "192", 1}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
