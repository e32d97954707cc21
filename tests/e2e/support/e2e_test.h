#pragma once

// End-to-end test support: the real loftbar on Xvfb with openbox.
//
// Session (desktop_session.h): one per test executable, registered once at
// namespace scope in one of its files:
//   const auto* const desktopEnvironment = ::testing::AddGlobalTestEnvironment(
//       new loftbar::e2e::DesktopEnvironment({.width = 1024, .height = 768}));
//   desktop()             the running DesktopSession: display(), environment(), x(),
//                         runtimeDir(), startSystemBus(), spawn(), killStrays()
//   ctest runs every case in its own process, so each case gets a fresh session.
//
// Per test, derive the fixture from E2eTest (below):
//   launchLoftbar({.settings, .arguments, .environment})
//                         runs a copy of the binary in programDir(), loftbar.ini beside it
//   launch({argv...}, env)  any other program in the session
//   ChildProcess          pid(), running(), waitForExit(timeout) -> exit code, stop(),
//                         stdoutPath(), stderrPath() (files in artifactDir())
//   screenshot("name")    artifactDir()/name.png, returned as a QImage
//   artifactDir()         build/e2e-artifacts/<Suite.Test>/, kept after the run
//   programDir(), configDir() (XDG_CONFIG_HOME of launched programs), fresh per test
//   Everything launched is stopped after each test, programs it left behind too.
//
// X11 (x_connection.h), through x():
//   waitForWindow({.className, .title, .pid}), windows(query)
//   windowInfo(id) -> geometry (root coordinates), mapState, overrideRedirect,
//                     instanceName, className, wmName, netWmName, wmIconName,
//                     netWmIconName, netWmState, hasState("_NET_WM_STATE_ABOVE"), pid
//   activate(id), activeWindow(): openbox has no click-to-focus here, so that
//                     clicks reach windows exactly as sent; focus windows this way
//   movePointer, buttonDown/Up, click, doubleClick, typeText("text"), pressKey("ctrl+Return"),
//                     holdKey("Return", 600ms) (the server repeats it meanwhile)
//   grab(area) -> QImage, pixel(point) -> QColor, keyboardRepeat() -> delayMs, rate()
//
// Waiting and files (common.h, shared with every test level in tests/support):
// waitUntil(condition, timeout), waitForFile(path), readFile, writeFile, TempFolder.
// Every wait is bounded (defaultTimeout) and ends as soon as its condition holds.

#include "support/child_process.h"
#include "support/common.h"
#include "support/desktop_session.h"
#include "support/x_connection.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace loftbar::e2e {

// Variables to set for one launch; nullopt removes the variable.
using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct LaunchOptions
{
    std::optional<std::string> settings = {}; // loftbar.ini beside the program; none without
    std::vector<std::string> arguments = {};
    EnvChanges environment = {}; // e.g. {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}
};

// Base fixture: fresh folders per test, launched programs stopped afterwards.
class E2eTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static DesktopSession& desktop() { return e2e::desktop(); }
    static XConnection& x() { return e2e::desktop().x(); }

    // Kept after the run: logs of launched programs and screenshots.
    const std::filesystem::path& artifactDir() const { return m_artifactDir; }
    const std::filesystem::path& programDir() const { return m_programDir; }
    const std::filesystem::path& configDir() const { return m_configDir; }

    // The first launch of a test copies the binary and its help file (a copy,
    // not a link: the program looks for its files beside /proc/self/exe).
    ChildProcess& launchLoftbar(const LaunchOptions& options = {});
    ChildProcess& launch(const std::vector<std::string>& argv, const EnvChanges& env = {});
    // Saves artifactDir()/<name>.png.
    QImage screenshot(const std::string& name, const QRect& area = {});
    // Waits until `area`, once painted in more than one colour, shows
    // something else: a read-out's next text.
    bool waitForNextReadOut(const QRect& area);

private:
    ChildProcess& start(const std::vector<std::string>& argv, const EnvChanges& env);

    std::filesystem::path m_artifactDir;
    std::filesystem::path m_programDir;
    std::filesystem::path m_configDir;
    std::deque<ChildProcess> m_processes;
};

} // namespace loftbar::e2e

// Readable failure messages for the Qt values the tests compare.
void PrintTo(const QPoint& point, std::ostream* out);
void PrintTo(const QSize& size, std::ostream* out);
void PrintTo(const QRect& rect, std::ostream* out);
void PrintTo(const QColor& colour, std::ostream* out);
