// How the bar ends when it is not asked through its menu: a signal, as a
// logout sends, or its X server going away.
#include "loftbar_e2e.h"
#include "support/case_name.h"
#include "support/e2e_test.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/file.h>
#include <unistd.h>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

std::string statusLine(pid_t pid, const std::string& key)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + ":", 0) == 0)
            return line.substr(line.find_first_not_of(" \t", key.size() + 1));
    return {};
}

// Holds the history folder's lock, as another bar writing would: the bar's
// write of a run line waits for it, so the signal finds a write in flight.
class FolderLock
{
public:
    explicit FolderLock(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd < 0 || ::flock(m_fd, LOCK_EX) != 0)
            throw std::runtime_error("cannot lock " + folder.string());
    }
    ~FolderLock() { release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    void release()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd;
};

struct SignalRow
{
    std::string name;
    int signal;
    bool blockedByTheParent;
};

class Ending : public E2eTest, public ::testing::WithParamInterface<SignalRow>
{
protected:
    std::filesystem::path stateDir() const { return artifactDir() / "state"; }
    std::filesystem::path historyFolder() const { return stateDir() / "loftbar"; }

    // Runs `line` from the run dialog of the bar shown by `pid`.
    void runLine(const std::string& line)
    {
        const auto id = x().waitForWindow(barQuery);
        ASSERT_TRUE(id) << "the bar did not show";
        x().click(x().windowInfo(*id)->geometry.topLeft() + QPoint(20, 8));
        const auto dialog = x().waitForWindow(runDialogQuery);
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(x().activate(*dialog));
        x().typeText(line + "\n");
    }

    // What the history folder holds besides the history.
    std::vector<std::string> leftOver() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(historyFolder()))
            if (entry.path().filename() != "history")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

// The signal ends the bar as Exit does, with exit code 0: the run line's
// write that was waiting is done whole, and no temporary file stays. A
// signal the parent had blocked reaches the bar all the same.
TEST_P(Ending, ASignalEndsTheBarAsExitDoes)
{
    const SignalRow& row = GetParam();
    std::filesystem::create_directories(programDir());
    std::filesystem::create_directories(historyFolder());
    std::filesystem::permissions(historyFolder(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    const EnvChanges environment{{"PATH", programDir().string() + ":/usr/bin:/bin"},
                                 {"XDG_STATE_HOME", stateDir().string()}};
    // The built program under a parent that blocks the three signals.
    ChildProcess* bar = row.blockedByTheParent
                            ? &launch({"/usr/bin/python3", "-c",
                                       "import os, signal, sys\n"
                                       "signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, "
                                       "signal.SIGHUP, signal.SIGINT})\n"
                                       "os.execv(sys.argv[1], sys.argv[1:])\n",
                                       LOFTBAR_BINARY},
                                      environment)
                            : &launchLoftbar({.environment = environment});
    ASSERT_TRUE(x().waitForWindow({.className = "Tsmalf", .pid = bar->pid()}));
    EXPECT_EQ(statusLine(bar->pid(), "SigBlk"), "0000000000000000");
    {
        FolderLock lock(historyFolder());
        runLine("echoargs before the end");
        ASSERT_TRUE(waitForFile(marker));
        ::kill(bar->pid(), row.signal);
        lock.release();
    }
    EXPECT_EQ(bar->waitForExit(20s), 0);
    EXPECT_EQ(readFile(historyFolder() / "history"), "echoargs before the end\n");
    EXPECT_EQ(leftOver(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, Ending,
                         ::testing::Values(SignalRow{"SIGTERM", SIGTERM, false},
                                           SignalRow{"SIGHUP", SIGHUP, false},
                                           SignalRow{"SIGINT", SIGINT, false},
                                           SignalRow{"SIGTERMBlockedByTheParent", SIGTERM, true}),
                         loftbar::testing_support::CaseName{});

// A program on the bar's own X server, for the test to drive it there.
class OwnServer : public Ending
{
protected:
    void startServer()
    {
        Pipe ready = makePipe();
        m_server = desktop().spawn({"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                                    "-screen", "0", "640x480x24"},
                                   {.passFd = ready.write.get()});
        ready.write.reset();
        m_display = ":" + readLine(ready.read.get(), 20s, "the bar's own X server");
    }

    // Runs xdotool with `args` on the bar's server; true when it succeeded.
    bool xdotool(const std::vector<std::string>& args)
    {
        ProcessEnvironment environment = desktop().environment();
        environment.set("DISPLAY", m_display);
        std::vector<std::string> argv{"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess tool = ChildProcess::spawn(argv, environment);
        return tool.waitForExit(20s) == 0;
    }

    ChildProcess m_server;
    std::string m_display;
};

// Its X server gone, the bar ends as cleanly as it can: the run line's
// write that was waiting is done whole before the process ends.
TEST_F(OwnServer, ALostDisplayStillFinishesTheHistory)
{
    std::filesystem::create_directories(programDir());
    std::filesystem::create_directories(historyFolder());
    std::filesystem::permissions(historyFolder(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    startServer();
    auto& bar = launchLoftbar({.environment = {{"DISPLAY", m_display},
                                               {"PATH", programDir().string() + ":/usr/bin:/bin"},
                                               {"XDG_STATE_HOME", stateDir().string()}}});
    ASSERT_TRUE(waitUntil([&] { return xdotool({"search", "--class", "Tsmalf"}); }));
    // No window manager: the bar stands at 50, 1 and its dialog takes the
    // focus when told.
    ASSERT_TRUE(xdotool({"mousemove", "60", "9", "click", "1"}));
    ASSERT_TRUE(waitUntil([&] {
        return xdotool({"search", "--onlyvisible", "--class", "Tbigf"});
    }));
    {
        FolderLock lock(historyFolder());
        ASSERT_TRUE(xdotool({"search", "--onlyvisible", "--class", "Tbigf", "windowfocus", "--sync",
                             "type", "echoargs lost display"}));
        ASSERT_TRUE(xdotool({"key", "Return"}));
        ASSERT_TRUE(waitForFile(marker));
        m_server.stop();
        lock.release();
    }
    const auto code = bar.waitForExit(20s);
    ASSERT_TRUE(code) << "the bar outlived its display";
    EXPECT_EQ(*code, 1);
    EXPECT_EQ(readFile(historyFolder() / "history"), "echoargs lost display\n");
    EXPECT_EQ(leftOver(), std::vector<std::string>{});
}

} // namespace
