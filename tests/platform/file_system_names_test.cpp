/*
 * Tests the listing of programs, folder entries and applications against real files in a temporary
 * folder. The first tests call plain functions that answer at once. The later ones use
 * FileSystemNames, whose answers come by callback through Qt's event loop: they start a watch,
 * change the disk, run the loop with processUntil() and look at the latest answer. The callbacks
 * append to a list, so a test can tell that nothing has arrived yet from an answer that is empty.
 */
#include "platform/file_system_names.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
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

    // Creates the parent folders as needed. The mode is set after writing: 0700 for a program,
    // 0400 for a file that must not count as one.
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
    // A link to an executable counts as a program under the link's own name.
    fs::create_symlink(temp.path() / "b" / "xedit", temp.path() / "b" / "xe");
    // Mixes two good folders with an empty entry, a relative one, a missing one and a repeat.
    const std::string path =
        folder("a") + ":" + folder("b") + "::relative:" + folder("missing") + ":" + folder("a");
    Names folders;
    // The names come back sorted, and xterm appears once though both folders hold it. The text
    // file, the hidden file and the subfolder are left out. `folders` keeps the order of the path.
    EXPECT_EQ(programsOnPath(path, &folders), (Names{"xe", "xedit", "xterm"}));
    EXPECT_EQ(folders, (Names{folder("a"), folder("b")}));
    EXPECT_EQ(programsOnPath(""), Names{});
}

// A hostile PATH: 10,000 entries, most of them repeats or missing.
TEST_F(FileSystemNamesTest, AHugePathIsBounded)
{
    file("a/tool", true);
    std::string path;
    // Odd numbers repeat one real folder 5000 times; even ones name 5000 different missing
    // folders.
    for (int i = 0; i < 10000; ++i)
        path += (i % 2 ? folder("a") : folder("missing" + std::to_string(i))) + ":";
    // A real folder at the very end shows that the work is bounded by skipping repeats and missing
    // folders, not by cutting the path short.
    file("last/late", true);
    path += folder("last");
    Names folders;
    EXPECT_EQ(programsOnPath(path, &folders), (Names{"late", "tool"}));
    EXPECT_EQ(folders, (Names{folder("a"), folder("last")}));
}

TEST_F(FileSystemNamesTest, FolderEntriesMarkFolders)
{
    file("f/plain", false);
    fs::create_directories(temp.path() / "f" / "inner");
    // A link to a folder must be marked as a folder too.
    fs::create_directory_symlink(temp.path() / "f" / "inner", temp.path() / "f" / "link");
    auto entries = folderEntries(folder("f") + "/");
    // Sorted here so that the checks do not depend on the order in which the entries are returned.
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

// Runs the event loop until `condition` holds; results come back through it.
bool processUntil(const std::function<bool()>& condition)
{
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = {name, nullptr};
    // Made on the first call, and only if there is no application object yet. It is not deleted,
    // so later tests share it.
    static QCoreApplication* const app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    static_cast<void>(app);
    QElapsedTimer timer;
    timer.start();
    // Gives up after 20 seconds. The condition is tested once more on return, so a result that
    // arrives in the last round still counts.
    while (!condition() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

TEST_F(FileSystemNamesTest, ScannedOffTheCallerAndAgainWhenAFolderChanges)
{
    file("p/first", true);
    FileSystemNames names(folder("p"));
    std::vector<Names> found;
    names.watchPrograms([&found](Names programs) { found.push_back(std::move(programs)); });
    // Nothing may be delivered from inside watchPrograms(); the first answer has to wait for the
    // event loop.
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(processUntil([&] { return !found.empty(); }));
    EXPECT_EQ(found.back(), Names{"first"});

    file("p/second", true);
    // Waits for the content, not for a number of answers, as one change on disk may bring more
    // than one scan.
    ASSERT_TRUE(processUntil([&] { return found.back().size() == 2; }));
    EXPECT_EQ(found.back(), (Names{"first", "second"}));

    std::vector<FolderEntry> listed;
    std::string listedFolder;
    names.listFolder(folder("p") + "/", [&](std::string where, std::vector<FolderEntry> entries) {
        listedFolder = std::move(where);
        listed = std::move(entries);
    });
    ASSERT_TRUE(processUntil([&] { return !listed.empty(); }));
    // The folder comes back exactly as it was asked for, with its trailing slash, so the receiver
    // can match answer to question.
    EXPECT_EQ(listedFolder, folder("p") + "/");
    EXPECT_EQ(listed.size(), 2u);
}

TEST_F(FileSystemNamesTest, ApplicationsReadOffTheCallerAndAgainWhenAFolderChanges)
{
    const std::string applications = folder("share/applications");
    fs::create_directories(applications + "/sub");
    temp.write("share/applications/one.desktop",
               "[Desktop Entry]\nType=Application\nName=One\nExec=one\n");
    int asked = 0;
    // The places come from a function so that they can be asked for anew; `asked` counts the
    // calls.
    FileSystemNames names(folder("p"), [&] {
        ++asked;
        return ApplicationPlaces{{applications}, "C", "", "xterm", {}};
    });
    std::vector<std::vector<Application>> found;
    names.watchApplications(
        [&](std::vector<Application> read) { found.push_back(std::move(read)); });
    EXPECT_TRUE(found.empty());
    ASSERT_TRUE(processUntil([&] { return !found.empty(); }));
    ASSERT_EQ(found.back().size(), 1u);
    EXPECT_EQ(found.back()[0].name, "One");

    // A file written into a subfolder is seen too.
    temp.write("share/applications/sub/two.desktop",
               "[Desktop Entry]\nType=Application\nName=Two\nExec=two\n");
    ASSERT_TRUE(processUntil([&] { return found.back().size() == 2; }));
    // One call for each answer delivered: the places are looked up again for every reading, not
    // remembered from the first.
    EXPECT_EQ(asked, static_cast<int>(found.size()));

    // An entry rewritten in place, as an editor may save it, is read again.
    temp.write("share/applications/one.desktop",
               "[Desktop Entry]\nType=Application\nName=One again\nExec=one\n");
    // Rewriting a file in place changes no folder's list of names, so watching folders alone would
    // miss it. The search does not rely on the order of the applications.
    ASSERT_TRUE(processUntil([&] {
        return std::any_of(found.back().begin(), found.back().end(),
                           [](const Application& a) { return a.name == "One again"; });
    }));
    // And again: the file is watched anew after each reading.
    temp.write("share/applications/one.desktop",
               "[Desktop Entry]\nType=Application\nName=One once more\nExec=one\n");
    ASSERT_TRUE(processUntil([&] {
        return std::any_of(found.back().begin(), found.back().end(),
                           [](const Application& a) { return a.name == "One once more"; });
    }));
}

TEST_F(FileSystemNamesTest, AnApplicationsFolderMadeLaterIsRead)
{
    // Only the parent exists at first, so the folder to be read cannot itself be watched yet.
    fs::create_directories(temp.path() / "home");
    const std::string later = folder("home/applications");
    FileSystemNames names(folder("p"), [&] {
        return ApplicationPlaces{{later}, "C", "", "xterm", {}};
    });
    std::vector<std::vector<Application>> found;
    names.watchApplications(
        [&](std::vector<Application> read) { found.push_back(std::move(read)); });
    ASSERT_TRUE(processUntil([&] { return !found.empty(); }));
    // The missing folder still brings a first answer, an empty list, so the receiver is not left
    // waiting.
    EXPECT_TRUE(found.back().empty());

    fs::create_directories(later);
    temp.write("home/applications/new.desktop",
               "[Desktop Entry]\nType=Application\nName=New\nExec=new\n");
    // The folder and the file appear in two steps. A reading in between may still find nothing, so
    // the wait is for the entry itself.
    ASSERT_TRUE(processUntil([&] { return found.back().size() == 1; }));
    EXPECT_EQ(found.back()[0].name, "New");
}

} // namespace
} // namespace loftbar
