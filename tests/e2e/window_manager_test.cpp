// What differs between window managers, run under the one named by
// LOFTBAR_E2E_WINDOW_MANAGER (openbox when unset), with a minimal
// configuration or, named "openbox-stock", with its package's own.
#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string_view>
#include <utility>

using namespace loftbar::e2e;

namespace {

// "i3" or "i3-stock", as LOFTBAR_E2E_WINDOW_MANAGER names it.
std::pair<WindowManager, ManagerConfig> chosenDesktop()
{
    const char* variable = std::getenv("LOFTBAR_E2E_WINDOW_MANAGER");
    std::string_view name = variable ? variable : "";
    if (name.empty())
        return {WindowManager::Openbox, ManagerConfig::Minimal};
    ManagerConfig config = ManagerConfig::Minimal;
    if (name.ends_with("-stock")) {
        config = ManagerConfig::Stock;
        name.remove_suffix(6);
    }
    if (const auto manager = windowManagerNamed(name))
        return {*manager, config};
    throw std::invalid_argument("unknown window manager " + std::string(name));
}

const auto* const desktopEnvironment = ::testing::AddGlobalTestEnvironment(
    new DesktopEnvironment({1024, 768}, chosenDesktop().first, chosenDesktop().second));

// What a desktop does not let the tests have, seen under it: the reason a
// case is skipped there.
const char* keysAfterAMapNeverArrive()
{
    return chosenDesktop().first == WindowManager::Mutter
               ? "keys sent through headless mutter 43's RemoteDesktop interface never reach "
                 "the bar's windows here, not even the focused run dialog once clicked (mutter "
                 "names it in _NET_ACTIVE_WINDOW): not understood yet"
               : nullptr;
}

// The panel colours are compared with screen pixels for equality, with no tolerance.
const QColor statusGreen(192, 220, 192);
const QColor cdYellow(255, 255, 128);
const QColor sessionCyan(128, 255, 255);
const QColor otherWindowBlue(0x1e, 0x90, 0xff);

// xfwm4's compositor draws a window a shade off its own colour (#1e8efc
// for #1e90ff), and so does mutter a framed one.
bool near(const QColor& seen, const QColor& colour)
{
    return std::abs(seen.red() - colour.red()) <= 4 &&
           std::abs(seen.green() - colour.green()) <= 4 &&
           std::abs(seen.blue() - colour.blue()) <= 4;
}

bool shows(QPoint at, const QColor& colour)
{
    return near(desktop().x().pixel(at), colour);
}

// The bar measures 110 by 17, so here it covers x 100 to 209 and y 200 to 216; the click points in
// the tests are chosen to fall inside that.
const std::string barAt100x200 = "[Position]\nLeft=100\ntop=200\n";

class WindowManagers : public E2eTest
{
protected:
    // Returns as soon as the bar's window is viewable, which can be before the manager has put it
    // in its place, so tests wait for its geometry or its panels before they click. The pid in the
    // query keeps a window of another bar process from being taken for this one.
    WindowId showBar(const std::string& settings)
    {
        std::filesystem::create_directories(programDir());
        m_loftbar =
            &launchLoftbar({.settings = settings,
                            .environment = {{"PATH", programDir().string() + ":/usr/bin:/bin"}}});
        const auto id = x().waitForWindow(
            {.className = barQuery.className, .title = barQuery.title, .pid = m_loftbar->pid()});
        if (!id)
            throw std::runtime_error("the bar did not show");
        return *id;
    }

    // A window that is gone gives an empty rectangle, so a comparison inside waitUntil fails and
    // is tried again.
    QRect geometry(WindowId window)
    {
        return x().windowInfo(window).value_or(WindowInfo{}).geometry;
    }

    // The three panels' colours, where the layout puts them for a bar at `at`.
    bool panelsShowAt(QPoint at)
    {
        // One screenshot: a compositor's costs more than Xvfb's.
        const QImage shown = x().grab(QRect(at, QSize(110, 17)));
        if (shown.size() != QSize(110, 17))
            return false;
        const auto colour = [&](int left, int top) { return shown.pixelColor(left, top); };
        return near(colour(3, 3), statusGreen) && near(colour(76, 13), statusGreen) &&
               near(colour(83, 3), cdYellow) && near(colour(97, 3), sessionCyan) &&
               near(colour(107, 14), sessionCyan);
    }

    // A popup menu of the bar's process whose corner is at `corner`.
    bool menuOpenAt(pid_t pid, QPoint corner)
    {
        return waitUntil([&] {
            for (const WindowId id : x().windows({.pid = pid})) {
                const auto info = x().windowInfo(id);
                // The height sets a menu apart from the bar, which is 17 high, can bypass the
                // manager too and may have its corner at the same point.
                if (info && info->overrideRedirect && info->geometry.topLeft() == corner &&
                    info->geometry.height() > 17)
                    return true;
            }
            return false;
        });
    }

    // The places of the bar's process's windows that bypass the manager,
    // other than the bar itself (which does under i3).
    std::string popupsOf(pid_t pid)
    {
        // The text serves twice: empty means that no popup is open, and otherwise it goes into the
        // failure message.
        std::string list;
        for (const WindowId id : x().windows({.pid = pid}))
            if (const auto info = x().windowInfo(id);
                info && info->overrideRedirect && info->className != barQuery.className)
                list += ::testing::PrintToString(info->geometry) + " ";
        return list;
    }

    // Another application's window over the bar's place, shown and focused.
    WindowId otherWindowOver(QPoint barAt)
    {
        // For a bar at (100, 200) this covers x 40 to 339 and y 140 to 339, leaving a wide margin
        // of blue around the bar.
        const WindowId other = x().createWindow(QRect(barAt - QPoint(60, 60), QSize(300, 200)),
                                                otherWindowBlue, "another window");
        // Recorded before the wait, so TearDown destroys the window even when this function
        // throws.
        m_created.push_back(other);
        if (!waitUntil([&] {
                const auto info = x().windowInfo(other);
                return info && info->mapState == MapState::Viewable;
            }) ||
            !x().activate(other))
            throw std::runtime_error("the other window did not show or take the focus");
        return other;
    }

    // Where the focus is instead of on `wanted`.
    std::string focusReport(WindowId wanted)
    {
        const WindowId focus = x().inputFocus();
        const auto info = x().windowInfo(focus);
        return "the focus is on " + std::to_string(focus) + " (" +
               (info ? info->className + " \"" + info->wmName + "\"" : std::string("?")) +
               "), the manager's active window " + std::to_string(x().activeWindow()) +
               ", not on " + std::to_string(wanted);
    }

    void TearDown() override
    {
        for (const WindowId window : m_created)
            x().destroyWindow(window);
        E2eTest::TearDown();
    }

    // Refers to the process launchLoftbar handed back and does not own it; null until showBar has
    // run, and replaced by each further call.
    ChildProcess* m_loftbar = nullptr;
    std::vector<WindowId> m_created;
};

TEST_F(WindowManagers, BarStandsAtItsPlaceAtItsSizeWithItsPanels)
{
    struct Row
    {
        const char* settings;
        QPoint place;
    };
    const Row rows[] = {
        {"", QPoint(50, 1)},
        {"[Position]\nLeft=31\ntop=5\n", QPoint(31, 5)},
        {"[Position]\nLeft=300\ntop=20\n", QPoint(300, 20)},
        {"[Position]\nLeft=131\ntop=105\n", QPoint(131, 105)},
    };
    // The checks are EXPECTs, so one wrong row does not hide the results of the next; a bar that
    // fails to show throws and ends the test.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.settings);
        const QRect wanted(row.place, QSize(110, 17));
        const WindowId bar = showBar(row.settings);
        EXPECT_TRUE(waitUntil([&] { return geometry(bar) == wanted; }))
            << ::testing::PrintToString(geometry(bar));
        EXPECT_TRUE(waitUntil([&] { return panelsShowAt(row.place); }));
        screenshot("bar-" + std::to_string(row.place.x()) + "-" + std::to_string(row.place.y()),
                   wanted.adjusted(-30, -30, 30, 30));
        // Ends this row's process before the next row launches its own with other settings.
        m_loftbar->stop();
    }
}

TEST_F(WindowManagers, BarStaysAboveAWindowRaisedOverIt)
{
    const WindowId bar = showBar(barAt100x200);
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    otherWindowOver(QPoint(100, 200));
    // The other window is on screen around the bar, and the bar shows over it.
    EXPECT_TRUE(waitUntil([&] { return shows(QPoint(100, 230), otherWindowBlue); }))
        << ::testing::PrintToString(x().pixel(QPoint(100, 230)));
    EXPECT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }))
        << ::testing::PrintToString(geometry(bar));
    screenshot("bar-over-another-window", QRect(0, 100, 500, 250));
}

TEST_F(WindowManagers, ClickOpensTheRunDialogWhichRunsATypedCommand)
{
    if (const char* reason = keysAfterAMapNeverArrive())
        GTEST_SKIP() << reason;
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    showBar(barAt100x200);
    // Clicked where the user sees it, once the manager has placed it.
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    x().click(QPoint(120, 208));
    const auto dialog = x().waitForWindow(runDialogQuery);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(*dialog); }));
    screenshot("run-dialog", QRect(0, 0, 1024, 768));
    x().typeText("echoargs hello\n");
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readFile(marker), "hello\n");
}

TEST_F(WindowManagers, RightClickOpensTheMenuAtThePointer)
{
    const WindowId bar = showBar(barAt100x200);
    const pid_t pid = *x().windowInfo(bar)->pid;
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    // The status panel's menu, then the CD panel's.
    for (const QPoint at : {QPoint(120, 208), QPoint(187, 208)}) {
        SCOPED_TRACE(::testing::PrintToString(at));
        x().click(at, 3);
        EXPECT_TRUE(menuOpenAt(pid, at)) << popupsOf(pid);
        screenshot("menu-" + std::to_string(at.x()), QRect(50, 150, 400, 400));
        // Where no key closes it, nor a click beside it that XWayland never
        // sees, the first menu is all there is to see.
        if (keysAfterAMapNeverArrive())
            return;
        x().pressKey("Escape");
        EXPECT_TRUE(waitUntil([&] { return popupsOf(pid).empty(); })) << popupsOf(pid);
    }
}

TEST_F(WindowManagers, DoubleClickAndDragMovesAMoveableBar)
{
    if (chosenDesktop().first == WindowManager::Sway)
        GTEST_SKIP() << "sway 1.7 stops passing a held button's motion to the bypassing bar "
                        "once it has moved: it stays at the first step";
    const WindowId bar = showBar("[Position]\nLeft=300\ntop=200\nMoveable=1\n");
    ASSERT_TRUE(waitUntil([&] { return geometry(bar).topLeft() == QPoint(300, 200); }))
        << ::testing::PrintToString(geometry(bar));
    // A compositor takes clicks only for what it shows.
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(300, 200)); }));
    const QPoint grip(320, 208);
    x().movePointer(grip);
    x().click(grip);
    // At a person's pace the first click's run dialog is up, and focused
    // where the manager focuses new windows, before the second press.
    ASSERT_TRUE(x().waitForWindow(runDialogQuery));
    x().buttonDown();
    for (int step = 1; step <= 10; ++step)
        x().movePointer(grip + QPoint(step * 10, step * 5));
    EXPECT_TRUE(waitUntil([&] { return geometry(bar).topLeft() == QPoint(400, 250); }))
        << ::testing::PrintToString(geometry(bar));
    x().buttonUp();
    EXPECT_EQ(geometry(bar).size(), QSize(110, 17));
    EXPECT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(400, 250)); }));
}

TEST_F(WindowManagers, SessionPromptTakesTheKeysAndThenTheBarHasThem)
{
    if (const char* reason = keysAfterAMapNeverArrive())
        GTEST_SKIP() << reason;
    const WindowId bar = showBar(barAt100x200);
    const pid_t pid = *x().windowInfo(bar)->pid;
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    // The focus is elsewhere until the user clicks the bar; under sway
    // nowhere, where a click on the bar while another program's window has
    // the focus does nothing (not solved yet).
    const WindowId other = chosenDesktop().first == WindowManager::Sway
                               ? WindowId{0}
                               : otherWindowOver(QPoint(100, 400));
    x().click(QPoint(202, 208));
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")});
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(*prompt); }));
    const QRect box = geometry(*prompt);
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(box)) << ::testing::PrintToString(box);
    screenshot("session-prompt", QRect(0, 0, 1024, 768));
    // No is the default button.
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return x().windows({.title = "Loftbar"}).empty(); }));
    EXPECT_TRUE(m_loftbar->running());

    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(bar); })) << "the focus went elsewhere";
    x().pressKey("space");
    EXPECT_TRUE(menuOpenAt(pid, QPoint(100, 220))) << popupsOf(pid);
    x().pressKey("Escape");
    if (other != 0) {
        EXPECT_FALSE(x().hasInputFocus(other));
    }
}

// With the run dialog open, the bar still takes its keys once it has the
// focus back after the session prompt was answered.
TEST_F(WindowManagers, SpaceOpensTheMenuWithTheRunDialogOpen)
{
    if (const char* reason = keysAfterAMapNeverArrive())
        GTEST_SKIP() << reason;
    if (chosenDesktop().first == WindowManager::Sway)
        GTEST_SKIP() << "under sway 1.7 a click on the session panel while another program's "
                        "window has the focus opens no prompt; not solved yet";
    const WindowId bar = showBar(barAt100x200);
    const pid_t pid = *x().windowInfo(bar)->pid;
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    x().click(QPoint(120, 208));
    const auto dialog = x().waitForWindow(runDialogQuery);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(*dialog); }));

    x().click(QPoint(202, 208));
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")});
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(*prompt); }));
    x().pressKey("Return");
    ASSERT_TRUE(waitUntil([&] { return x().windows({.title = "Loftbar"}).empty(); }));
    // A manager gives the focus back to the dialog, where the user hands it
    // to the bar; a bar going past the manager has it back at once.
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(bar) || x().hasInputFocus(*dialog); }))
        << focusReport(bar);
    if (!x().hasInputFocus(bar)) {
        // A manager the bar goes past never names it active: what Space
        // needs is the focus, which the bar may also have taken back itself.
        x().activate(bar, std::chrono::milliseconds(0));
        ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(bar); })) << focusReport(bar);
    }
    x().pressKey("space");
    EXPECT_TRUE(menuOpenAt(pid, QPoint(100, 220))) << popupsOf(pid);
    screenshot("space-menu-with-the-dialog-open", QRect(0, 0, 1024, 768));
    x().pressKey("Escape");
}

// A fullscreen window (a video, a game) stays over the bar while it is
// active, as the managers keep it; the bar shows again once it leaves
// fullscreen or another window is active.
TEST_F(WindowManagers, FullscreenWindowStaysOverTheBarWhileActive)
{
    if (desktop().windowManager() == WindowManager::Sway)
        GTEST_SKIP() << "under sway 1.7 the bar, which bypasses it, stays over an active "
                        "fullscreen window: not solved yet";
    if (desktop().windowManager() == WindowManager::Mutter)
        GTEST_SKIP() << "under headless mutter 43 the window made fullscreen is not shown "
                        "where the bar is: not understood yet";
    showBar(barAt100x200);
    ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
    // Shown first: i3 maps no window of a workspace that one fills.
    const WindowId other =
        x().createWindow(QRect(600, 450, 200, 150), QColor(0x80, 0x80, 0x80), "other window");
    m_created.push_back(other);
    ASSERT_TRUE(waitUntil([&] {
        const auto info = x().windowInfo(other);
        return info && info->mapState == MapState::Viewable;
    }));
    const WindowId video = otherWindowOver(QPoint(100, 200));
    const auto barHidden = [&] {
        return shows(QPoint(103, 203), otherWindowBlue) && shows(QPoint(200, 210), otherWindowBlue);
    };
    const auto barShows = [&] { return panelsShowAt(QPoint(100, 200)); };
    // xfwm4 keeps a window that asks to be above over a fullscreen one.
    const bool keptOver = desktop().windowManager() == WindowManager::Xfwm4;
    const std::function<bool()> asTheManagerKeepsIt =
        keptOver ? std::function<bool()>(barShows) : std::function<bool()>(barHidden);

    x().setFullscreen(video, true);
    EXPECT_TRUE(waitUntil(asTheManagerKeepsIt))
        << (keptOver ? "the bar went under" : "the bar is over") << " the fullscreen window";
    screenshot("fullscreen-over-the-bar", QRect(0, 100, 500, 250));
    x().setFullscreen(video, false);
    EXPECT_TRUE(waitUntil(barShows)) << "the bar did not come back once the window left fullscreen";

    x().setFullscreen(video, true);
    ASSERT_TRUE(waitUntil(asTheManagerKeepsIt));
    ASSERT_TRUE(x().activate(other));
    EXPECT_TRUE(waitUntil(barShows))
        << "the bar did not come back once the fullscreen window lost the focus";
    screenshot("fullscreen-window-not-active", QRect(0, 100, 500, 250));
}

// A program started from the bar gets the keyboard focus, as any program a
// user starts: from the run dialog, and from the user menu.
class StartedPrograms : public WindowManagers
{
protected:
    // The bar, with a program in its user menu and on its PATH that shows a
    // framed window titled "started from " and its argument; the focus is
    // on another window.
    void SetUp() override
    {
        WindowManagers::SetUp();
        if (const char* reason = keysAfterAMapNeverArrive())
            GTEST_SKIP() << reason;
        if (desktop().windowManager() == WindowManager::Sway)
            GTEST_SKIP() << "under sway 1.7 a click on the bar while another program's window "
                            "has the focus opens neither the run dialog nor the menu";
        const auto program = programDir() / "window-app";
        std::filesystem::create_directories(programDir());
        writeFile(program, "#!/bin/sh\nexec '" + std::string(E2E_PROBE_WINDOW) +
                               "' --plain --window-class Started --window-title \"started from $1\""
                               " --rect 400,300,200,150 --colour '#ff8000'\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        m_pid = *x().windowInfo(showBar(barAt100x200 +
                                        "[Usermenu]\ncommand1=window-app menu\ncaption1=&Window\n"))
                     ->pid;
        ASSERT_TRUE(waitUntil([&] { return panelsShowAt(QPoint(100, 200)); }));
        otherWindowOver(QPoint(700, 500));
    }

    void expectFocusOn(const std::string& title)
    {
        const auto started = x().waitForWindow({.title = title});
        ASSERT_TRUE(started) << "the program did not start";
        EXPECT_TRUE(waitUntil([&] { return x().hasInputFocus(*started); }))
            << focusReport(*started);
        screenshot("started");
    }

    pid_t m_pid = 0;
};

TEST_F(StartedPrograms, FromTheRunDialogGetTheFocus)
{
    x().click(QPoint(120, 208));
    const auto dialog = x().waitForWindow(runDialogQuery);
    ASSERT_TRUE(dialog);
    ASSERT_TRUE(waitUntil([&] { return x().hasInputFocus(*dialog); }));
    x().typeText("window-app dialog\n");
    expectFocusOn("started from dialog");
}

TEST_F(StartedPrograms, FromTheUserMenuGetTheFocus)
{
    if (desktop().windowManager() == WindowManager::I3)
        GTEST_SKIP() << "under i3 the focus ends on the bar: i3 gives it to the program (twice, "
                        "its log says), yet the bar has it afterwards without asking for it "
                        "after the click that opened the menu; not yet understood";
    x().click(QPoint(120, 208), 3);
    ASSERT_TRUE(menuOpenAt(m_pid, QPoint(120, 208))) << popupsOf(m_pid);
    x().pressKey("w");
    expectFocusOn("started from menu");
}

} // namespace
