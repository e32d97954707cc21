#include "loftbar_e2e.h"
#include "process_figures.h"
#include "support/e2e_test.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

// LOFTBAR_STRESS_LAUNCHES sets how many programs each launch test starts.
int launchesToMake()
{
    const char* text = std::getenv("LOFTBAR_STRESS_LAUNCHES");
    return text ? std::atoi(text) : 100;
}

std::vector<std::string> lines(const std::filesystem::path& file)
{
    std::vector<std::string> result;
    if (!std::filesystem::exists(file))
        return result;
    std::istringstream in(readFile(file));
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

class Stress : public E2eTest
{
protected:
    // Every start runs the descriptor reporter, which logs to m_log.
    std::string reporterCommand()
    {
        m_log = programDir() / "starts.log";
        return std::string(LOFTBAR_FD_REPORT) + " " + m_log.string();
    }

    void startBar(const std::string& settings)
    {
        std::filesystem::create_directories(programDir());
        m_pid = launchLoftbar({.settings = settings}).pid();
        const auto bar = x().waitForWindow(barQuery);
        ASSERT_TRUE(bar && x().activate(*bar));
        m_bar = *bar;
    }

    // Makes `count` starts, one `trigger` each, every one awaited in the log
    // before the next: the bar answers a key each time or the test fails.
    void launchInARow(int count, const std::function<void()>& trigger)
    {
        // The memory read-outs of the two right panels open what the bar
        // keeps open from its first read-out on.
        const QPoint corner = x().windowInfo(m_bar)->geometry.topLeft();
        x().movePointer(corner + QPoint(102, 8));
        x().movePointer(corner + QPoint(87, 8));
        x().movePointer(corner + QPoint(500, 500));
        trigger();
        ASSERT_TRUE(waitUntil([&] { return lines(m_log).size() == 1; })) << "the first start";
        // Whatever the first start opened for good is counted from here.
        ASSERT_TRUE(waitUntil([&] { return childrenOf(m_pid).empty(); }));
        const ProcessFigures before = processFigures(m_pid);
        const auto started = std::chrono::steady_clock::now();
        for (int i = 2; i <= count; ++i) {
            // X11 marks a repeat by a press in the same millisecond as the
            // release before it, which XTest can reach and no hand can.
            std::this_thread::sleep_for(2ms);
            trigger();
            if (!waitUntil([&] { return lines(m_log).size() >= std::size_t(i); })) {
                screenshot("start-" + std::to_string(i) + "-missing");
                FAIL() << "start " << i << " did not come; " << lines(m_log).size()
                       << " in the log";
            }
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        // Each child is reaped: none stays, as a zombie or otherwise.
        std::vector<ChildState> left;
        EXPECT_TRUE(waitUntil([&] {
            left = childrenOf(m_pid);
            return left.empty();
        })) << left.size()
            << " children left, the first in state " << (left.empty() ? '-' : left.front().state);
        // Descriptors a start opens close when it is done.
        EXPECT_TRUE(waitUntil([&] {
            return processFigures(m_pid).descriptors == before.descriptors;
        })) << "before: "
            << before.descriptors
            << ", now: " << ::testing::PrintToString(descriptorTargets(m_pid));
        const ProcessFigures after = processFigures(m_pid);

        const auto log = lines(m_log);
        EXPECT_EQ(log.size(), std::size_t(count)) << "one start per key";
        int inherited = 0;
        for (const auto& line : log) {
            const std::string fds = line.substr(line.find(' ') + 1);
            if (fds != "0 1 2") {
                ++inherited;
                ADD_FAILURE() << "a child was given more than its standard streams: " << line;
                if (inherited > 5)
                    break;
            }
        }
        std::printf("%d starts in %.1f s (%.1f a second); bar descriptors %zu before, %zu after;"
                    " Private_Dirty %ld kB before, %ld kB after\n",
                    count - 1, seconds, (count - 1) / seconds, before.descriptors,
                    after.descriptors, before.privateDirtyKiB, after.privateDirtyKiB);

        // Still answering: Enter opens the run dialog.
        ASSERT_TRUE(x().activate(m_bar));
        x().pressKey("Return");
        EXPECT_TRUE(x().waitForWindow(runDialogQuery));
    }

    // Qt's pop-up menus are override-redirect windows of the bar's process.
    bool menuShowing()
    {
        for (const WindowId id : x().windows({.pid = m_pid})) {
            const auto info = x().windowInfo(id);
            if (info && info->overrideRedirect && info->geometry.height() > 17)
                return true;
        }
        return false;
    }

    std::filesystem::path m_log;
    pid_t m_pid = 0;
    WindowId m_bar = 0;
};

TEST_F(Stress, UserMenuStartsInARowLeaveNoZombieNorDescriptor)
{
    startBar("[Usermenu]\ncommand1=" + reporterCommand() + "\ncaption1=&Report\n");
    launchInARow(launchesToMake(), [&] {
        x().pressKey("space");
        ASSERT_TRUE(waitUntil([&] { return menuShowing(); })) << "the menu did not open";
        x().pressKey("Down");
        x().pressKey("Return");
    });
}

TEST_F(Stress, ExecuteFileStartsInARowLeaveNoZombieNorDescriptor)
{
    // F3 starts the settings program through ExecuteFile.
    startBar("[Special]\nControl=" + reporterCommand() + "\n");
    launchInARow(launchesToMake(), [&] { x().pressKey("F3"); });
}

TEST_F(Stress, TenInstancesAtOnceLeaveOne)
{
    std::filesystem::create_directories(programDir());
    std::vector<ChildProcess*> instances;
    for (int i = 0; i < 10; ++i)
        instances.push_back(&launchLoftbar({.settings = ""}));
    const WindowQuery boxQuery{.title = std::string("QUILMARK Loftbar")};
    ASSERT_TRUE(waitUntil(
        [&] { return x().windows(barQuery).size() == 1 && x().windows(boxQuery).size() == 9; },
        60s))
        << x().windows(barQuery).size() << " bars, " << x().windows(boxQuery).size() << " boxes";
    const pid_t winner = *x().windowInfo(x().windows(barQuery).front())->pid;

    for (const WindowId box : x().windows(boxQuery)) {
        const auto info = x().windowInfo(box);
        ASSERT_TRUE(info && info->pid);
        const auto owner = std::find_if(instances.begin(), instances.end(),
                                        [&](ChildProcess* p) { return p->pid() == *info->pid; });
        ASSERT_NE(owner, instances.end());
        // Each waits for its box.
        EXPECT_TRUE((*owner)->running());
        ASSERT_TRUE(x().activate(box));
        x().pressKey("Return");
        EXPECT_EQ((*owner)->waitForExit(20s), 2);
    }
    for (ChildProcess* instance : instances)
        EXPECT_EQ(instance->running(), instance->pid() == winner) << instance->pid();
    EXPECT_EQ(x().windows(barQuery).size(), 1u);
}

} // namespace
