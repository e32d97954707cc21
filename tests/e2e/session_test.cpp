#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>
#include <filesystem>
#include <optional>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

const WindowQuery promptQuery{.title = std::string("Loftbar")};
const std::string logind = "org.freedesktop.login1";
const std::string gnome = "org.gnome.SessionManager";

// Ending the session against recording fakes: logind on a private system bus
// and, where a test wants one, GNOME's session manager on the session bus.
class Session : public E2eTest
{
protected:
    void SetUp() override
    {
        E2eTest::SetUp();
        desktop().startSystemBus();
        launch({"/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind", "-l",
                logindLog().string()});
        ASSERT_TRUE(waitForName("--system", logind));
        ASSERT_TRUE(busCall(
            "--system", logind, "/org/freedesktop/login1", "org.freedesktop.DBus.Mock.AddSession",
            {"string:c9", "string:seat0", "uint32:0", "string:root", "boolean:true"}));
    }

    std::filesystem::path logindLog() const { return artifactDir() / "logind-calls.log"; }
    std::filesystem::path managerLog() const { return artifactDir() / "session-manager.log"; }

    // A session manager whose Logout runs `code` (python; raising refuses).
    void startSessionManager(const std::string& code = "")
    {
        launch({"/usr/bin/python3", "-m", "dbusmock", "--session", "-l", managerLog().string(),
                gnome, "/org/gnome/SessionManager", gnome});
        ASSERT_TRUE(waitForName("--session", gnome));
        ASSERT_TRUE(busCall("--session", gnome, "/org/gnome/SessionManager",
                            "org.freedesktop.DBus.Mock.AddMethod",
                            {"string:", "string:Logout", "string:u", "string:", "string:" + code}));
    }

    bool busCall(const std::string& bus, const std::string& name, const std::string& path,
                 const std::string& method, const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv = {"dbus-send",      bus,  "--print-reply",
                                         "--dest=" + name, path, method};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return launch(argv).waitForExit(10s) == 0;
    }

    bool waitForName(const std::string& bus, const std::string& name)
    {
        return waitUntil([&] {
            auto& ask = launch({"dbus-send", bus, "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                                "string:" + name});
            return ask.waitForExit(10s) == 0 &&
                   readFile(ask.stdoutPath()).find("boolean true") != std::string::npos;
        });
    }

    ChildProcess& showBar()
    {
        auto& loftbar = launchLoftbar({.settings = "[Position]\nLeft=100\ntop=200\n",
                                       .environment = {{"XDG_SESSION_ID", "c9"}}});
        const auto bar = x().waitForWindow(barQuery);
        if (!bar || !x().activate(*bar))
            throw std::runtime_error("the bar did not show or take the focus");
        return loftbar;
    }

    void clickSessionPanel() { x().click(QPoint(100 + 102, 200 + 8)); }

    // Answers the prompt that must be showing: Yes by its access key, or No,
    // the default button, by Enter.
    void answer(bool yes, const std::string& screenshotName = {})
    {
        const auto prompt = x().waitForWindow(promptQuery);
        ASSERT_TRUE(prompt) << "no prompt";
        if (!screenshotName.empty())
            screenshot(screenshotName,
                       x().windowInfo(*prompt)->geometry.adjusted(-10, -30, 10, 10));
        ASSERT_TRUE(x().activate(*prompt));
        x().pressKey(yes ? "alt+y" : "Return");
        ASSERT_TRUE(waitUntil([&] { return x().windows(promptQuery).empty(); }));
    }

    bool logged(const std::filesystem::path& log, const std::string& call)
    {
        return waitUntil([&] { return readFile(log).find(call) != std::string::npos; });
    }
};

TEST_F(Session, YesLogsOutThroughTheSessionManager)
{
    startSessionManager();
    showBar();
    clickSessionPanel();
    answer(true, "session-prompt");
    EXPECT_TRUE(logged(managerLog(), "Logout 1")) << readFile(managerLog());
    EXPECT_EQ(readFile(logindLog()).find("Terminate"), std::string::npos);
}

TEST_F(Session, NoChangesNothing)
{
    startSessionManager();
    auto& loftbar = showBar();
    clickSessionPanel();
    answer(false);
    EXPECT_TRUE(loftbar.running());
    // A Yes afterwards logs out once: the No before it asked for nothing.
    const auto bar = x().waitForWindow(barQuery);
    ASSERT_TRUE(bar && x().activate(*bar));
    x().pressKey("ctrl+Return");
    answer(true);
    ASSERT_TRUE(logged(managerLog(), "Logout 1")) << readFile(managerLog());
    const std::string calls = readFile(managerLog());
    EXPECT_EQ(calls.find("Logout"), calls.rfind("Logout")) << calls;
}

TEST_F(Session, WithoutSessionManagerLogindEndsThisSession)
{
    showBar();
    x().pressKey("ctrl+Return");
    answer(true);
    EXPECT_TRUE(logged(logindLog(), "Terminate")) << readFile(logindLog());
    EXPECT_EQ(readFile(logindLog()).find("TerminateUser"), std::string::npos);
}

TEST_F(Session, RebootAsksLogindToReboot)
{
    showBar();
    // Space, then up to Special, into it, and up to its last entry.
    x().pressKey("space");
    x().pressKey("Up");
    x().pressKey("Right");
    x().pressKey("Up");
    x().pressKey("Return");
    answer(true);
    EXPECT_TRUE(logged(logindLog(), "Reboot True")) << readFile(logindLog());
}

TEST_F(Session, AnErrorIsShownInABoxAndTheBarRunsOn)
{
    startSessionManager("raise dbus.exceptions.DBusException('Logout has been locked down', "
                        "name='org.gnome.SessionManager.Error.LockedDown')");
    auto& loftbar = showBar();
    clickSessionPanel();
    // The box has the prompt's caption and may follow it at once.
    const auto prompt = x().waitForWindow(promptQuery);
    ASSERT_TRUE(prompt && x().activate(*prompt));
    x().pressKey("alt+y");
    EXPECT_TRUE(logged(managerLog(), "Logout 1"));
    std::optional<WindowId> box;
    EXPECT_TRUE(waitUntil([&] {
        for (const WindowId id : x().windows(promptQuery)) {
            if (id != *prompt && x().windowInfo(id) &&
                x().windowInfo(id)->mapState == MapState::Viewable)
                box = id;
        }
        return box.has_value();
    }));
    ASSERT_TRUE(box) << "no box for the failure";
    screenshot("session-failure", x().windowInfo(*box)->geometry.adjusted(-10, -30, 10, 10));
    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return x().windows(promptQuery).empty(); }));
    EXPECT_TRUE(loftbar.running());
    EXPECT_FALSE(x().windows(barQuery).empty());
    EXPECT_EQ(readFile(logindLog()).find("Terminate"), std::string::npos);
}

TEST_F(Session, TheBarTicksAndTakesInputWhileTheSessionManagerAnswersLate)
{
    // The manager answers only once the test lets it: a handshake, not a
    // sleep that a slow machine could outlast.
    const auto release = artifactDir() / "release";
    const auto answered = artifactDir() / "answered";
    startSessionManager("import os, time\nwhile not os.path.exists('" + release.string() +
                        "'):\n    time.sleep(0.05)\nopen('" + answered.string() +
                        "', 'w').close()");
    showBar();
    clickSessionPanel();
    answer(true);
    ASSERT_TRUE(logged(managerLog(), "Logout 1"));
    // The manager still sleeps. The status panel goes on ticking (time and
    // memory take turns each second)...
    const QRect statusPanel(100, 200, 80, 17);
    const QImage before = x().grab(statusPanel);
    EXPECT_TRUE(waitUntil([&] { return x().grab(statusPanel) != before; }, 3s));
    // ...and a click on it opens the run dialog now, not once the answer has come.
    x().click(QPoint(100 + 40, 200 + 8));
    EXPECT_TRUE(x().waitForWindow(runDialogQuery));
    EXPECT_FALSE(std::filesystem::exists(answered)) << "the dialog came only after the answer";
    writeFile(release, "");
    EXPECT_TRUE(waitForFile(answered));
}

// Qt's pop-up menus: override-redirect windows of the bar's process.
bool menuShows(XConnection& x, pid_t pid)
{
    for (const WindowId id : x.windows({.pid = pid})) {
        const auto info = x.windowInfo(id);
        if (info && info->overrideRedirect && info->mapState == MapState::Viewable &&
            info->geometry.height() > 17)
            return true;
    }
    return false;
}

TEST_F(Session, InputWhileWindowsAreAskedToCloseIsDropped)
{
    auto& stubborn = launch({SESSION_TEST_WINDOW, "refuse", "Stubborn"});
    ASSERT_TRUE(x().waitForWindow({.title = std::string("Stubborn")}));
    auto& loftbar = showBar();
    x().pressKey("ctrl+Return");
    answer(true);
    ASSERT_TRUE(waitUntil([&] {
        return readFile(stubborn.stdoutPath()).find("asked") != std::string::npos;
    })) << "the window was not asked to close";

    // The bar waits up to 5 s for the window to go. Enter now would open
    // the run dialog, at once or once the wait is over, were it not dropped.
    const auto bar = x().waitForWindow(barQuery);
    ASSERT_TRUE(bar && x().activate(*bar));
    x().pressKey("Return");
    // The sentinel: right clicks on the status panel are dropped until the
    // wait is over; the first one after it opens the user menu.
    const auto menuOpens = [&] {
        x().click(QPoint(100 + 40, 200 + 8), 3);
        return waitUntil([&] { return menuShows(x(), static_cast<pid_t>(loftbar.pid())); }, 1s);
    };
    EXPECT_TRUE(waitUntil(menuOpens, 15s));
    EXPECT_TRUE(x().windows(runDialogQuery).empty()) << "the Enter of the wait was kept";
    // A window stayed: the session goes on, silently.
    EXPECT_EQ(readFile(logindLog()).find("Terminate"), std::string::npos);
    EXPECT_TRUE(x().windows(promptQuery).empty());
    EXPECT_TRUE(loftbar.running());
}

} // namespace
