/*
 * Checks how application folders are derived from XDG values and how desktop files in those
 * folders become a list of applications. The folder test works on plain strings. The other tests
 * write files below a temporary folder with entry, then call read, which passes the user's folder
 * ahead of the system's, and compare the names, ids or arguments that come back. Each test gets
 * its own fixture and so starts with empty folders.
 */
#include "platform/desktop_applications.h"
#include "support/temp_folder.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace loftbar {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

class DesktopApplications : public testing::Test
{
protected:
    // Must stay declared before user and system, because members are initialised in declaration
    // order and both paths are built from it.
    const testing_support::TempFolder temp{"loftbar-apps-"};
    const std::string user = (temp.path() / "user" / "applications").string();
    const std::string system = (temp.path() / "system" / "applications").string();

    // A desktop file in the user's (or the system's) folder.
    void entry(const std::string& relative, const std::string& keys, bool inUser = true)
    {
        const fs::path path = fs::path(inUser ? user : system) / relative;
        fs::create_directories(path.parent_path());
        // temp.write gets a path relative to the temporary folder. The group header and Type are
        // added here, so callers pass only the remaining keys.
        temp.write(fs::relative(path, temp.path()).string(),
                   "[Desktop Entry]\nType=Application\n" + keys);
    }

    std::vector<Application> read(const std::string& locale = "C", const std::string& desktops = {})
    {
        // The folder order is the precedence: for an id found in both, user comes before system.
        return readApplications({{user, system}, locale, desktops, "xterm", {}});
    }

    static Names namesOf(const std::vector<Application>& applications)
    {
        Names names;
        for (const auto& application : applications)
            names.push_back(application.name);
        // Sorting makes the comparison independent of the order of reading. Duplicates stay, so an
        // id listed twice would fail a test.
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(DesktopApplications, FoldersFromTheXdgVariables)
{
    EXPECT_EQ(applicationFolders("", "/home/u", ""),
              (Names{"/home/u/.local/share/applications", "/usr/local/share/applications",
                     "/usr/share/applications"}));
    // The trailing slashes go, "relative" and the empty part are skipped, and the second
    // /opt/share is dropped as a duplicate. The home folder plays no part once a data folder is
    // given.
    EXPECT_EQ(
        applicationFolders("/data/", "/home/u", "/opt/share:relative::/usr/share/:/opt/share"),
        (Names{"/data/applications", "/opt/share/applications", "/usr/share/applications"}));
    // A relative data folder is ignored, and with an empty home there is no fallback, so no user
    // folder is listed.
    EXPECT_EQ(applicationFolders("relative", "", "/usr/share"), (Names{"/usr/share/applications"}));
}

TEST_F(DesktopApplications, NamesInTheUsersLocale)
{
    entry("calc.desktop", "Name=Calculator\nName[de]=Rechner\nName[de_CH]=Rächner\n"
                          "Keywords=sum;\nKeywords[de]=Summe;\nExec=calc\n");
    // There is no Name[de_DE], so the lookup falls back from de_DE to de. The final semicolon in
    // Keywords must not yield an empty keyword.
    const auto german = read("de_DE.UTF-8");
    ASSERT_EQ(german.size(), 1u);
    EXPECT_EQ(german[0].name, "Rechner");
    EXPECT_EQ(german[0].keywords, Names{"Summe"});
    EXPECT_EQ(read("de_CH.UTF-8").at(0).name, "Rächner");
    EXPECT_EQ(read("C").at(0).name, "Calculator");
}

TEST_F(DesktopApplications, TheFirstFileOfAnIdWinsAndSubfoldersMakeIds)
{
    entry("editor.desktop", "Name=User Editor\nExec=ed\n");
    entry("editor.desktop", "Name=System Editor\nExec=ed\n", false);
    // A user's Hidden file takes the system's entry away.
    entry("gone.desktop", "Name=Gone\nExec=gone\nHidden=true\n");
    entry("gone.desktop", "Name=Still here\nExec=gone\n", false);
    // A broken file claims nothing: the system's entry of its id shows.
    entry("broken.desktop", "this is no desktop file\n");
    entry("broken.desktop", "Name=Repaired\nExec=fix\n", false);
    // The same id from a subfolder: the user's file comes first.
    entry("kde-konsole.desktop", "Name=Konsole\nExec=konsole\n");
    entry("kde/konsole.desktop", "Name=System Konsole\nExec=konsole\n", false);
    entry("kde/kate.desktop", "Name=Kate\nExec=kate\n", false);
    // Has valid keys, so only its file name keeps it out.
    entry("notes.txt", "Name=Not an entry\nExec=no\n");

    const auto applications = read();
    EXPECT_EQ(namesOf(applications), (Names{"Kate", "Konsole", "Repaired", "User Editor"}));
    const auto kate = std::find_if(applications.begin(), applications.end(),
                                   [](const auto& a) { return a.name == "Kate"; });
    ASSERT_NE(kate, applications.end());
    // The subfolder becomes a prefix joined with a dash in the id, while file keeps the real path.
    EXPECT_EQ(kate->id, "kde-kate.desktop");
    EXPECT_EQ(kate->file, system + "/kde/kate.desktop");
}

TEST_F(DesktopApplications, RulesLeaveEntriesOut)
{
    fs::create_directories(temp.path() / "bin");
    const fs::path tool = temp.write("bin/tool", "#!/bin/sh\n");
    // TryExec needs an executable file, not merely an existing one.
    fs::permissions(tool, fs::perms::owner_all);
    entry("shown.desktop", "Name=Shown\nExec=shown\n");
    entry("nodisplay.desktop", "Name=NoDisplay\nExec=x\nNoDisplay=true\n");
    entry("hidden.desktop", "Name=Hidden\nExec=x\nHidden=true\n");
    entry("xfce.desktop", "Name=Only XFCE\nExec=x\nOnlyShowIn=XFCE;\n");
    entry("kde.desktop", "Name=Only KDE\nExec=x\nOnlyShowIn=KDE;\n");
    entry("notxfce.desktop", "Name=Not XFCE\nExec=x\nNotShowIn=XFCE;\n");
    entry("tryexec.desktop", "Name=Tool found\nExec=x\nTryExec=" + tool.string() + "\n");
    entry("missing.desktop", "Name=Tool missing\nExec=x\nTryExec=" + tool.string() + "-not\n");
    entry("onpath.desktop", "Name=Not on PATH\nExec=x\nTryExec=loftbar-no-such-program\n");
    entry("link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x/\n");

    EXPECT_EQ(namesOf(read("C", "XFCE")), (Names{"Only XFCE", "Shown", "Tool found"}));
    // With no current desktop, OnlyShowIn can't match and NotShowIn can't exclude, so the results
    // for the two XFCE entries swap.
    EXPECT_EQ(namesOf(read("C", "")), (Names{"Not XFCE", "Shown", "Tool found"}));
}

TEST_F(DesktopApplications, BrokenHugeAndOddFilesAreSkipped)
{
    // Also creates the user's folder, which mkfifo below needs because it makes no parent folders.
    entry("good.desktop", "Name=Good\nExec=good\n");
    entry("badquote.desktop", "Name=Bad quote\nExec=\"unclosed\n");
    // The explicit length of 8 keeps the embedded zero bytes. The literal is split because E is a
    // hex digit and would otherwise join the \x7f escape.
    temp.write("user/applications/binary.desktop", std::string("\x7f"
                                                               "ELF\0\0\xff\xfe",
                                                               8));
    // 10 MB: never read into memory.
    std::string huge = "[Desktop Entry]\nType=Application\nName=Huge\nExec=huge\n";
    // The required keys come before the long comment, so size is the only reason to skip this
    // file.
    huge += "Comment=" + std::string(10 * 1000 * 1000, 'x') + "\n";
    temp.write("user/applications/huge.desktop", huge);
    // A pipe would block a plain read for ever.
    ASSERT_EQ(::mkfifo((fs::path(user) / "pipe.desktop").c_str(), 0600), 0);
    fs::create_directories(fs::path(user) / "folder.desktop");
    fs::create_symlink(fs::path(user) / "nowhere", fs::path(user) / "dangling.desktop");

    EXPECT_EQ(namesOf(read()), Names{"Good"});
}

TEST_F(DesktopApplications, FiveThousandEntries)
{
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        // Even numbers go to the user's folder and odd ones to the system's, 2500 each, with no id
        // shared.
        entry("gen/app" + n + ".desktop",
              "Name=Generated " + n + "\nName[de]=Erzeugt " + n + "\nExec=app" + n + " %U\n",
              i % 2 == 0);
    }
    const auto applications = read("de_DE.UTF-8");
    ASSERT_EQ(applications.size(), 5000u);
    for (const auto& application : applications) {
        EXPECT_TRUE(application.name.starts_with("Erzeugt "));
        ASSERT_EQ(application.arguments.size(), 1u);
        // Ties each command to its own file whatever the order: app7 must come from
        // gen-app7.desktop. The size of 1 checked before shows that %U leaves no argument behind.
        EXPECT_EQ("gen-" + application.arguments[0] + ".desktop", application.id);
    }
}

} // namespace
} // namespace loftbar
