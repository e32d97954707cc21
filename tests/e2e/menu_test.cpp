/*
 * Drives the bar by keys and clicks on a 1024 by 768 desktop and checks the boxes, menus and help
 * it opens, by title, place or pixels. Most tests start it through showBar, which leaves it with
 * the focus so that the next key reaches it; a box is likewise activated before it is answered.
 * What the bar starts or how it ends is read from marker files, its exit code and standard error.
 */
#include "loftbar_e2e.h"
#include "support/e2e_test.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

class Menus : public E2eTest
{
protected:
    // The program folder comes first in PATH, so settings can name a marker program without its
    // path. It throws where a test would use ASSERT_TRUE, because that macro needs a function
    // returning void.
    WindowId showBar(const std::string& settings)
    {
        std::filesystem::create_directories(programDir());
        launchLoftbar({.settings = settings,
                       .environment = {{"PATH", programDir().string() + ":/usr/bin:/bin"}}});
        const auto id = x().waitForWindow(barQuery);
        if (!id || !x().activate(*id))
            throw std::runtime_error("the bar did not show or take the focus");
        return *id;
    }

    // Qt's pop-up menus are override-redirect windows of the bar's process.
    std::optional<QRect> openMenu(pid_t pid, const QPoint& near)
    {
        // Stays empty when the wait runs out, which is why the result of waitUntil is not looked
        // at.
        std::optional<QRect> found;
        waitUntil([&] {
            for (const WindowId id : x().windows({.pid = pid})) {
                const auto info = x().windowInfo(id);
                // The corner must match exactly, and a window may vanish between the listing and
                // the query, leaving no info.
                if (info && info->overrideRedirect && info->geometry.topLeft() == near &&
                    info->geometry.height() > 17) {
                    found = info->geometry;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
};

TEST_F(Menus, BoxesOfTheBarOpenCentredNotOverItsCorner)
{
    // The bar sits in the corner; a box it owns used to open over it.
    showBar("[Position]\nLeft=0\ntop=0\n[Special]\nControl=no-such-settings-program\n");
    // 512, 384 is the middle of the desktop. A box of 300 by 100 in the corner has its centre at
    // 149, 49, which is 363 pixels off across and fails.
    const auto centred = [](const QRect& box) {
        return std::abs(box.center().x() - 512) <= 12 && std::abs(box.center().y() - 384) <= 30;
    };
    x().pressKey("F3");
    const auto error = x().waitForWindow({.title = std::string("Execute error")});
    ASSERT_TRUE(error);
    const QRect errorArea = x().windowInfo(*error)->geometry;
    screenshot("f3-execute-error", errorArea.adjusted(-10, -30, 10, 10));
    EXPECT_TRUE(centred(errorArea)) << errorArea.x() << "," << errorArea.y();
    ASSERT_TRUE(x().activate(*error));
    x().pressKey("Return");
    // The error box has to be gone before the click on the bar that follows.
    ASSERT_TRUE(waitUntil([&] { return x().windows({.title = "Execute error"}).empty(); }));

    // The session panel's prompt, asked with the bar active.
    x().click(QPoint(100, 8));
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")});
    ASSERT_TRUE(prompt);
    const QRect promptArea = x().windowInfo(*prompt)->geometry;
    screenshot("session-prompt", promptArea.adjusted(-10, -30, 10, 10));
    EXPECT_TRUE(centred(promptArea)) << promptArea.x() << "," << promptArea.y();
    ASSERT_TRUE(x().activate(*prompt));
    x().pressKey("alt+n");
}

TEST_F(Menus, FunctionKeyStartsTheConfiguredSettingsProgram)
{
    const auto marker = writeMarkerProgram(programDir(), "settings-app");
    showBar("[Special]\nControl=settings-app --page display\n");
    x().pressKey("F3");
    ASSERT_TRUE(waitForFile(marker));
    // Two lines show that the setting was split into a program and two arguments.
    EXPECT_EQ(readFile(marker), "--page\ndisplay\n");
}

TEST_F(Menus, SpaceOpensTheUserMenuBelowTheBar)
{
    const WindowId bar = showBar("[Position]\nLeft=100\ntop=200\n"
                                 "[Usermenu]\ncommand1=xterm\ncaption1=&Terminal\n"
                                 "command2=top\ncaption2=-\ncommand3=mousepad\ncaption3=&Editor\n");
    const pid_t pid = *x().windowInfo(bar)->pid;
    x().pressKey("space");
    // The menu opens at the bar's left edge, 20 pixels below its top: 200 + 20.
    const auto menu = openMenu(pid, QPoint(100, 220));
    ASSERT_TRUE(menu) << "no menu at 100,220";

    // Up wraps to "Special", the last entry; Right opens it.
    x().pressKey("Up");
    x().pressKey("Right");
    EXPECT_TRUE(waitUntil([&] {
        int popups = 0;
        // Each override-redirect window adds one; two are needed, the user menu and the submenu
        // opened from it.
        for (const WindowId id : x().windows({.pid = pid}))
            popups += x().windowInfo(id)->overrideRedirect;
        return popups >= 2;
    }));
    // Taken while both menus are open; the two Escapes then close them one at a time.
    screenshot("user-menu-and-special", QRect(90, 190, 420, 260));
    x().pressKey("Escape");
    x().pressKey("Escape");
}

TEST_F(Menus, ExitAsksThenEndsWithCodeZero)
{
    // Started without showBar because the test needs the process itself, for its exit code and
    // standard error.
    auto& loftbar = launchLoftbar();
    const auto bar = x().waitForWindow(barQuery);
    ASSERT_TRUE(bar && x().activate(*bar));
    x().pressKey("shift+ctrl+F1");
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")});
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(x().activate(*prompt));
    x().pressKey("alt+y");
    // A bar still running after ten seconds has no exit code, so it fails here just as a wrong
    // code does.
    EXPECT_EQ(loftbar.waitForExit(10s), 0);
    // No session prompt came on the way out.
    EXPECT_EQ(readFile(loftbar.stderrPath()).find("session"), std::string::npos);
}

TEST_F(Menus, HelpOpensAtItsContents)
{
    showBar("");
    x().pressKey("F1");
    const auto help = x().waitForWindow({.title = std::string("Quilmark Loftbar help")});
    ASSERT_TRUE(help);
    // The page's white background shows once it has painted.
    EXPECT_TRUE(waitUntil([&] {
        const QImage page = x().grab(x().windowInfo(*help)->geometry);
        return page.pixelColor(page.width() - 30, page.height() - 10) == QColor(Qt::white);
    }));
    screenshot("help", x().windowInfo(*help)->geometry.adjusted(-2, -30, 2, 2));
}

} // namespace
