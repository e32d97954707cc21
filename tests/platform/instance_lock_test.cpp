#include "platform/instance_lock.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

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

TEST_F(InstanceLockTest, RefusesASymbolicLinkInPlaceOfTheFile)
{
    const auto target = folder / "target";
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
