/*
 * Checks the history file as it lies on disk: its order, its access modes, its replacement as a
 * whole and its behaviour when several processes add lines at once. Each test works on a path
 * inside a temporary folder and calls addToHistoryFile() and readHistoryFile() directly. A failed
 * write is judged by two things together: the written flag is false, and the returned lines still
 * hold the new one for use in memory.
 */
#include "platform/history_file.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace loftbar {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using testing_support::readFile;
using testing_support::writeFile;

class HistoryFileTest : public testing::Test
{
protected:
    const testing_support::TempFolder temp{"loftbar-history-"};
    // Neither folder above the file exists at first, so the first write has to create both.
    const fs::path file = temp.path() / "state" / "loftbar" / "history";

    // Uses lstat, so a symbolic link would be judged itself and not by its target. The mask drops
    // the file type and keeps the permission bits.
    static mode_t modeOf(const fs::path& path)
    {
        struct stat info
        {
        };
        EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
        return info.st_mode & 07777;
    }
};

TEST_F(HistoryFileTest, WrittenPrivateMostRecentFirst)
{
    // A file that does not exist yet reads as an empty history.
    EXPECT_EQ(readHistoryFile(file), Lines{});
    EXPECT_TRUE(addToHistoryFile(file, "xedit notes").written);
    const auto result = addToHistoryFile(file, "xterm");
    EXPECT_TRUE(result.written);
    EXPECT_EQ(result.lines, (Lines{"xterm", "xedit notes"}));
    EXPECT_EQ(readFile(file), "xterm\nxedit notes\n");
    EXPECT_EQ(readHistoryFile(file), result.lines);
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
    EXPECT_EQ(modeOf(file.parent_path().parent_path()), 0700u);
}

TEST_F(HistoryFileTest, AnOpenFolderIsClosed)
{
    fs::create_directories(file.parent_path());
    ::chmod(file.parent_path().c_str(), 0755);
    ASSERT_TRUE(addToHistoryFile(file, "a").written);
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
}

// A write never changes the old file in place: a reader holding it open
// (or a crash half-way) still sees a whole file, and no temporary stays.
TEST_F(HistoryFileTest, ReplacedWholeByRename)
{
    ASSERT_TRUE(addToHistoryFile(file, "old").written);
    const fs::path before = temp.path() / "before";
    // The second name keeps the old file's content reachable. Writing in place would change what
    // is read through it, while a rename leaves it as it was.
    fs::create_hard_link(file, before);
    ASSERT_TRUE(addToHistoryFile(file, "new").written);
    EXPECT_EQ(readFile(before), "old\n");
    EXPECT_EQ(readFile(file), "new\nold\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
    // A temporary or lock file left in this folder would show up here as a further name.
    EXPECT_EQ(names, Lines{"history"});
}

TEST_F(HistoryFileTest, TwoWritersKeepEachOthersLines)
{
    ASSERT_TRUE(addToHistoryFile(file, "first bar").written);
    ASSERT_TRUE(addToHistoryFile(file, "second bar").written);
    EXPECT_EQ(readHistoryFile(file), (Lines{"second bar", "first bar"}));

    // Many bars at the same moment: the lock keeps every line.
    constexpr int Writers = 8;
    std::vector<pid_t> children;
    for (int i = 0; i < Writers; ++i) {
        const pid_t pid = fork();
        // The child leaves by _exit, so it neither goes on with the parent's tests nor flushes
        // output buffers copied from the parent.
        if (pid == 0)
            _exit(addToHistoryFile(file, "bar " + std::to_string(i)).written ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        // All children must have ended before the file is read, or late lines would be missed.
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = readHistoryFile(file);
    // Eight children and the two lines from before make ten. The order among the children is open,
    // so each line is searched for.
    EXPECT_EQ(lines.size(), Writers + 2u);
    for (int i = 0; i < Writers; ++i)
        EXPECT_NE(std::find(lines.begin(), lines.end(), "bar " + std::to_string(i)), lines.end());
}

TEST_F(HistoryFileTest, BadFilesCostNoMoreThanTheKeptLines)
{
    fs::create_directories(file.parent_path());
    std::string binary;
    // 7919 is odd, so each run of 256 steps yields every byte value once, newline and zero
    // included; i / 256 shifts each run by one.
    for (int i = 0; i < 65536; ++i)
        binary += static_cast<char>((i * 7919 + i / 256) % 256);
    writeFile(file, "good one\n" + binary + "\ngood two\n");
    const auto fromBinary = readHistoryFile(file);
    ASSERT_FALSE(fromBinary.empty());
    EXPECT_EQ(fromBinary.front(), "good one");
    for (const auto& line : fromBinary)
        EXPECT_LE(line.size(), 1000u);

    // 40 MB of lines: only the start is read, and only the cap is kept.
    std::string huge;
    huge.reserve(40'000'000);
    for (int i = 0; huge.size() < 40'000'000; ++i)
        huge += "program number " + std::to_string(i) + "\n";
    writeFile(file, huge);
    const auto result = addToHistoryFile(file, "newest");
    EXPECT_TRUE(result.written);
    ASSERT_EQ(result.lines.size(), HistoryMaxLines);
    EXPECT_EQ(result.lines[0], "newest");
    // The top of the file is its most recent end, so the cap drops lines from the bottom.
    EXPECT_EQ(result.lines[1], "program number 0");
    EXPECT_LT(fs::file_size(file), 20'000u);
}

TEST_F(HistoryFileTest, WhatCannotBeReadIsLeftAlone)
{
    fs::create_directories(file.parent_path());
    // A FIFO in the file's place neither stalls the read nor is replaced.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer comes, and here none ever does.
    EXPECT_EQ(readHistoryFile(file), Lines{});
    const auto result = addToHistoryFile(file, "xterm");
    EXPECT_FALSE(result.written);
    EXPECT_EQ(result.lines, Lines{"xterm"});
    EXPECT_TRUE(fs::is_fifo(file));
}

TEST_F(HistoryFileTest, AFolderThatCannotBeWrittenKeepsTheLineInMemory)
{
    // A file where the state folder should be: nothing can be made there.
    writeFile(temp.path() / "state", "not a folder");
    const auto blocked = addToHistoryFile(file, "xterm");
    EXPECT_FALSE(blocked.written);
    EXPECT_EQ(blocked.lines, Lines{"xterm"});

    // Root is not held back by mode bits, so this part would fail for it.
    if (::geteuid() != 0) {
        const fs::path closedFile = temp.path() / "closed" / "loftbar" / "history";
        ASSERT_TRUE(addToHistoryFile(closedFile, "kept").written);
        ::chmod(closedFile.parent_path().c_str(), 0500);
        const auto closed = addToHistoryFile(closedFile, "new");
        EXPECT_FALSE(closed.written);
        // Mode 0500 still allows reading, so the old line is returned below the new one although
        // nothing could be saved.
        EXPECT_EQ(closed.lines, (Lines{"new", "kept"}));
        EXPECT_EQ(readFile(closedFile), "kept\n");
    }
    // An empty path reads as an empty history and cannot be written.
    EXPECT_EQ(readHistoryFile(fs::path()), Lines{});
    EXPECT_FALSE(addToHistoryFile(fs::path(), "x").written);
}

} // namespace
} // namespace loftbar
