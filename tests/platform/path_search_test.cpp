/*
 * Checks program lookup along PATH against real files in temporary folders. One test points PATH
 * at two prepared folders and compares the paths found; the other unsets PATH and has a real start
 * confirm that a bare name still leads to a program.
 */
#include "platform/path_search.h"
#include "platform/posix_process_starter.h"
#include "support/files.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace loftbar {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnvironment;

TEST(PathSearch, FirstExecutableRegularFileInPath)
{
    const testing_support::TempFolder temp;
    const auto first = temp.path() / "first";
    const auto second = temp.path() / "second";
    // Folders normally carry execute bits too, so a search that checked permission alone would
    // stop here instead of going on to second/folder-tool.
    fs::create_directories(first / "folder-tool");
    fs::create_directories(second);
    temp.write("first/plain-tool", "#!/bin/sh\n"); // no execute bit
    for (const char* name : {"plain-tool", "folder-tool", "tool"}) {
        temp.write(std::string("second/") + name, "#!/bin/sh\n");
        fs::permissions(second / name, fs::perms::owner_all);
    }
    // With `tool` runnable in both folders, only the order in PATH decides, so the copy in `first`
    // must win.
    temp.write("first/tool", "#!/bin/sh\n");
    fs::permissions(first / "tool", fs::perms::owner_all);
    const ScopedEnvironment path("PATH", first.string() + ":" + second.string());

    EXPECT_EQ(findProgramOnPath("tool"), (first / "tool").string());
    EXPECT_EQ(findProgramOnPath("plain-tool"), (second / "plain-tool").string());
    EXPECT_EQ(findProgramOnPath("folder-tool"), (second / "folder-tool").string());
    EXPECT_EQ(findProgramOnPath("missing-tool"), "");
    EXPECT_EQ(findProgramOnPath(""), "");
    // A name with a folder is a path, not a name to search.
    EXPECT_EQ(findProgramOnPath("second/tool"), "");
    EXPECT_TRUE(programOnPath("tool"));
    EXPECT_FALSE(programOnPath("missing-tool"));
}

// What the fixed tools are looked up with is what starts them, PATH unset too.
TEST(PathSearch, WithoutPathTheSearchAndTheStartAgree)
{
    const testing_support::TempFolder temp;
    const auto marker = temp.path() / "started";
    const ScopedEnvironment path("PATH", std::nullopt);
    const std::string sh = findProgramOnPath("sh");
    ASSERT_FALSE(sh.empty());
    EXPECT_TRUE(fs::path(sh).is_absolute()) << sh;

    PosixProcessStarter starter;
    // The escaped quotes keep everything after -c as one argument, and the started sh, not the
    // starter, carries out the redirection.
    starter.winExec("sh -c \"echo > '" + marker.string() + "'\"");
    // winExec gives no result here, so the marker file is the proof that sh ran.
    EXPECT_TRUE(testing_support::waitForFile(marker));
}

} // namespace
} // namespace loftbar
