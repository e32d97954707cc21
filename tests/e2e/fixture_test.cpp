/*
 * Tests the test harness itself: window search, simulated input, screenshots, child processes,
 * private buses and keyboard repeat. Tests that need a window start a probe program with a known
 * title, colour and rectangle, wait for it to show, and compare what the harness reports with
 * those known values. The probe logs its events to a file in the artifact folder, which the input
 * test reads back. A preset environment variable and the desktop are set up during static
 * initialisation, before a test runs.
 */
#include "support/e2e_test.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace loftbar::e2e {
namespace {

using namespace std::chrono_literals;

// As a developer's shell may have it; the session must not pass it on.
const bool platformPreset = ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;

// Not 1024 x 768, so a screen size that is not passed on shows up.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({.width = 800, .height = 600}));

// Must agree with the --rect text in startProbe(); click points and pixel checks are worked out
// from it.
const QRect probeGeometry(50, 1, 110, 17);
const QColor probeColour(0x1e, 0x90, 0xff);

class Fixture : public E2eTest
{
protected:
    std::filesystem::path eventLog() const { return artifactDir() / "probe-events.txt"; }

    // Returns without waiting for the window, so each caller waits for it before using it.
    ChildProcess& startProbe()
    {
        // The colour goes over as QColor::name(), "#1e90ff", so the probe and the pixel checks
        // share one value.
        return launch({E2E_PROBE_WINDOW, "--window-class", "LoftbarProbe", "--window-title",
                       "probe window", "--icon-name", "probe icon", "--rect", "50,1,110,17",
                       "--colour", probeColour.name().toStdString(), "--log", eventLog().string()});
    }
};

TEST_F(Fixture, FindsWindowAndReadsItsProperties)
{
    const pid_t pid = startProbe().pid();
    const auto window =
        x().waitForWindow({.className = "LoftbarProbe", .title = "probe window", .pid = pid});
    ASSERT_TRUE(window);
    const auto info = x().windowInfo(*window);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->geometry, probeGeometry);
    EXPECT_EQ(info->mapState, MapState::Viewable);
    EXPECT_FALSE(info->overrideRedirect);
    EXPECT_EQ(info->instanceName, "e2e_probe_window");
    EXPECT_EQ(info->className, "LoftbarProbe");
    EXPECT_EQ(info->wmName, "probe window");
    EXPECT_EQ(info->netWmName, "probe window");
    EXPECT_EQ(info->netWmIconName, "probe icon");
    EXPECT_TRUE(info->hasState("_NET_WM_STATE_ABOVE"));
    EXPECT_EQ(info->pid, pid);

    // The fields of a query must all match: the right class with another title, or with the test's
    // own pid, finds nothing.
    EXPECT_EQ(x().windows({.title = "probe window"}), std::vector<WindowId>{*window});
    EXPECT_TRUE(x().windows({.className = "LoftbarProbe", .title = "other title"}).empty());
    EXPECT_TRUE(x().windows({.className = "LoftbarProbe", .pid = ::getpid()}).empty());
    EXPECT_TRUE(x().windows({.className = "OtherClass"}).empty());
}

TEST_F(Fixture, ClicksAndKeysReachTheWindow)
{
    startProbe();
    const auto window = x().waitForWindow({.className = "LoftbarProbe"});
    ASSERT_TRUE(window);
    ASSERT_TRUE(x().activate(*window));

    // Button 3 is the right one. The click lands at 60,6 on the screen, and the probe logs it
    // relative to its own corner, 10,5.
    x().click(probeGeometry.topLeft() + QPoint(10, 5), 3);
    x().doubleClick(probeGeometry.topLeft() + QPoint(30, 7));
    x().typeText("Hi, Loftbar!");
    x().pressKey("ctrl+Return");
    x().pressKey("Escape");

    // Qt delivers the second press of a double click as a double-click event, so the log has
    // "double" where a second "press" might be expected.
    const std::string expected = "press right 10,5\n"
                                 "release right 10,5\n"
                                 "press left 30,7\n"
                                 "release left 30,7\n"
                                 "double left 30,7\n"
                                 "release left 30,7\n"
                                 "text Hi, Loftbar!\n"
                                 "key Ctrl+Return\n"
                                 "key Esc\n";
    // Events reach the log some time after they are sent. The result of the wait is dropped
    // because the comparison after it fails on a timeout too, and shows both texts.
    waitUntil([&] { return readFile(eventLog()) == expected; });
    EXPECT_EQ(readFile(eventLog()), expected);
}

TEST_F(Fixture, ScreenshotShowsTheWindow)
{
    startProbe();
    ASSERT_TRUE(x().waitForWindow({.className = "LoftbarProbe"}));
    // Mapped is not yet painted.
    ASSERT_TRUE(waitUntil([&] { return x().pixel(probeGeometry.center()) == probeColour; }));

    const QImage shot = screenshot("probe");
    EXPECT_EQ(shot.size(), QSize(800, 600));
    EXPECT_EQ(shot.pixelColor(probeGeometry.topLeft()), probeColour);
    // QRect::bottomRight() is the last pixel inside, here 159,17, so one step further, 160,18, is
    // already the black desktop.
    EXPECT_EQ(shot.pixelColor(probeGeometry.bottomRight()), probeColour);
    EXPECT_EQ(shot.pixelColor(probeGeometry.bottomRight() + QPoint(1, 1)), QColor(Qt::black));
    // The screenshot is also saved as a PNG under its name, and the saved file must hold the same
    // pixels as the returned image.
    EXPECT_EQ(QImage(QString::fromStdString((artifactDir() / "probe.png").string())), shot);
}

TEST_F(Fixture, LaunchCapturesOutputAndExitCode)
{
    // ${QT_QPA_PLATFORM-unset} prints "unset" when the variable is missing altogether; an empty
    // value would print as empty and fail the comparison.
    ChildProcess& shell = launch({"sh", "-c",
                                  "echo \"$DISPLAY ${QT_QPA_PLATFORM-unset} $EXTRA\"; "
                                  "echo oops >&2; exit 3"},
                                 {{"EXTRA", "given"}});
    // Had the preset failed, "unset" below would prove nothing about the harness removing it.
    ASSERT_TRUE(platformPreset);
    EXPECT_EQ(shell.waitForExit(defaultTimeout), 3);
    EXPECT_EQ(readFile(shell.stdoutPath()), desktop().display() + " unset given\n");
    EXPECT_EQ(readFile(shell.stderrPath()), "oops\n");
}

TEST_F(Fixture, KillsProgramsLeftBehind)
{
    // As loftbar starts programs: in a new session, never waited for.
    const std::filesystem::path pidFile = artifactDir() / "orphan.pid";
    // The path after the script becomes $0. Without job control the background child leads no
    // process group, so setsid need not fork and $! stays the pid of sleep.
    ASSERT_EQ(launch({"sh", "-c", "setsid sleep 600 & echo $! > \"$0\"", pidFile.string()})
                  .waitForExit(defaultTimeout),
              0);
    const pid_t orphan = std::stoi(readFile(pidFile));
    // Signal 0 sends nothing and just tells whether the process exists.
    ASSERT_EQ(::kill(orphan, 0), 0);

    desktop().killStrays();
    // A zombie still answers signal 0, so this holds only when the orphan has been reaped as well
    // as killed.
    EXPECT_NE(::kill(orphan, 0), 0);
}

TEST_F(Fixture, BusesArePrivate)
{
    // GetId is answered by the bus daemon itself, so the exit code tells whether a bus is
    // reachable without needing another service on it.
    const auto call = [this](const char* bus) {
        return launch({"dbus-send", bus, "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"})
            .waitForExit(defaultTimeout);
    };
    EXPECT_EQ(call("--session"), 0);
    // Never the machine's own system bus, where logind could end the session.
    EXPECT_NE(call("--system"), 0);
    desktop().startSystemBus();
    // The same call now succeeds, which shows that the failure before came from the absent bus and
    // not from the call.
    EXPECT_EQ(call("--system"), 0);
}

TEST_F(Fixture, ReadsKeyboardRepeat)
{
    // xset takes the delay in milliseconds first, then the repeats per second.
    ASSERT_EQ(launch({"xset", "r", "rate", "250", "30"}).waitForExit(defaultTimeout), 0);
    const KeyboardRepeat repeat = x().keyboardRepeat();
    EXPECT_EQ(repeat.delayMs, 250);
    EXPECT_EQ(repeat.rate(), 30);
}

} // namespace
} // namespace loftbar::e2e
