/*
 * Checks when settingsFileUntrusted() lets a settings file be read and when it gives a reason not
 * to, using real modes, owners and symbolic links in a temporary folder. A table holds most cases:
 * each row sets up one file and its folder and names a piece of text the reason must contain.
 * Cases with a second owner need chown() and are skipped unless the tests run as root.
 */
#include "platform/file_owner_check.h"
#include "support/case_name.h"
#include "support/temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {
namespace {

namespace fs = std::filesystem;

// A throw-away user that owns nothing else on the machine.
constexpr uid_t OtherUser = 4242;

struct PlaceCase
{
    std::string name;
    mode_t folderMode;
    mode_t fileMode;
    bool folderOfAnother;
    bool fileOfAnother;
    // The name is a link, in a folder of `folderMode`, to a file in a
    // private folder of the user's own.
    bool linkToFile;
    std::string problem; // what the reason says; empty: the file may be read
};

class SettingsFilePlace : public testing::TestWithParam<PlaceCase>
{
};

TEST_P(SettingsFilePlace, ReadOnlyWhenNoOneElseCouldHaveWrittenIt)
{
    const PlaceCase& c = GetParam();
    if ((c.folderOfAnother || c.fileOfAnother) && ::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    const testing_support::TempFolder temp;
    const fs::path folder = temp.path() / "folder";
    fs::create_directory(folder);
    fs::path file = folder / "loftbar.ini";
    // For a link, the row's fileMode and fileOfAnother are not applied. The target keeps the
    // defaults in a folder of its own, so the result turns on the folder that holds the link.
    if (c.linkToFile) {
        fs::create_directory(temp.path() / "own");
        const auto target = temp.write("own/loftbar.ini", "[RunFirst]\n");
        fs::create_symlink(target, file);
    } else {
        temp.write("folder/loftbar.ini", "[RunFirst]\n");
        // Set explicitly, because the umask would otherwise strip write bits such as those of 0664
        // when the file is created.
        ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
        if (c.fileOfAnother) {
            ASSERT_EQ(::chown(file.c_str(), OtherUser, OtherUser), 0);
        }
    }
    // The folder's mode and owner change last, once its contents are in place.
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    if (c.folderOfAnother) {
        ASSERT_EQ(::chown(folder.c_str(), OtherUser, OtherUser), 0);
    }

    const auto why = settingsFileUntrusted(file);
    if (c.problem.empty()) {
        EXPECT_EQ(why, std::nullopt);
    } else {
        ASSERT_TRUE(why);
        EXPECT_NE(why->find(c.problem), std::string::npos) << *why;
    }
}

// 0666 opens the file to group and others alike, and the reason looked for is the one about
// others. The sticky bit in 01777 does not excuse a folder that all can write to, as others can
// still create files there.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFilePlace,
    testing::Values(
        PlaceCase{"own", 0755, 0644, false, false, false, ""},
        PlaceCase{"ownPrivate", 0700, 0600, false, false, false, ""},
        PlaceCase{"fileWritableByGroup", 0755, 0664, false, false, false, "writable by its group"},
        PlaceCase{"fileWritableByOthers", 0755, 0666, false, false, false, "writable by others"},
        PlaceCase{"folderWritableByOthers", 0777, 0644, false, false, false, "writable by others"},
        PlaceCase{"stickyFolderForAll", 01777, 0644, false, false, false, "writable by others"},
        PlaceCase{"fileOfAnother", 0755, 0644, false, true, false, "another user (uid 4242)"},
        PlaceCase{"folderOfAnother", 0755, 0644, true, false, false, "another user (uid 4242)"},
        PlaceCase{"linkInAnOpenFolder", 0777, 0644, false, false, true, "writable by others"},
        PlaceCase{"linkInAFolderOfAnother", 0755, 0644, true, false, true, "another user"},
        PlaceCase{"linkInAnOwnFolder", 0755, 0644, false, false, true, ""}),
    testing_support::CaseName());

TEST(SettingsFilePlace, ALinkToAFileOfAnotherIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    const testing_support::TempFolder temp;
    fs::create_directory(temp.path() / "theirs");
    const auto target = temp.write("theirs/loftbar.ini", "[RunFirst]\n");
    // Only the folder changes hands; the file in it still belongs to root. The refusal must
    // therefore come from following the link and judging the target's folder, which is why the
    // reason has to contain "theirs".
    ASSERT_EQ(::chown(target.parent_path().c_str(), OtherUser, OtherUser), 0);
    fs::create_symlink(target, temp.path() / "loftbar.ini");
    const auto why = settingsFileUntrusted(temp.path() / "loftbar.ini");
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("theirs"), std::string::npos) << *why;
    // A missing file also yields a reason, so an empty result is never given merely because there
    // was nothing to check.
    EXPECT_TRUE(settingsFileUntrusted(temp.path() / "missing.ini"));
}

} // namespace
} // namespace loftbar
