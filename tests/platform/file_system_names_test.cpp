#include "platform/file_system_names.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class FileSystemNamesTest : public testing::Test
{
protected:
    const testing_support::TempFolder temp{"loftbar-names-"};

    fs::path file(const std::string& name, bool executable)
    {
        const auto path = temp.path() / name;
        fs::create_directories(path.parent_path());
        temp.write(name, "#!/bin/sh\n");
        fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return path;
    }
    std::string folder(const std::string& name) const { return (temp.path() / name).string(); }
};

TEST_F(FileSystemNamesTest, ProgramsAreExecutableFilesOfAbsoluteFolders)
{
    file("a/xterm", true);
    file("a/notes.txt", false);
    file("a/.hidden", true);
    fs::create_directories(temp.path() / "a" / "subfolder");
    file("b/xedit", true);
    file("b/xterm", true);
    fs::create_symlink(temp.path() / "b" / "xedit", temp.path() / "b" / "xe");
    const std::string path =
        folder("a") + ":" + folder("b") + "::relative:" + folder("missing") + ":" + folder("a");
    Names folders;
    EXPECT_EQ(programsOnPath(path, &folders), (Names{"xe", "xedit", "xterm"}));
    EXPECT_EQ(folders, (Names{folder("a"), folder("b")}));
    EXPECT_EQ(programsOnPath(""), Names{});
}

// A hostile PATH: 10,000 entries, most of them repeats or missing.
TEST_F(FileSystemNamesTest, AHugePathIsBounded)
{
    file("a/tool", true);
    std::string path;
    for (int i = 0; i < 10000; ++i)
        path += (i % 2 ? folder("a") : folder("missing" + std::to_string(i))) + ":";
    Names folders;
    EXPECT_EQ(programsOnPath(path, &folders), Names{"tool"});
    EXPECT_EQ(folders.size(), 1u);
}

TEST_F(FileSystemNamesTest, FolderEntriesMarkFolders)
{
    file("f/plain", false);
    fs::create_directories(temp.path() / "f" / "inner");
    fs::create_directory_symlink(temp.path() / "f" / "inner", temp.path() / "f" / "link");
    auto entries = folderEntries(folder("f") + "/");
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "inner");
    EXPECT_TRUE(entries[0].folder);
    EXPECT_EQ(entries[1].name, "link");
    EXPECT_TRUE(entries[1].folder);
    EXPECT_EQ(entries[2].name, "plain");
    EXPECT_FALSE(entries[2].folder);
    EXPECT_TRUE(folderEntries(folder("missing")).empty());
}

} // namespace
} // namespace loftbar
