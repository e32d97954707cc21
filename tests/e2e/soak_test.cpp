#include "disc_image.h"
#include "loftbar_e2e.h"
#include "process_figures.h"
#include "support/e2e_test.h"

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

using namespace loftbar::e2e;
using namespace std::chrono_literals;

namespace {

// Registered while statics are initialised, so the desktop is in place before the first test;
// googletest owns the object.
const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

const WindowQuery fontPreviewQuery{.className = "Tfform"};
const WindowQuery calendarQuery{.title = std::string("Calendar")};
const WindowQuery helpQuery{.title = std::string("Quilmark Loftbar help")};
// A user entry makes the menu taller than any hint.
const std::string settings = "[Usermenu]\ncommand1=true\ncaption1=&True\n";

// LOFTBAR_SOAK_SECONDS sets how long the bar is driven.
std::chrono::seconds soakTime()
{
    const char* text = std::getenv("LOFTBAR_SOAK_SECONDS");
    // Unset gives 15 s and "600" ten minutes. Text that is no number gives 0: the loop is then
    // never entered and the check on rounds fails.
    return std::chrono::seconds(text ? std::atoi(text) : 15);
}

class Soak : public E2eTest
{
protected:
    void startBar(ChildProcess& process)
    {
        // Asking for the pid as well keeps the bar of another process from matching. The limit
        // also has to cover a start under valgrind, which is many times slower.
        const auto bar = x().waitForWindow({.className = "Tsmalf", .pid = process.pid()}, 120s);
        ASSERT_TRUE(bar) << "the bar did not show";
        m_bar = *bar;
        m_pid = process.pid();
        // Read once: every later click and pointer move counts from this corner, so the bar must
        // not move during a test.
        m_corner = x().windowInfo(m_bar)->geometry.topLeft();
    }

    // Override-redirect windows of the bar's process: its menus and hints.
    int popups(int minHeight)
    {
        int count = 0;
        for (const WindowId id : x().windows({.pid = m_pid})) {
            const auto info = x().windowInfo(id);
            // Adds 1 for a match and 0 otherwise. A window can go between the listing and this
            // query, hence the test of info. popups(1) counts hints and menus alike, popups(40)
            // only the tall ones.
            count += info && info->overrideRedirect && info->geometry.height() >= minHeight;
        }
        return count;
    }

    void focusBar()
    {
        // A window that just closed may still hand the focus back.
        ASSERT_TRUE(waitUntil([&] { return x().activate(m_bar, 2s); }));
    }

    // Opens a window by `key` on the bar, then closes it by `close`.
    void openAndClose(const char* key, const WindowQuery& query,
                      const std::function<void(WindowId)>& close)
    {
        focusBar();
        x().pressKey(key);
        const auto window = x().waitForWindow(query, 60s);
        // Taken before the ASSERT, which returns from the function and would leave no picture of
        // the failure.
        if (!window)
            screenshot(std::string("nothing-opened-by-") + key);
        ASSERT_TRUE(window) << key << " opened nothing";
        close(*window);
        ASSERT_TRUE(waitUntil([&] { return x().windows(query).empty(); }, 60s))
            << "the window of " << key << " stayed";
    }

    void menuThenEscape(const std::function<void()>& open)
    {
        focusBar();
        open();
        if (!waitUntil([&] { return popups(40) > 0; }, 60s))
            screenshot("no-menu");
        ASSERT_TRUE(popups(40) > 0) << "no menu";
        x().pressKey("Escape");
        ASSERT_TRUE(waitUntil([&] { return popups(40) == 0; }, 60s)) << "the menu stayed";
    }

    // One round of what a user does: the pointer rests on each panel until its
    // hint shows, the menus open and close, and every window opens and closes.
    int m_hints = 0;
    void round()
    {
        // One x offset for each panel; 8 px down is inside the bar, 300 px down is well clear of
        // it.
        for (const int x0 : {20, 87, 102}) {
            x().movePointer(m_corner + QPoint(x0, 8));
            // A hint that does not show within 3 s is no failure; it is only missing from the
            // printed total, which grows by at most 3 a round.
            m_hints += waitUntil([&] { return popups(1) > 0; }, 3s);
            x().movePointer(m_corner + QPoint(x0, 300));
            // The old hint must be gone before the next panel is tried, or it would be counted as
            // that panel's.
            waitUntil([&] { return popups(1) == 0; }, 3s);
        }
        menuThenEscape([&] { x().click(m_corner + QPoint(20, 8), 3); });
        menuThenEscape([&] { x().pressKey("space"); });
        menuThenEscape([&] { x().pressKey("BackSpace"); });
        // The text is never run, as no Return follows it. Escape deals with the pop-up or the
        // line, and alt+b then closes the dialog.
        openAndClose("Return", runDialogQuery, [&](WindowId) {
            x().typeText("no such program");
            x().pressKey("Escape");
            x().pressKey("alt+b");
        });
        // This window is closed by a click at a fixed offset from its corner, so a change to its
        // layout has to be followed here.
        openAndClose("F2", fontPreviewQuery, [&](WindowId window) {
            x().click(x().windowInfo(window)->geometry.topLeft() + QPoint(375, 417));
        });
        openAndClose("F4", calendarQuery, [&](WindowId) { x().pressKey("alt+c"); });
        openAndClose("F1", helpQuery, [&](WindowId) { x().pressKey("Escape"); });
    }

    // Qt draws large areas on a pool of threads that end after 30 s idle,
    // each holding an eventfd. The long run waits them out; the short one
    // takes its figures at once and leaves out one eventfd per pooled thread.
    ProcessFigures settledFigures()
    {
        const auto pooled = [&] {
            int count = 0;
            for (const auto& task :
                 std::filesystem::directory_iterator("/proc/" + std::to_string(m_pid) + "/task"))
                count += readFile(task.path() / "comm").rfind("Thread (pooled)", 0) == 0;
            return count;
        };
        if (soakTime() >= 60s) {
            EXPECT_TRUE(waitUntil([&] { return pooled() == 0; }, 90s, 200ms))
                << pooled() << " pooled threads stayed";
            return processFigures(m_pid);
        }
        for (;;) {
            const int threads = pooled();
            ProcessFigures figures = processFigures(m_pid);
            const auto targets = descriptorTargets(m_pid);
            if (pooled() != threads)
                continue; // a thread came or went while the figures were read
            const auto eventfds = static_cast<std::size_t>(
                std::count_if(targets.begin(), targets.end(), [](const std::string& target) {
                    return target.ends_with("anon_inode:[eventfd]");
                }));
            figures.descriptors -= std::min(eventfds, static_cast<std::size_t>(threads));
            return figures;
        }
    }

    pid_t m_pid = 0;
    WindowId m_bar = 0;
    QPoint m_corner;
};

TEST_F(Soak, DrivenForAWhileTheBarKeepsItsMemoryAndDescriptors)
{
    startBar(launchLoftbar({.settings = settings}));
    // Two rounds fill Qt's caches and load what the windows need once.
    round();
    round();
    const ProcessFigures start = settledFigures();
    // Kept from the start because the old targets can no longer be read when the counts turn out
    // to differ.
    const auto startTargets = descriptorTargets(m_pid);
    ProcessFigures highest = start;
    int rounds = 0;
    // The time is looked at only between rounds, so the last round may run past it.
    const auto until = std::chrono::steady_clock::now() + soakTime();
    while (std::chrono::steady_clock::now() < until) {
        round();
        if (HasFatalFailure())
            return;
        ++rounds;
        // Taken without waiting for pooled threads to end, so the highest values may include their
        // eventfds. They are only printed; the checks compare the settled figures.
        const ProcessFigures now = processFigures(m_pid);
        highest.descriptors = std::max(highest.descriptors, now.descriptors);
        highest.privateDirtyKiB = std::max(highest.privateDirtyKiB, now.privateDirtyKiB);
        highest.rssKiB = std::max(highest.rssKiB, now.rssKiB);
    }
    const ProcessFigures end = settledFigures();
    std::printf("%d rounds, %d hints seen; descriptors %zu -> %zu (highest %zu); "
                "Private_Dirty %ld -> %ld kB (highest %ld); Rss %ld -> %ld kB (highest %ld)\n",
                rounds, m_hints, start.descriptors, end.descriptors, highest.descriptors,
                start.privateDirtyKiB, end.privateDirtyKiB, highest.privateDirtyKiB, start.rssKiB,
                end.rssKiB, highest.rssKiB);
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(end.descriptors, start.descriptors)
        << "at the start: " << ::testing::PrintToString(startTargets)
        << "\nat the end: " << ::testing::PrintToString(descriptorTargets(m_pid));
    // The allocator keeps some slack from round to round; a leak of a few
    // hundred bytes a round over ten minutes would pass this, a window's worth not.
    EXPECT_LE(end.privateDirtyKiB, start.privateDirtyKiB + 1024);
    // Rss also counts pages shared with other processes, such as library code, so it gets twice
    // the room: from 60000 KiB it may end at 62048.
    EXPECT_LE(end.rssKiB, start.rssKiB + 2048);
}

// Blocks valgrind calls definitely lost whose stack passes through our code.
TEST_F(Soak, MemcheckFindsNoDefinitelyLostBlockOfOurs)
{
    if (!std::filesystem::exists("/usr/bin/valgrind"))
        GTEST_SKIP() << "valgrind is not installed (scripts/install-deps --soak)";
    // A disc image played into a file brings in libcdio and ALSA too.
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    const loftbar::testing_support::DiscImage disc(discs, "tones", {{true, 10 * 75}, {true, 75}});
    const auto played = artifactDir() / "cd.raw";
    // ALSA's file plugin writes the sound to `played`, so that file's existence shows that playing
    // has begun.
    const std::string withCd = settings +
                               "[CD]\nDevice=discs/tones.cue\nAudio=file:FILE=" + played.string() +
                               ",FORMAT=raw\n";
    // The first launch puts the program and its help file in programDir().
    ASSERT_EQ(launchLoftbar({.settings = withCd, .arguments = {"ExIt"}}).waitForExit(30s), 0);
    const auto xml = artifactDir() / "memcheck.xml";
    // Valgrind runs the program inside its own process, so this pid is also the one the bar's
    // windows carry. Fifty callers keep a frame of ours in the record even when it lies deep below
    // library frames.
    auto& loftbar =
        launch({"valgrind", "--tool=memcheck", "--leak-check=full", "--show-leak-kinds=definite",
                "--num-callers=50", "--suppressions=" LOFTBAR_VALGRIND_SUPPRESSIONS, "--xml=yes",
                "--xml-file=" + xml.string(), (programDir() / "loftbar").string()});
    startBar(loftbar);
    round();
    focusBar();
    x().typeText("+");
    EXPECT_TRUE(waitUntil([&] { return std::filesystem::exists(played); }, 60s)) << "no play";
    x().typeText(">");
    x().typeText("-");
    focusBar();
    // The bar has to end by itself, through the prompt: memcheck searches for leaks when the
    // program exits.
    x().pressKey("shift+ctrl+F1");
    const auto prompt = x().waitForWindow({.title = std::string("Loftbar")}, 60s);
    ASSERT_TRUE(prompt);
    ASSERT_TRUE(x().activate(*prompt, 60s));
    x().pressKey("alt+y");
    ASSERT_EQ(loftbar.waitForExit(300s), 0);

    QFile file(QString::fromStdString(xml.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    bool finished = false;
    int definite = 0;
    int ours = 0;
    long lostBytes = 0;
    std::string first;
    // <error><kind/><xwhat><leakedbytes/></xwhat><stack><frame><dir/>...
    QString kind;
    long bytes = 0;
    bool own = false;
    std::string where;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == u"error") {
                // These four describe one error record and must be cleared here, or a record would
                // inherit the frame or bytes of the one before.
                kind.clear();
                bytes = 0;
                own = false;
                where.clear();
            } else if (name == u"state") {
                // The report gives its state more than once; the last one read counts.
                finished = reader.readElementText() == u"FINISHED";
            } else if (name == u"kind") {
                kind = reader.readElementText();
            } else if (name == u"leakedbytes") {
                bytes = reader.readElementText().toLong();
            } else if (name == u"dir") {
                const QString dir = reader.readElementText();
                // Frames run from the innermost outwards, and `!own` keeps the first that lies
                // under our sources.
                if (dir.startsWith(QStringLiteral(LOFTBAR_SOURCE_DIR "/src")) && !own) {
                    own = true;
                    where = dir.toStdString();
                }
            } else if (name == u"fn" && own && where.find(':') == std::string::npos) {
                where += ": " + reader.readElementText().toStdString();
            }
        } else if (reader.isEndElement() && reader.name() == u"error" &&
                   kind == u"Leak_DefinitelyLost") {
            // Counted at the end tag, when the record's kind, bytes and stack have all been read.
            ++definite;
            lostBytes += bytes;
            // The increment happens only for a record of ours. With records foreign, ours, ours,
            // `definite` is 3, `ours` is 2 and `first` comes from the second.
            if (own && ours++ == 0)
                first = where;
        }
    }
    // Both checks come before the count: a report cut short could show no leak simply because none
    // had been written yet.
    ASSERT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    ASSERT_TRUE(finished) << "memcheck did not finish its run";
    std::printf("memcheck: %d definitely-lost records (%ld bytes) left after suppressions, "
                "%d with a frame of ours\n",
                definite, lostBytes, ours);
    // Losses without a frame of ours are printed above but do not fail the test.
    EXPECT_EQ(ours, 0) << "the first in " << first << "; see " << xml;
}

} // namespace
