/*
 * Starts the real program on a test desktop and judges it from outside: by its windows'
 * properties, its exit code, its standard error and the files that small marker programs leave
 * behind. A test that needs such programs writes them into programDir() before the launch and puts
 * that folder first on PATH, so the names in the settings or on the command line find them. Most
 * tests then wait for the bar before they look further. That something did not happen is checked
 * only after a later event, such as a marker file or the program's exit, has been seen.
 */
#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>
#include <filesystem>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

// The initializer runs before main, so the desktop is registered before any test starts.
// googletest owns the environment from then on and deletes it itself.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

class Startup : public E2eTest
{
protected:
    // Programs the bar starts are looked up on PATH: put the test's first.
    EnvChanges pathWithPrograms() const
    {
        // This replaces PATH as a whole. The system folders stay on it because the scripts need
        // tools such as env and mv.
        return {{"PATH", programDir().string() + ":/usr/bin:/bin"}};
    }

    // Throws instead of using ASSERT_TRUE, which needs a function returning void. googletest
    // reports the exception as a failure of the running test.
    WindowId waitForBar()
    {
        const auto id = x().waitForWindow(barQuery);
        if (!id)
            throw std::runtime_error("the bar did not show");
        return *id;
    }
};

TEST_F(Startup, BarStandsAtItsPlaceOnTopWithItsIdentity)
{
    // Left is given in hexadecimal with a capital X: 0X1f is 16 + 15 = 31, the x expected below.
    launchLoftbar({.settings = "[Position]\nLeft=0X1f\ntop=5\n"});
    const auto info = x().windowInfo(waitForBar());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->geometry, QRect(31, 5, 110, 17));
    EXPECT_EQ(info->className, "Tsmalf");
    EXPECT_EQ(info->wmName, "stay buttons");
    EXPECT_EQ(info->netWmName, "stay buttons");
    EXPECT_EQ(info->wmIconName, "Quilmark Loftbar");
    EXPECT_EQ(info->netWmIconName, "Quilmark Loftbar");
    EXPECT_TRUE(info->hasState("_NET_WM_STATE_ABOVE"));

    // Key repeat belongs to the X server, not to a window, so it is read through the connection,
    // once the bar shows.
    const auto repeat = x().keyboardRepeat();
    EXPECT_EQ(repeat.delayMs, 250);
    EXPECT_EQ(repeat.rate(), 30);
}

TEST_F(Startup, UnreadablePositionGivesTheDefaultAndSaysSoOnStandardError)
{
    auto& loftbar = launchLoftbar({.settings = "[Position]\nLeft=12px\n[Postion]\ntop=3\n"});
    const auto info = x().windowInfo(waitForBar());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->geometry.topLeft(), QPoint(50, 1));
    // No box: the bar's window alone shows, and one line tells each mistake.
    EXPECT_EQ(x().windows({.pid = loftbar.pid()}).size(), 1u);
    const std::string ini = (programDir() / "loftbar.ini").string();
    // The whole output is compared, so one further line on standard error fails the test.
    EXPECT_EQ(readFile(loftbar.stderrPath()),
              "loftbar: " + ini + ":2: [Position] Left: \"12px\" is not a number; took 50\n" +
                  "loftbar: " + ini +
                  ":3: [Postion]: no such section; the lines under it were skipped\n");
}

TEST_F(Startup, SecondInstanceGivesWayWithExitCodeTwo)
{
    auto& first = launchLoftbar();
    // The first bar must show before the second launch, or either of the two could be the one to
    // give way.
    const WindowId firstBar = waitForBar();

    auto& second = launchLoftbar();
    const auto box = x().waitForWindow({.title = std::string("QUILMARK Loftbar")});
    ASSERT_TRUE(box) << "no one-instance box";
    const auto boxInfo = x().windowInfo(*box);
    ASSERT_TRUE(boxInfo);
    // Ties the box to the second process; the title alone would not tell whose it is.
    EXPECT_EQ(boxInfo->pid, second.pid());
    screenshot("one-instance-box");
    // Only the first bar exists while the box shows.
    EXPECT_EQ(x().windows(barQuery).size(), 1u);

    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    EXPECT_EQ(second.waitForExit(10s), 2);
    EXPECT_TRUE(first.running());
    EXPECT_TRUE(x().windowInfo(firstBar));
}

// Another user could once switch the check off by making /tmp/loftbar-<uid>
// first (an open folder of theirs) where XDG_RUNTIME_DIR was unset. The
// second bar runs with no runtime folder and such a /tmp of its own (a
// private mount), and still gives way: the check needs no folder.
TEST_F(Startup, APlantedTmpFolderDoesNotLetASecondBarRun)
{
    auto& first = launchLoftbar();
    waitForBar();
    // Exit code 77 means that the mount or the chown was refused. With sh -c the word after the
    // script becomes $0, so exec turns the shell into the bar itself and its exit code reaches the
    // test.
    const std::string plant =
        "mount -t tmpfs tmpfs /tmp || exit 77\n"
        "mkdir -m 0777 /tmp/loftbar-$(id -u) && chown 4242:4242 /tmp/loftbar-$(id -u) || exit 77\n"
        "exec \"$0\"\n";
    // The built program itself: the first bar's copy lies under /tmp.
    auto& second = launch(
        {"unshare", "--mount", "--propagation", "private", "/bin/sh", "-c", plant, LOFTBAR_BINARY},
        {{"XDG_RUNTIME_DIR", std::nullopt}});
    const auto box = x().waitForWindow({.title = std::string("QUILMARK Loftbar")});
    // The exit code is asked for only when no box came. Any code but 77 goes on to fail at the
    // assertion below.
    if (!box && second.waitForExit(1s) == 77)
        GTEST_SKIP() << "no private /tmp can be mounted here";
    ASSERT_TRUE(box) << "no one-instance box";
    EXPECT_EQ(x().windows(barQuery).size(), 1u);
    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    EXPECT_EQ(second.waitForExit(10s), 2);
    EXPECT_TRUE(first.running());
}

TEST_F(Startup, StartListRunsItsEntriesAndSkipsEmptyOnes)
{
    std::filesystem::create_directories(programDir());
    const auto one = writeMarkerProgram(programDir(), "one");
    const auto two = writeMarkerProgram(programDir(), "two");
    // Run0 is empty and 2 to 4 are absent, yet Run5 still runs. A marker holds one argument per
    // line, so "a b" on a single line shows that the quotes kept it one argument.
    launchLoftbar({.settings = "[RunFirst]\nRun0=\nRun1=one first\nRun5=two \"a b\"\n",
                   .environment = pathWithPrograms()});
    waitForBar();
    ASSERT_TRUE(waitForFile(one));
    ASSERT_TRUE(waitForFile(two));
    EXPECT_EQ(readFile(one), "first\n");
    EXPECT_EQ(readFile(two), "a b\n");
}

TEST_F(Startup, ExItRunsTheListAndQuits)
{
    std::filesystem::create_directories(programDir());
    const auto one = writeMarkerProgram(programDir(), "one");
    auto& loftbar = launchLoftbar({.settings = "[RunFirst]\nRun3=one\n",
                                   .arguments = {"ExIt", "ignored"},
                                   .environment = pathWithPrograms()});
    EXPECT_EQ(loftbar.waitForExit(20s), 0);
    // The started program may outlive the bar, so its marker can appear after the bar's exit.
    EXPECT_TRUE(waitForFile(one));
}

TEST_F(Startup, ParametersAreStartedAsOneCommand)
{
    std::filesystem::create_directories(programDir());
    // In lower case, exit is a command like any other; the test above shows ExIt quitting.
    const auto exitMarker = writeMarkerProgram(programDir(), "exit");
    const auto list = writeMarkerProgram(programDir(), "listed");
    launchLoftbar({.settings = "[RunFirst]\nRun0=listed\n",
                   .arguments = {"exit", "a  b", "c"},
                   .environment = pathWithPrograms()});
    waitForBar();
    // Runs of blanks have become one blank between the words.
    ASSERT_TRUE(waitForFile(exitMarker));
    EXPECT_EQ(readFile(exitMarker), "a\nb\nc\n");
    EXPECT_FALSE(std::filesystem::exists(list)) << "the start list ran too";
}

TEST_F(Startup, AtStartsNothing)
{
    std::filesystem::create_directories(programDir());
    // One marker for each wrong start: the list, "@" taken as a program, and the words after it
    // taken as a command.
    const auto listed = writeMarkerProgram(programDir(), "listed");
    const auto at = writeMarkerProgram(programDir(), "@");
    const auto xMarker = writeMarkerProgram(programDir(), "x");
    auto& loftbar = launchLoftbar({.settings = "[RunFirst]\nRun0=listed\n",
                                   .arguments = {"@", "x", "y"},
                                   .environment = pathWithPrograms()});
    const WindowId bar = waitForBar();
    EXPECT_TRUE(loftbar.running());
    // A program started from the run dialog afterwards has run: a start
    // from the command line, made before the bar showed, would have too.
    const auto after = writeMarkerProgram(programDir(), "after");
    ASSERT_TRUE(x().activate(bar));
    x().click(x().windowInfo(bar)->geometry.topLeft() + QPoint(20, 8));
    ASSERT_TRUE(x().waitForWindow(runDialogQuery));
    // The newline at the end enters the command in the run dialog.
    x().typeText("after\n");
    ASSERT_TRUE(waitForFile(after));
    for (const auto& marker : {listed, at, xMarker})
        EXPECT_FALSE(std::filesystem::exists(marker)) << marker;
}

TEST_F(Startup, ShellCharactersNeverRunASecondCommand)
{
    std::filesystem::create_directories(programDir());
    const auto marker = writeMarkerProgram(programDir(), "echoargs");
    const auto pwned = programDir() / "pwned";
    // Run by a shell, each of these forms would create the pwned file.
    const std::string command = "echoargs a;touch " + pwned.string() + " $(touch " +
                                pwned.string() + ") `touch " + pwned.string() + "` && touch " +
                                pwned.string();
    launchLoftbar(
        {.settings = "[RunFirst]\nRun0=" + command + "\n", .environment = pathWithPrograms()});
    waitForBar();
    ASSERT_TRUE(waitForFile(marker));
    // A shell would have acted on these signs; finding them in the marker shows they arrived as
    // plain text.
    EXPECT_NE(readFile(marker).find("a;touch"), std::string::npos);
    EXPECT_NE(readFile(marker).find("$(touch"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(pwned));
}

TEST_F(Startup, StartedProgramsGetTheEnvironmentTheBarWasStartedWith)
{
    std::filesystem::create_directories(programDir());
    const auto program = programDir() / "showenv";
    const auto marker = programDir() / "showenv.env";
    // The output goes to a .part file that is then renamed, so the marker never appears half
    // written.
    writeFile(program, "#!/bin/sh\nenv > '" + marker.string() + ".part'\nmv '" + marker.string() +
                           ".part' '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    EnvChanges environment = pathWithPrograms();
    environment.push_back({"LOFTBAR_FROM_USER", "kept"});
    launchLoftbar({.arguments = {"showenv"}, .environment = environment});
    waitForBar();
    ASSERT_TRUE(waitForFile(marker));
    const std::string seen = readFile(marker);
    EXPECT_NE(seen.find("LOFTBAR_FROM_USER=kept\n"), std::string::npos) << seen;
    // The bar's own Qt settings stay the bar's.
    EXPECT_EQ(seen.find("QT_ENABLE_HIGHDPI_SCALING"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("QT_QPA_PLATFORM"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("QT_XCB_NO_MITSHM"), std::string::npos) << seen;
}

TEST_F(Startup, NoDisplayEndsWithOneLineAndCodeOne)
{
    // Two ways to have no display: a number where no server is expected to answer, and the
    // variable not set at all.
    for (const EnvChanges& env :
         {EnvChanges{{"DISPLAY", ":4242"}}, EnvChanges{{"DISPLAY", std::nullopt}}}) {
        auto& loftbar = launchLoftbar({.environment = env});
        EXPECT_EQ(loftbar.waitForExit(10s), 1);
        const std::string errors = readFile(loftbar.stderrPath());
        EXPECT_TRUE(errors.starts_with("loftbar: ")) << errors;
        EXPECT_NE(errors.find("display"), std::string::npos) << errors;
    }
}

TEST_F(Startup, SettingsFileIsLeftUntouched)
{
    const std::string settings = "[Position]\nLeft=200\nMoveable=1\n";
    auto& loftbar = launchLoftbar({.settings = settings, .arguments = {"ExIt"}});
    EXPECT_EQ(loftbar.waitForExit(20s), 0);
    // Read after the program has ended, so a write made while quitting would show too.
    EXPECT_EQ(readFile(programDir() / "loftbar.ini"), settings);
}

} // namespace
