#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <filesystem>
#include <unistd.h>

using namespace loftbar::e2e;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

// Every byte of `text` is printable or a line's end, as the history keeps it.
bool onlyKeptLines(const std::string& text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && c != '\n') || byte == 0x7F)
            return false;
    }
    return true;
}

class RunHistory : public E2eTest
{
protected:
    // Starts the bar with a private state folder and opens the run dialog;
    // PATH is the program folder's and the system's unless `path` is given.
    ChildProcess& openRunDialog(const std::string& path = {}, EnvChanges more = {})
    {
        std::filesystem::create_directories(programDir());
        const std::string searched = path.empty() ? programDir().string() + ":/usr/bin:/bin" : path;
        more.emplace_back("PATH", searched);
        more.emplace_back("XDG_STATE_HOME", stateDir().string());
        ChildProcess& bar = launchLoftbar({.environment = more});
        const auto id = x().waitForWindow(barQuery);
        if (!id)
            throw std::runtime_error("the bar did not show");
        x().click(x().windowInfo(*id)->geometry.topLeft() + QPoint(20, 8));
        const auto dialog = x().waitForWindow(runDialogQuery);
        if (!dialog)
            throw std::runtime_error("the run dialog did not show");
        m_dialog = *dialog;
        return bar;
    }

    std::filesystem::path stateDir() const { return artifactDir() / "state"; }
    std::filesystem::path historyFile() const { return stateDir() / "loftbar" / "history"; }

    // The bar's override-redirect window just below the dialog's edit line.
    std::optional<QRect> popup(pid_t pid)
    {
        const QRect dialog = x().windowInfo(m_dialog)->geometry;
        for (const WindowId id : x().windows({.pid = pid})) {
            const auto info = x().windowInfo(id);
            if (info && info->overrideRedirect && info->geometry.top() >= dialog.top() + 50 &&
                info->geometry.width() == 276)
                return info->geometry;
        }
        return std::nullopt;
    }

    WindowId m_dialog = 0;
};

TEST_F(RunHistory, ALineRunInOneStartIsOfferedByUpInTheNext)
{
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    ChildProcess& first = openRunDialog();
    x().typeText("echoargs remembered line\n");
    ASSERT_TRUE(waitForFile(marker));
    ASSERT_TRUE(waitUntil([&] { return readFile(historyFile()) == "echoargs remembered line\n"; }));
    first.stop();
    std::filesystem::remove(marker);

    openRunDialog();
    x().pressKey("Up");
    x().pressKey("Return");
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_EQ(readFile(marker), "remembered\nline\n");
}

TEST_F(RunHistory, ThePopUpOffersProgramsAndKeptLines)
{
    writeMarkerProgram(programDir(), "echoargs");
    writeMarkerProgram(programDir(), "echoback");
    std::filesystem::create_directories(historyFile().parent_path());
    writeFile(historyFile(), "echoargs --from-history\n");
    ChildProcess& bar = openRunDialog();
    x().typeText("echo");
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())).has_value(); }));
    const QRect dialog = x().windowInfo(m_dialog)->geometry;
    screenshot("run-popup", dialog.united(*shown).adjusted(-30, -40, 30, 20));

    // Enter takes the highlighted entry without running it.
    x().pressKey("Down");
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return !popup(bar.pid()); }));
    EXPECT_FALSE(x().windows(runDialogQuery).empty());
    EXPECT_FALSE(std::filesystem::exists(programDir() / "echoargs.args"));
    // The next Enter runs the line the entry put there.
    x().pressKey("Return");
    ASSERT_TRUE(waitForFile(programDir() / "echoargs.args"));
    EXPECT_EQ(readFile(programDir() / "echoargs.args"), "--from-history\n");
}

TEST_F(RunHistory, AClickOnAnEntryTakesIt)
{
    writeMarkerProgram(programDir(), "echoargs");
    const auto marker = writeMarkerProgram(programDir(), "echoback");
    ChildProcess& bar = openRunDialog();
    x().typeText("echo");
    std::optional<QRect> shown;
    ASSERT_TRUE(waitUntil([&] { return (shown = popup(bar.pid())).has_value(); }));
    // The entries are sorted: echoargs, then echoback in the second row.
    const int row = (shown->height() - 2) / 2;
    x().click(shown->topLeft() + QPoint(20, 1 + row + row / 2));
    EXPECT_TRUE(waitUntil([&] { return !popup(bar.pid()); }));
    EXPECT_FALSE(x().windows(runDialogQuery).empty());
    x().pressKey("Return");
    ASSERT_TRUE(waitForFile(marker));
}

// A history file of garbage and a PATH of 10,000 folders: the dialog opens,
// completes and runs as ever, and the file is written clean.
TEST_F(RunHistory, HostileHistoryAndPathNeverStopTheDialog)
{
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    std::string garbage = "echoargs kept\n";
    for (unsigned i = 0; i < 300'000; ++i)
        garbage += static_cast<char>((i * 7919u + i / 977u) % 256u);
    std::filesystem::create_directories(historyFile().parent_path());
    writeFile(historyFile(), garbage);
    std::string path;
    for (int i = 0; i < 10000; ++i)
        path += "/m/" + std::to_string(i) + ":"; // short: one variable holds 128 KiB at most
    path += programDir().string() + ":/usr/bin:/bin";

    ChildProcess& bar = openRunDialog(path);
    x().typeText("echoa");
    ASSERT_TRUE(waitUntil([&] { return popup(bar.pid()).has_value(); }));
    screenshot("hostile-popup", x().windowInfo(m_dialog)->geometry.adjusted(-30, -40, 30, 120));
    // Escape closes the pop-up first, then empties the line.
    x().pressKey("Escape");
    ASSERT_TRUE(waitUntil([&] { return !popup(bar.pid()); }));
    x().pressKey("Escape");
    x().typeText("echoargs new\n");
    ASSERT_TRUE(waitForFile(marker));
    EXPECT_TRUE(waitUntil([&] { return readFile(historyFile()).starts_with("echoargs new\n"); }));
    const std::string written = readFile(historyFile());
    EXPECT_NE(written.find("echoargs kept\n"), std::string::npos);
    EXPECT_LT(written.size(), 200'000u);
    EXPECT_TRUE(onlyKeptLines(written));
}

// A document that xdg-open cannot open: a script without its execute bit,
// whose only association is for the type Qt gives it
// (application/x-shellscript), while xdg-open goes by xdg-mime's
// (text/x-shellscript). The box says so, the dialog stays with the line,
// nothing opens and the history does not keep the line.
TEST_F(RunHistory, ADocumentThatCannotBeOpenedIsReportedAndNotKept)
{
    const auto data = programDir() / "data";
    const auto systemData = programDir() / "system-data";
    std::filesystem::create_directories(data / "applications");
    std::filesystem::create_directories(systemData);
    std::filesystem::create_directory_symlink("/usr/share/mime", systemData / "mime");
    const auto marker = writeMarkerProgram(programDir(), "viewer");
    writeFile(data / "applications" / "loftbarviewer.desktop",
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" +
                  (programDir() / "viewer").string() +
                  " %f\nMimeType=application/x-shellscript;\n");
    writeFile(configDir() / "mimeapps.list",
              "[Default Applications]\napplication/x-shellscript=loftbarviewer.desktop\n");
    const auto script = programDir() / "script.sh";
    writeFile(script, "#!/bin/sh\necho hello\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);

    openRunDialog({}, {{"XDG_DATA_HOME", data.string()},
                       {"XDG_DATA_DIRS", systemData.string()},
                       {"XDG_CURRENT_DESKTOP", std::nullopt},
                       {"DESKTOP_SESSION", std::nullopt}});
    x().typeText(script.string() + "\n");
    const auto box = x().waitForWindow({.title = std::string("Execute error")});
    ASSERT_TRUE(box) << "no box said that the file cannot be opened";
    screenshot("no-association", x().windowInfo(*box)->geometry.adjusted(-10, -30, 10, 10));
    x().pressKey("Return");
    EXPECT_TRUE(waitUntil([&] { return x().windows({.title = "Execute error"}).empty(); }));
    EXPECT_FALSE(x().windows(runDialogQuery).empty());
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_FALSE(std::filesystem::exists(historyFile()));
}

// A history folder that another user owns and anyone may write: the lines
// they put there are never offered, and standard error says why.
TEST_F(RunHistory, AForeignHistoryIsNeverOffered)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    std::filesystem::create_directories(historyFile().parent_path());
    writeFile(historyFile(), "echoargs planted by another user\n");
    for (const auto& path : {historyFile(), historyFile().parent_path()})
        ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    std::filesystem::permissions(historyFile().parent_path(), std::filesystem::perms::all);

    ChildProcess& bar = openRunDialog();
    // Said as the dialog reads the history, so the reading is over.
    ASSERT_TRUE(waitUntil([&] {
        return readFile(bar.stderrPath()).find("not using the run history") != std::string::npos;
    }));
    x().pressKey("Up");
    x().pressKey("Return");
    // Nothing to step to: the empty line runs and fails.
    ASSERT_TRUE(x().waitForWindow({.title = std::string("Execute error")}));
    x().pressKey("Return");
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_EQ(readFile(historyFile()), "echoargs planted by another user\n");
}

} // namespace
