#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <filesystem>

using namespace loftbar::e2e;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

class RunHistory : public E2eTest
{
protected:
    // Starts the bar with a private state folder and opens the run dialog.
    ChildProcess& openRunDialog()
    {
        std::filesystem::create_directories(programDir());
        ChildProcess& bar =
            launchLoftbar({.environment = {{"PATH", programDir().string() + ":/usr/bin:/bin"},
                                           {"XDG_STATE_HOME", stateDir().string()}}});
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

} // namespace
