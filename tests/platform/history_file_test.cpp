/*
 * Drives readHistoryFile and addToHistoryFile against real files in a temporary folder and checks
 * the returned lines, the bytes on disk and the permission bits. An add returns the list as it
 * should now stand even when written is false, so the failure tests compare the lines and the file
 * separately. Tests that need other processes fork and pass the child's result back as an exit
 * status, because a failed expectation inside a child would not reach the parent.
 */
#include "platform/history_file.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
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
    // Built from temp, so temp has to be declared first. Neither "state" nor "loftbar" exists at
    // the start of a test.
    const fs::path file = temp.path() / "state" / "loftbar" / "history";

    // Uses lstat, so a symbolic link would report its own mode. The mask 07777 drops the file
    // type: a regular file of 0100600 gives 0600. If lstat fails, the expectation fails and the
    // zeroed struct gives 0.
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
    // A file that does not exist reads as an empty history, not as an error.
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
    // The second name shares the inode of the first file. Writing in place would change what both
    // names show; a rename over "history" leaves this one with "old" alone.
    fs::create_hard_link(file, before);
    ASSERT_TRUE(addToHistoryFile(file, "new").written);
    EXPECT_EQ(readFile(before), "old\n");
    EXPECT_EQ(readFile(file), "new\nold\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        names.push_back(entry.path().filename().string());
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
        // The child leaves through _exit, so it runs neither the fixture's destructors nor gtest's
        // reporting.
        const pid_t pid = fork();
        if (pid == 0)
            _exit(addToHistoryFile(file, "bar " + std::to_string(i)).written ? 0 : 1);
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto lines = readHistoryFile(file);
    // Two lines from before and one from each of the 8 children make 10; a lost update would leave
    // fewer. Which child writes last is not fixed, so the lines are looked up by value and not by
    // position.
    EXPECT_EQ(lines.size(), Writers + 2u);
    for (int i = 0; i < Writers; ++i)
        EXPECT_NE(std::find(lines.begin(), lines.end(), "bar " + std::to_string(i)), lines.end());
}

TEST_F(HistoryFileTest, BadFilesCostNoMoreThanTheKeptLines)
{
    fs::create_directories(file.parent_path());
    // 7919 is odd, so each run of 256 steps goes through all 256 byte values, and i / 256 shifts
    // the order from one run to the next. The data therefore holds NUL bytes and line ends at
    // changing places.
    std::string binary;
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
    // The file holds over a million lines, so the cap sets the count. The new line takes the first
    // place and the file's own first lines fill the rest.
    ASSERT_EQ(result.lines.size(), HistoryMaxLines);
    EXPECT_EQ(result.lines[0], "newest");
    EXPECT_EQ(result.lines[1], "program number 0");
    EXPECT_LT(fs::file_size(file), 20'000u);
}

TEST_F(HistoryFileTest, WhatCannotBeReadIsLeftAlone)
{
    fs::create_directories(file.parent_path());
    // A FIFO in the file's place neither stalls the read nor is replaced.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer, and there is none here, so a plain
    // blocking open would hang.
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

    // Root is not held back by permission bits, so this half is left out for root. Mode 0500 lets
    // the owner read but not create files, so "kept" can still be joined to the new line in memory
    // while the disk stays as it was.
    if (::geteuid() != 0) {
        const fs::path closedFile = temp.path() / "closed" / "loftbar" / "history";
        ASSERT_TRUE(addToHistoryFile(closedFile, "kept").written);
        ::chmod(closedFile.parent_path().c_str(), 0500);
        const auto closed = addToHistoryFile(closedFile, "new");
        EXPECT_FALSE(closed.written);
        EXPECT_EQ(closed.lines, (Lines{"new", "kept"}));
        EXPECT_EQ(readFile(closedFile), "kept\n");
    }
    EXPECT_EQ(readHistoryFile(fs::path()), Lines{});
    EXPECT_FALSE(addToHistoryFile(fs::path(), "x").written);
}

// A throw-away user that owns nothing else on the machine.
constexpr uid_t OtherUser = 4242;

struct ForeignCase
{
    std::string name;
    bool folderOfAnother;
    mode_t folderMode;
    bool fileOfAnother;
    mode_t fileMode;
    std::string problem; // what the reason says
};

class ForeignHistory : public HistoryFileTest, public testing::WithParamInterface<ForeignCase>
{
};

// A history that someone else could have written is neither offered nor
// replaced: the lines stay in memory, and the reason is given.
TEST_P(ForeignHistory, IsNeitherReadNorWritten)
{
    const ForeignCase& c = GetParam();
    // Giving a file away with chown needs root, but the two rows that merely loosen the file's
    // mode run for any user.
    if ((c.folderOfAnother || c.fileOfAnother) && ::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    const fs::path folder = file.parent_path();
    fs::create_directories(folder);
    writeFile(file, "planted by another\n");
    ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    if (c.fileOfAnother) {
        ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherUser), 0);
    }
    if (c.folderOfAnother) {
        ASSERT_EQ(::chown(folder.c_str(), OtherUser, OtherUser), 0);
    }

    std::string foreign;
    EXPECT_EQ(readHistoryFile(file, &foreign), Lines{});
    EXPECT_NE(foreign.find(c.problem), std::string::npos) << foreign;
    const auto write = addToHistoryFile(file, "xterm");
    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.lines, Lines{"xterm"});
    EXPECT_NE(write.foreign.find(c.problem), std::string::npos) << write.foreign;
    EXPECT_EQ(readFile(file), "planted by another\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, Lines{"history"});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignHistory,
    testing::Values(
        ForeignCase{"folderOfAnotherOpenToAll", true, 0777, true, 0644, "another user (uid 4242)"},
        ForeignCase{"folderOfAnother", true, 0700, false, 0600, "another user (uid 4242)"},
        ForeignCase{"fileOfAnother", false, 0700, true, 0600, "another user (uid 4242)"},
        ForeignCase{"fileWritableByOthers", false, 0700, false, 0666, "writable by others"},
        ForeignCase{"fileWritableByTheGroup", false, 0700, false, 0660, "writable by its group"}),
    testing_support::CaseName());

// A loose mode on a folder that the user owns is put right and the file is then used, unlike a
// folder of another user. The read alone does this: 0777 becomes 0700 with no add in between.
TEST_F(HistoryFileTest, TheUsersOwnOpenFolderIsClosedBeforeItIsRead)
{
    ASSERT_TRUE(addToHistoryFile(file, "kept").written);
    ::chmod(file.parent_path().c_str(), 0777);
    std::string foreign;
    EXPECT_EQ(readHistoryFile(file, &foreign), Lines{"kept"});
    EXPECT_EQ(foreign, "");
    EXPECT_EQ(modeOf(file.parent_path()), 0700u);
}

// A full disk is passed over without a word (no reason is given): the line
// is kept in memory, the old file stays whole and no temporary file stays.
TEST_F(HistoryFileTest, AFullDiskKeepsTheLineInMemoryAndTheFileWhole)
{
    const fs::path folder = file.parent_path();
    fs::create_directories(folder);
    // The mount is made in a child so that its mount namespace, and the tmpfs in it, go away when
    // the child exits. MS_PRIVATE on the whole tree keeps the tmpfs from spreading back to the
    // parent's namespace.
    const pid_t child = fork();
    if (child == 0) {
        // A tiny file system of its own, seen by this child alone.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=8k,mode=0700") != 0)
            _exit(77);
        if (!addToHistoryFile(file, "kept").written)
            _exit(10);
        // Fill what room is left.
        {
            // Each flush pushes its block out at once, so a full disk shows in the stream state
            // and ends the loop. At most 64 blocks, 65,536 bytes, are tried against 8,192 bytes of
            // room.
            std::ofstream filler(folder / "filler", std::ios::binary);
            const std::string block(1024, 'f');
            for (int i = 0; i < 64 && filler; ++i)
                filler << block << std::flush;
        }
        const auto write = addToHistoryFile(file, std::string(200, 'n'));
        if (write.written)
            _exit(11);
        if (write.lines != Lines{std::string(200, 'n'), "kept"} || !write.foreign.empty())
            _exit(12);
        if (readFile(file) != "kept\n")
            _exit(13);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename() != "history" && entry.path().filename() != "filler")
                _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // 77 marks a set-up that could not be made, for instance without the right to mount, and is
    // kept apart from the failures 10 to 14.
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private tmpfs can be mounted here";
    // 10 the first write, 11 written on a full disk, 12 the lines, 13 the
    // old file changed, 14 a temporary file left.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace loftbar
