/*
 * Checks that one process at a time can hold the lock of an X server, and that a lock that cannot
 * be made is told apart from one held by another process. lockedInChild plays the second start: it
 * forks, tries the same name and folder, and returns the answer through the exit status.
 * displayServerName first brings the spellings of DISPLAY to one name, since the lock goes by the
 * name it is given. With a folder argument the lock file lies there; without one, XDG_RUNTIME_DIR
 * decides.
 */
#include "platform/instance_lock.h"
#include "platform/x11_display.h"
#include "support/case_name.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace loftbar {
namespace {

class InstanceLockTest : public testing::Test
{
protected:
    const testing_support::TempFolder temp{"loftbar-lock-"};
    const std::filesystem::path folder = temp.path();
};

// The lock must be seen by another process, which is what a second start is.
bool lockedInChild(const std::filesystem::path& folder, const char* display)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // A lock that fails for another reason also ends in exit status 0, so false means that no
        // other holder was found, not that the child got the lock.
        const InstanceLock lock(display, folder);
        _exit(lock.anotherInstanceRunning() ? 1 : 0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(InstanceLockTest, OneHolderPerDisplay)
{
    {
        const InstanceLock first(":7", folder);
        ASSERT_TRUE(first.held()) << first.error();
        EXPECT_TRUE(lockedInChild(folder, ":7"));
        EXPECT_FALSE(lockedInChild(folder, ":8"));
    }
    // Released with its owner.
    EXPECT_FALSE(lockedInChild(folder, ":7"));
}

struct ServerCase
{
    std::string name;
    std::string display;
    std::string server;
};

class DisplayServer : public testing::TestWithParam<ServerCase>
{
};

TEST_P(DisplayServer, EverySpellingOfOneServerGivesOneName)
{
    EXPECT_EQ(displayServerName(GetParam().display), GetParam().server);
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayServer,
                         testing::Values(ServerCase{"local", ":0", ":0"},
                                         ServerCase{"screenDropped", ":0.1", ":0"},
                                         ServerCase{"unixHost", "unix:0", ":0"},
                                         ServerCase{"unixHostAndScreen", "unix:0.0", ":0"},
                                         ServerCase{"unixProtocol", "unix/:0", ":0"},
                                         ServerCase{"otherServer", ":1", ":1"},
                                         ServerCase{"remoteHost", "localhost:10.0", "localhost:10"},
                                         ServerCase{"noServer", "garbage", ""},
                                         ServerCase{"empty", "", ""}),
                         testing_support::CaseName());

TEST_F(InstanceLockTest, OneHolderPerServerHoweverDisplayIsSpelled)
{
    const InstanceLock first(displayServerName(":6"), folder);
    ASSERT_TRUE(first.held()) << first.error();
    for (const char* spelling : {":6", ":6.0", "unix:6", "unix:6.1"})
        EXPECT_TRUE(lockedInChild(folder, displayServerName(spelling).c_str())) << spelling;
    // unix:16 becomes :16, which is another server than :6 although it ends in the same digit.
    EXPECT_FALSE(lockedInChild(folder, displayServerName("unix:16").c_str()));
}

// No shared folder such as /tmp stands in for an unusable runtime folder:
// another user could have made the name there first.
TEST_F(InstanceLockTest, UnusableRuntimeFolderGivesNoLock)
{
    const auto open = folder / "open";
    std::filesystem::create_directory(open);
    std::filesystem::permissions(open, std::filesystem::perms::all);
    // The process number keeps this name apart from that of another test run on the same machine.
    const std::string display = "test-" + std::to_string(getpid()) + ":1";
    for (const auto& runtime : {(folder / "missing").string(), open.string(),
                                temp.write("file", "").string(), std::string("relative")}) {
        SCOPED_TRACE(runtime);
        const testing_support::ScopedEnvironment variable("XDG_RUNTIME_DIR", runtime);
        const InstanceLock lock(display);
        // Neither held nor running elsewhere: error() tells the caller that there is no lock, and
        // the start must not be taken for a second one.
        EXPECT_FALSE(lock.held());
        EXPECT_FALSE(lock.anotherInstanceRunning());
        EXPECT_FALSE(lock.error().empty());
        EXPECT_TRUE(lock.path().empty()) << lock.path();
    }
    const testing_support::ScopedEnvironment unset("XDG_RUNTIME_DIR", std::nullopt);
    EXPECT_EQ(InstanceLock(display).error(), "XDG_RUNTIME_DIR is not set");
}

TEST_F(InstanceLockTest, RefusesASymbolicLinkInPlaceOfTheFile)
{
    const auto target = folder / "target";
    // The link points at a file that does not exist. An open that followed it and created the file
    // would make target, which the last check would see.
    std::filesystem::create_symlink(target, folder / "loftbar-:9.lock");
    const InstanceLock lock(":9", folder);
    EXPECT_FALSE(lock.held());
    EXPECT_FALSE(lock.anotherInstanceRunning());
    EXPECT_NE(lock.error().find("cannot open"), std::string::npos) << lock.error();
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(InstanceLockTest, DescriptorIsNotInherited)
{
    const InstanceLock lock(":5", folder);
    ASSERT_TRUE(lock.held());
    // A program started by the bar must not keep the bar's lock alive.
    const pid_t pid = fork();
    if (pid == 0) {
        // ls lists its own descriptors, which it inherited through the shell. grep gives 0 when
        // the lock file is among them and 1 when it is not, so 1 is the wanted result; a failed
        // execl gives 2.
        execl("/bin/sh", "sh", "-c", "ls -l /proc/self/fd | grep -q 'loftbar-:5.lock'", nullptr);
        _exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

} // namespace
} // namespace loftbar
