// The CD as the desktop's media keys and sound applets see it, through
// playerctl, an MPRIS2 client of its own, on the session's private bus.

#include "cd_panel_test.h"
#include "disc_image.h"
#include "loftbar_e2e.h"
#include "support/e2e_test.h"
#include "support/sound_server.h"

#include <chrono>
#include <optional>

using namespace loftbar::e2e;
using namespace std::chrono_literals;
using loftbar::testing_support::DiscImage;
using loftbar::testing_support::SoundServer;

namespace {

const auto* const desktopEnvironment =
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment({1024, 768}));

class Mpris : public CdPanelTest
{
protected:
    ChildProcess& showBar(const std::string& cd, const EnvChanges& more = {})
    {
        EnvChanges environment{{"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"}};
        environment.insert(environment.end(), more.begin(), more.end());
        ChildProcess& bar = launchLoftbar(
            {.settings = "[Position]\nLeft=50\ntop=1\n[CD]\n" + cd, .environment = environment});
        const auto window = x().waitForWindow(barQuery);
        EXPECT_TRUE(window && x().activate(*window));
        return bar;
    }

    // What playerctl prints for the bar's player, without the line end.
    std::string playerctl(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{"playerctl", "--player=loftbar"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto& run = launch(argv);
        if (run.waitForExit(20s) != 0)
            return "(failed)";
        std::string out = readFile(run.stdoutPath());
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    bool playerctlSays(const std::vector<std::string>& arguments, const std::string& wanted)
    {
        std::string last;
        const bool said = waitUntil([&] { return (last = playerctl(arguments)) == wanted; });
        if (!said)
            ADD_FAILURE() << "playerctl " << arguments.front() << " said \"" << last << "\", not \""
                          << wanted << "\"";
        return said;
    }

    // A call sent as it is, whatever the player offers; its printed reply.
    std::string dbusSend(const std::vector<std::string>& arguments)
    {
        std::vector<std::string> argv{"dbus-send", "--session", "--print-reply",
                                      "--dest=org.mpris.MediaPlayer2.loftbar",
                                      "/org/mpris/MediaPlayer2"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto& run = launch(argv);
        if (run.waitForExit(20s) != 0)
            return "(failed) " + readFile(run.stderrPath());
        return readFile(run.stdoutPath());
    }
    std::string playerProperty(const std::string& name)
    {
        const std::string reply =
            dbusSend({"org.freedesktop.DBus.Properties.Get", "string:org.mpris.MediaPlayer2.Player",
                      "string:" + name});
        const auto at = reply.find("variant");
        return at == std::string::npos ? reply : reply.substr(at);
    }

    bool listed()
    {
        return waitUntil([&] {
            auto& run = launch({"playerctl", "--list-all"});
            return run.waitForExit(20s) == 0 &&
                   readFile(run.stdoutPath()).find("loftbar") != std::string::npos;
        });
    }

    // The panel and the player's status after one command.
    void expect(const std::string& caption, const std::string& hint, const std::string& status)
    {
        EXPECT_TRUE(panelShows(caption, hint));
        EXPECT_TRUE(playerctlSays({"status"}, status));
    }
};

// The same remote through ALSA's null output and through a PulseAudio of
// the test's own, where the end of the disc must be heard to be told.
enum class Output
{
    Null,
    PulseAudio,
};

class MprisThrough : public Mpris, public ::testing::WithParamInterface<Output>
{
};

TEST_P(MprisThrough, PlayerctlDrivesThePanelAsItsClickAndMenuDoAndReadsWhatPlays)
{
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    const DiscImage disc(discs, "named",
                         {{true, 30 * 75, "First Light", "Ann \u00C5berg"},
                          {true, 30 * 75, "Second", ""},
                          {true, 2 * 75, "", ""}},
                         DiscImage::Sheet::Cue, {}, {"Tones", "The Band"});
    std::optional<SoundServer> server;
    EnvChanges environment;
    std::string audio = "null";
    if (GetParam() == Output::PulseAudio) {
        server.emplace(SoundServer::Kind::PulseAudio);
        ASSERT_EQ(server->error(), "");
        for (const auto& [name, value] : server->clientEnvironment())
            environment.emplace_back(name, value);
        audio = "pulse";
    }
    showBar("Device=discs/named.cue\nAudio=" + audio + "\n", environment);
    ASSERT_TRUE(listed());
    expect(">", "play CD [p]", "Stopped");

    // Each command leaves the panel as the bar's own control would: the
    // click's texts, then the menu's.
    playerctl({"play-pause"}); // a click on the panel
    expect("=", "pause CD", "Playing");
    EXPECT_EQ(playerctl({"metadata", "title"}), "First Light");
    EXPECT_EQ(playerctl({"metadata", "artist"}), "Ann \u00C5berg");
    EXPECT_EQ(playerctl({"metadata", "album"}), "Tones");
    EXPECT_EQ(playerctl({"metadata", "xesam:trackNumber"}), "1");
    EXPECT_EQ(playerctl({"metadata", "mpris:length"}), "30000000");
    screenshot("playing", QRect(40, 0, 130, 30));

    playerctl({"play-pause"}); // the click again: our pause
    expect(">", "play CD", "Paused");

    playerctl({"next"}); // menu Next on a paused disc: it stays paused
    EXPECT_TRUE(playerctlSays({"metadata", "xesam:trackNumber"}, "2"));
    expect(">", "play CD", "Paused");
    EXPECT_EQ(playerctl({"metadata", "title"}), "Second");
    EXPECT_EQ(playerctl({"metadata", "artist"}), "The Band") << "the album's performer";

    playerctl({"previous"}); // one step back, from track 2's first second: to track 1
    EXPECT_TRUE(playerctlSays({"metadata", "xesam:trackNumber"}, "1"));
    expect(">", "play CD", "Paused");

    playerctl({"play"}); // menu Play
    expect("=", "pause CD [p]", "Playing");
    playerctl({"play"}); // already playing: nothing
    expect("=", "pause CD [p]", "Playing");

    playerctl({"stop"}); // menu Stop
    expect(">", "play CD [p]", "Stopped");
    playerctl({"pause"}); // not playing: nothing
    EXPECT_EQ(playerctl({"status"}), "Stopped");

    // At the end of the disc the player says so by itself; the panel keeps
    // what the last command set.
    auto& follow = launch({"playerctl", "--player=loftbar", "--follow", "status"});
    playerctl({"play"});
    playerctl({"next"});
    playerctl({"next"});
    EXPECT_TRUE(playerctlSays({"metadata", "xesam:trackNumber"}, "3"));
    EXPECT_TRUE(waitUntil([&] {
        const std::string seen = readFile(follow.stdoutPath());
        return seen.find("Playing\nStopped\n") != std::string::npos;
    })) << readFile(follow.stdoutPath());
    EXPECT_TRUE(panelShows("=", "pause CD [p]"));
}

INSTANTIATE_TEST_SUITE_P(Outputs, MprisThrough, ::testing::Values(Output::Null, Output::PulseAudio),
                         [](const ::testing::TestParamInfo<Output>& row) {
                             return row.param == Output::Null ? "Null" : "PulseAudio";
                         });

// As other players do, media keys without a device do nothing; the bar's
// own click still says why nothing plays.
TEST_F(Mpris, WithoutADeviceMediaKeysDoNothingAndAClickShowsErrorInMci)
{
    showBar("Device=discs/none.cue\n");
    ASSERT_TRUE(listed());
    ASSERT_TRUE(panelShows("\u00D7", "insert audio CD"));
    for (const char* can : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious"})
        EXPECT_NE(playerProperty(can).find("boolean false"), std::string::npos) << can;
    // Sent all the same, as a client that does not look would.
    EXPECT_EQ(dbusSend({"org.mpris.MediaPlayer2.Player.Play"}).find("(failed)"), std::string::npos);
    EXPECT_EQ(dbusSend({"org.mpris.MediaPlayer2.Player.PlayPause"}).find("(failed)"),
              std::string::npos);
    // Answered after the commands ran, on the bar's one thread.
    EXPECT_EQ(playerctl({"status"}), "Stopped");
    EXPECT_TRUE(x().windows({.title = std::string("Warning")}).empty());
    x().click({50 + 87, 1 + 8});
    const auto box = x().waitForWindow({.title = std::string("Warning")});
    ASSERT_TRUE(box);
    EXPECT_TRUE(accessibleTreeShows("|label|Error in MCI|"));
    screenshot("error-in-mci", x().windowInfo(*box)->geometry.adjusted(-2, -30, 2, 2));
    ASSERT_TRUE(x().activate(*box));
    x().pressKey("Return");
    ASSERT_TRUE(waitUntil([&] { return x().windows({.title = std::string("Warning")}).empty(); }));
    EXPECT_TRUE(panelShows("\u00D7", "insert audio CD"));
    EXPECT_EQ(playerctl({"status"}), "Stopped");
}

// Every call of a flood reaches the bar's one thread; the clock's read-out
// still changes every second: calls that change nothing do no work, a
// repeated command runs once, a huge argument is refused at once.
TEST_F(Mpris, AFloodOfCallsLeavesTheReadOutTicking)
{
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    const DiscImage disc(discs, "tones", {{true, 30 * 75}, {true, 30 * 75}});
    showBar("Device=discs/tones.cue\nAudio=null\n");
    ASSERT_TRUE(listed());

    // The status panel's read-out, grabbed as it changes.
    const QRect bpanel(50, 1, 80, 17);
    using Clock = std::chrono::steady_clock;
    std::vector<Clock::time_point> ticks;
    QImage last = x().grab(bpanel);
    const auto watch = [&] {
        const QImage now = x().grab(bpanel);
        if (now != last) {
            ticks.push_back(Clock::now());
            last = now;
        }
    };
    ASSERT_TRUE(waitUntil([&] {
        watch();
        return ticks.size() >= 2;
    }));

    // Sent without waiting for the answers; the Get at the end is answered
    // once all before it were. The last Play is the one that holds: once the
    // player says Playing, the flood's work is done.
    auto& flood =
        launch({"/usr/bin/python3", "-c",
                "import dbus, dbus.lowlevel\n"
                "bus = dbus.SessionBus()\n"
                "dest, path = 'org.mpris.MediaPlayer2.loftbar', '/org/mpris/MediaPlayer2'\n"
                "player = 'org.mpris.MediaPlayer2.Player'\n"
                "props = 'org.freedesktop.DBus.Properties'\n"
                "def send(member):\n"
                "    bus.send_message(dbus.lowlevel.MethodCallMessage(\n"
                "        dest, path, player, member))\n"
                "for i in range(5000):\n"
                "    send('Play')\n"
                "    send('Stop')\n"
                "huge = dbus.lowlevel.MethodCallMessage(dest, path, props, 'Set')\n"
                "huge.append(player, 'Volume',\n"
                "            dbus.String('x' * 20 * 1024 * 1024, variant_level=1))\n"
                "bus.send_message(huge)\n"
                "for i in range(10000):\n"
                "    send('Stop')\n"
                "send('Play')\n"
                "bus.get_object(dest, path).Get(player, 'PlaybackStatus',\n"
                "    dbus_interface=props, timeout=100)\n"
                "print('answered', flush=True)\n"});
    const Clock::time_point began = Clock::now();
    ASSERT_TRUE(waitUntil(
        [&] {
            watch();
            return readFile(flood.stdoutPath()).starts_with("answered");
        },
        90s))
        << readFile(flood.stderrPath());
    EXPECT_TRUE(waitUntil([&] {
        watch();
        auto& status = launch({"playerctl", "--player=loftbar", "status"});
        return status.waitForExit(20s) == 0 && readFile(status.stdoutPath()) == "Playing\n";
    }));
    const Clock::time_point answered = Clock::now();
    const std::size_t before = ticks.size();
    ASSERT_TRUE(waitUntil([&] {
        watch();
        return ticks.size() >= before + 1;
    }));

    // The longest gap between two ticks from before the flood to after it.
    Clock::duration longest{};
    for (std::size_t i = 1; i < ticks.size(); ++i) {
        if (ticks[i] > began)
            longest = std::max(longest, ticks[i] - ticks[i - 1]);
    }
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    };
    EXPECT_LT(longest, 1500ms) << "the flood took " << ms(answered - began) << " ms";
    RecordProperty("longest_tick_gap_ms", std::to_string(ms(longest)));
    RecordProperty("flood_ms", std::to_string(ms(answered - began)));
    // The huge volume changed nothing.
    EXPECT_EQ(playerctl({"volume"}), "1.000000");
    EXPECT_TRUE(panelShows("=", "pause CD [p]"));
}

// Without the bus, or with the name another program's, the CD works as
// before and nothing is said.
TEST_F(Mpris, WithoutTheBusOrTheNameTheBarSaysNothingAndPlays)
{
    const auto discs = programDir() / "discs";
    std::filesystem::create_directories(discs);
    const DiscImage disc(discs, "tones", {{true, 30 * 75}});
    const std::string cd = "Device=discs/tones.cue\nAudio=null\n";

    // The name held by something else first.
    auto& holder = launch({"/usr/bin/python3", "-c",
                           "import dbus, sys, time\n"
                           "bus = dbus.SessionBus()\n"
                           "bus.request_name('org.mpris.MediaPlayer2.loftbar')\n"
                           "print('held', flush=True)\n"
                           "time.sleep(120)\n"});
    ASSERT_TRUE(waitUntil([&] { return readFile(holder.stdoutPath()) == "held\n"; }));
    for (const bool withBus : {true, false}) {
        SCOPED_TRACE(withBus ? "name taken" : "no session bus");
        EnvChanges env;
        if (!withBus)
            env.emplace_back("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        ChildProcess& bar = launchLoftbar(
            {.settings = "[Position]\nLeft=50\ntop=1\n[CD]\n" + cd, .environment = env});
        const auto window = x().waitForWindow(barQuery);
        ASSERT_TRUE(window && x().activate(*window));
        // A click plays: the panel's sign changes, and the bar has gone on.
        const QRect cdpan(50 + 80, 1, 15, 17);
        const QImage before = x().grab(cdpan);
        x().click(cdpan.center());
        EXPECT_TRUE(waitUntil([&] { return x().grab(cdpan) != before; }));
        EXPECT_EQ(readFile(bar.stderrPath()), "");
        bar.stop();
    }
}

} // namespace
