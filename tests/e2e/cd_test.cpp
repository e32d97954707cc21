#include "cd_panel_test.h"
#include "disc_image.h"
#include "loftbar_e2e.h"
#include "support/e2e_test.h"
#include "support/indexed_audio.h"
#include "support/sound_server.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

using namespace loftbar::e2e;
using namespace std::chrono_literals;
using loftbar::testing_support::DiscImage;
using loftbar::testing_support::heardFrames;
using loftbar::testing_support::SoundServer;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

constexpr double BytesPerSecond = 176'400;

// The CD panel read back as a screen reader reads it.
class Cd : public CdPanelTest
{
protected:
    // Starts the bar at 50,1 with `cd` as its [CD] section.
    ChildProcess* showBar(const std::string& cd)
    {
        ChildProcess& loftbar =
            launchLoftbar({.settings = "[Position]\nLeft=50\ntop=1\n[CD]\n" + cd,
                           .environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}}});
        const auto bar = x().waitForWindow(barQuery);
        EXPECT_TRUE(bar && x().activate(*bar));
        return &loftbar;
    }

    std::size_t outputBytes() const
    {
        std::error_code none;
        const auto size = std::filesystem::file_size(output(), none);
        return none ? 0 : static_cast<std::size_t>(size);
    }
    std::filesystem::path output() const { return artifactDir() / "cd.raw"; }

    const QPoint cdpan{50 + 87, 1 + 8};
};

TEST_F(Cd, PlaysAnImageAtTheDiscsSpeedPausesAndPlaysOnWithoutLoss)
{
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    // A long first track, so every step below happens within it.
    const DiscImage disc(discs, "tones", {{true, 20 * 75}, {true, 4 * 75}, {true, 4 * 75}});
    // The device is relative: it is taken against the settings file's folder.
    showBar("Device=discs/tones.cue\nAudio=file:FILE=" + output().string() + ",FORMAT=raw\n");
    ASSERT_TRUE(panelShows(">", "play CD [p]"));

    x().click(cdpan);
    ASSERT_TRUE(panelShows("=", "pause CD"));
    screenshot("playing", QRect(40, 0, 130, 30));
    ASSERT_TRUE(waitUntil([&] { return outputBytes() > 0; }));
    // Audio arrives at the disc's speed. The file output is written in bursts
    // a fifth of a second apart: measured from one burst's arrival to another's.
    const auto nextBurst = [&] {
        const std::size_t before = outputBytes();
        EXPECT_TRUE(waitUntil([&] { return outputBytes() > before; }, 5s, 1ms));
        return std::make_pair(outputBytes(), std::chrono::steady_clock::now());
    };
    const auto [first, began] = nextBurst();
    std::this_thread::sleep_for(3s);
    const auto [last, ended] = nextBurst();
    const std::chrono::duration<double> took = ended - began;
    EXPECT_NEAR((last - first) / took.count(), BytesPerSecond, 0.05 * BytesPerSecond);

    x().click(cdpan);
    ASSERT_TRUE(panelShows(">", "play CD"));
    const std::size_t paused = outputBytes();
    // Hovering the session panel shows free memory: once that shows, the bar
    // has gone on, and nothing more has arrived.
    x().movePointer(QPoint(50 + 102, 9));
    EXPECT_TRUE(accessibleTreeShows(" kB, click to enter"));
    EXPECT_EQ(outputBytes(), paused);

    x().click(cdpan);
    ASSERT_TRUE(panelShows("=", "pause CD"));
    ASSERT_TRUE(waitUntil([&] { return outputBytes() > paused + BytesPerSecond; }));

    // The CD menu's Next: on to track 2's start, still playing.
    x().click(cdpan, 3);
    const pid_t pid = *x().windowInfo(*x().waitForWindow(barQuery))->pid;
    std::optional<QRect> menu;
    ASSERT_TRUE(waitUntil([&] {
        for (const WindowId id : x().windows({.pid = pid})) {
            const auto info = x().windowInfo(id);
            if (info && info->overrideRedirect && info->geometry.topLeft() == cdpan)
                menu = info->geometry;
        }
        return menu.has_value();
    })) << "no CD menu at the pointer";
    screenshot("cd-menu", menu->adjusted(-10, -10, 10, 10));
    x().pressKey("n");
    ASSERT_TRUE(waitUntil([&] {
        const std::string all = readFile(output());
        const std::string start2 = disc.track(2).substr(0, 4 * DiscImage::SectorBytes);
        return all.find(start2) != std::string::npos;
    }));
    const std::size_t afterNext = outputBytes();
    ASSERT_TRUE(waitUntil([&] { return outputBytes() > afterNext + BytesPerSecond / 2; }));
    EXPECT_TRUE(panelShows("=", "pause CD"));

    // Eject from the menu that Backspace opens below the bar: an image
    // cannot eject, and the device closes all the same.
    x().pressKey("BackSpace");
    x().pressKey("e");
    ASSERT_TRUE(panelShows(":", "insert audio CD "));
    screenshot("ejected", QRect(40, 0, 130, 30));
    const std::string all = readFile(output());

    // Track 1 from its start, through the pause, nothing lost or repeated;
    // then track 2 from its start.
    const std::string whole = disc.track(1) + disc.track(2) + disc.track(3);
    const auto parted = std::mismatch(all.begin(), all.end(), whole.begin(), whole.end());
    const auto intoTrack1 = static_cast<std::size_t>(parted.first - all.begin());
    EXPECT_GT(intoTrack1, paused);
    EXPECT_LT(intoTrack1, disc.track(1).size());
    const std::string rest = all.substr(intoTrack1);
    EXPECT_GT(rest.size(), static_cast<std::size_t>(BytesPerSecond / 2));
    EXPECT_TRUE(rest == disc.track(2).substr(0, rest.size()))
        << "after " << intoTrack1 << " bytes of track 1 come " << rest.size()
        << " bytes that are not track 2 from its start";
}

// The listener's path: ALSA's pulse PCM into a PulseAudio of the test's own,
// its null sink's monitor recorded. Every frame of the disc carries its
// place, so what was heard maps back to the disc.
TEST_F(Cd, ThroughPulseAudioAPauseResumesWhereItWasHeardAndTheEndStartsOver)
{
    SoundServer server(SoundServer::Kind::PulseAudio);
    ASSERT_EQ(server.error(), "");
    auto recording = server.record();
    ASSERT_TRUE(recording);
    const auto heard = [&] { return heardFrames(recording->bytes()); };
    // The recording's frame that holds disc frame `frame`, once it does.
    const auto heardAt = [&](std::int64_t frame) -> std::optional<std::size_t> {
        const auto frames = heard();
        const auto at = std::find(frames.begin(), frames.end(), frame);
        if (at == frames.end())
            return std::nullopt;
        return static_cast<std::size_t>(at - frames.begin());
    };
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    constexpr std::int64_t Frames = 3 * 75 * 588;
    const DiscImage disc(discs, "indexed", {{.sectors = 3 * 75, .indexed = true}});
    EnvChanges environment = {{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
    for (const auto& [name, value] : server.clientEnvironment())
        environment.emplace_back(name, value);
    launchLoftbar({.settings = "[Position]\nLeft=50\ntop=1\n[CD]\nDevice=discs/indexed.cue\n"
                               "Audio=pulse\n",
                   .environment = environment});
    const auto bar = x().waitForWindow(barQuery);
    ASSERT_TRUE(bar && x().activate(*bar));
    ASSERT_TRUE(panelShows(">", "play CD [p]"));

    x().click(cdpan);
    ASSERT_TRUE(panelShows("=", "pause CD"));
    ASSERT_TRUE(waitUntil([&] { return heardAt(Frames / 3).has_value(); }));
    x().click(cdpan);
    ASSERT_TRUE(panelShows(">", "play CD"));
    // Half a second of silence heard since the last frame: the pause is
    // heard, and the next click is no double click.
    ASSERT_TRUE(waitUntil([&] {
        const auto frames = heard();
        const auto last =
            std::find_if(frames.rbegin(), frames.rend(), [](std::int64_t f) { return f >= 0; });
        return last - frames.rbegin() > 44100 / 2;
    }));
    x().click(cdpan);
    ASSERT_TRUE(panelShows("=", "pause CD"));
    ASSERT_TRUE(waitUntil([&] { return heardAt(Frames - 1).has_value(); }));

    // Once to the end: the frames in order, the pause a seam without loss;
    // a repeat no longer than the sink's block that the monitor heard
    // before the server counted it played.
    const std::vector<std::int64_t> all = heard();
    std::vector<std::int64_t> once;
    for (const std::int64_t f : all) {
        if (f >= 0)
            once.push_back(f);
    }
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.front(), 0);
    EXPECT_EQ(once.back(), Frames - 1);
    int seams = 0;
    for (std::size_t i = 1; i < once.size(); ++i) {
        if (once[i] == once[i - 1] + 1)
            continue;
        ++seams;
        EXPECT_LE(once[i], once[i - 1] + 1) << "frames lost after " << once[i - 1];
        EXPECT_GE(once[i], once[i - 1] - 1024) << "frames repeated after " << once[i - 1];
    }
    EXPECT_LE(seams, 1);
    EXPECT_EQ(std::count(all.begin(), all.end(), loftbar::testing_support::Noise), 0);

    // The panel keeps "=" at the end, as the disc's end changes nothing on
    // it; the click then finds the disc stopped at its end and plays it
    // again from track 1.
    EXPECT_TRUE(panelShows("=", "pause CD"));
    const std::size_t endedAt = all.size();
    x().click(cdpan);
    ASSERT_TRUE(waitUntil([&] {
        const auto frames = heard();
        return std::find(frames.begin() + static_cast<std::ptrdiff_t>(endedAt), frames.end(),
                         std::int64_t{0}) != frames.end();
    })) << "the disc did not start over at track 1";
}

TEST_F(Cd, WithoutADeviceThePanelSaysSoAndAClickShowsTheError)
{
    const ChildProcess* loftbar = showBar("Device=discs/none.cue\n");
    ASSERT_TRUE(panelShows("\u00D7", "insert audio CD"));
    screenshot("no-device", QRect(40, 0, 130, 30));
    x().click(cdpan);
    const auto box = x().waitForWindow({.title = std::string("Warning")});
    ASSERT_TRUE(box);
    screenshot("error-in-mci", x().windowInfo(*box)->geometry.adjusted(-2, -30, 2, 2));
    EXPECT_TRUE(accessibleTreeShows("|label|Error in MCI|"));
    // Why, on standard error too: the start's probe said nothing, the click does.
    const std::string errors = readFile(loftbar->stderrPath());
    EXPECT_NE(errors.find("loftbar: cannot open CD device "), std::string::npos) << errors;
    EXPECT_NE(errors.find("none.cue: No such file or directory"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("loftbar: cannot open CD device "),
              errors.rfind("loftbar: cannot open CD device "))
        << errors;
    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    ASSERT_TRUE(waitUntil([&] { return x().windows({.title = std::string("Warning")}).empty(); }));
    EXPECT_TRUE(panelShows("\u00D7", "insert audio CD"));
}

} // namespace
