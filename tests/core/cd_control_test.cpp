/*
 * Drives a CdControl with a fake CD device on one side and a recording panel on the other, and
 * checks what reaches each: the captions, hints and error boxes, and the exact order of device
 * calls. The table tests put the fake into a state, give one command or a short run of them, and
 * compare the outcome with the row. The fake's public fields are both input, such as mode,
 * position and open error, and the record that is checked. Device and view must outlive the
 * control, which still closes an open device while it is being destroyed.
 */
#include "core/cd_control.h"
#include "fake_cd_player.h"
#include "support/case_name.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace loftbar {
namespace {

using testing_support::CaseName;
using testing_support::FakeCdPlayer;
using Calls = std::vector<std::string>;

const std::string Times = "\xC3\x97";

// Keeps the last text together with a count of sets, because the text alone cannot tell a caption
// set again to the same value from one left alone.
class RecordingCdView : public CdPanelView
{
public:
    void setCdCaption(const std::string& text) override
    {
        caption = text;
        ++captionSets;
    }
    void setCdHint(const std::string& text) override
    {
        hint = text;
        ++hintSets;
    }
    void showDeviceError(const std::string& reason) override
    {
        ++errorBoxes;
        reasons.push_back(reason);
    }

    std::string caption = ">";
    std::string hint = "play CD [p]";
    int captionSets = 0;
    int hintSets = 0;
    int errorBoxes = 0;
    std::vector<std::string> reasons;
};

// Members are destroyed in reverse order of declaration, so the control must stay last: its
// destructor closes an open device and needs the fake to be there still.
struct Fixture
{
    FakeCdPlayer device;
    RecordingCdView view;
    std::unique_ptr<CdControl> control = std::make_unique<CdControl>(device, view);
};

enum class Event
{
    Probe,
    Toggle,
    Command,
    EjectMenu
};

struct StateRow
{
    std::string name;
    Event event;
    // Read for Event::Command alone; the 0 or 7 in the other rows has no effect.
    int code;
    std::function<void(FakeCdPlayer&)> setUp;
    std::string caption;
    std::string hint;
    bool opened;
    int errorBoxes;
    Calls calls;
};

void noDevice(FakeCdPlayer& d)
{
    d.openError = "no such device";
}
void playing(FakeCdPlayer& d)
{
    d.current = CdMode::Playing;
}
void asIs(FakeCdPlayer&) {}
auto inMode(CdMode mode)
{
    return [mode](FakeCdPlayer& d) { d.current = mode; };
}

// Rows that are not the probe start from a probe that found no device, so
// "unchanged" shows as its "×" and "insert audio CD".
class CdStateTable : public testing::TestWithParam<StateRow>
{
};

TEST_P(CdStateTable, PanelDeviceAndBox)
{
    const StateRow& row = GetParam();
    Fixture f;
    if (row.event != Event::Probe) {
        f.device.openError = "not yet";
        f.control->CdProbe();
        // Undoes the failed probe: the device opens again from here, and the row's calls hold the
        // event's own and no extra "open" in front. The count of error boxes needs no reset,
        // because a failed probe shows none, as the ProbeNoDevice row checks.
        f.device.openError.clear();
        f.device.calls.clear();
    }
    row.setUp(f.device);
    switch (row.event) {
    case Event::Probe:
        f.control->CdProbe();
        break;
    case Event::Toggle:
        f.control->cdpanClick();
        break;
    case Event::Command:
        f.control->CdCommand(static_cast<std::uint8_t>(row.code));
        break;
    case Event::EjectMenu:
        f.control->Eject1Click();
        break;
    }
    EXPECT_EQ(f.view.caption, row.caption);
    EXPECT_EQ(f.view.hint, row.hint);
    EXPECT_EQ(f.control->CdOpened(), row.opened);
    EXPECT_EQ(f.view.errorBoxes, row.errorBoxes);
    EXPECT_EQ(f.device.calls, row.calls);
    EXPECT_EQ(f.device.isOpen, row.opened);
}

// A probe closes the device again once it has looked. Toggle, play and track moves leave it open;
// stop and eject close it. Toggle acts on a stopped or playing disc, and in the four other modes
// listed it opens the device and sends nothing more. A refused open costs one error box, except in
// a probe. Previous from frame 0 seeks twice, and both seeks land on 0 because track 1 has none
// before it. The hint after the eject menu ends in a blank, unlike the one after command 7, and is
// set even when the open fails.
INSTANTIATE_TEST_SUITE_P(
    Rows, CdStateTable,
    testing::Values(
        StateRow{"ProbeNoDevice",
                 Event::Probe,
                 0,
                 noDevice,
                 Times,
                 "insert audio CD",
                 false,
                 0,
                 {"open"}},
        StateRow{"ProbePlaying",
                 Event::Probe,
                 0,
                 playing,
                 "=",
                 "pause CD [p]",
                 false,
                 0,
                 {"open", "close"}},
        StateRow{
            "ProbeStopped", Event::Probe, 0, asIs, ">", "play CD [p]", false, 0, {"open", "close"}},
        StateRow{"ProbeTrayOpen",
                 Event::Probe,
                 0,
                 inMode(CdMode::Open),
                 ">",
                 "play CD [p]",
                 false,
                 0,
                 {"open", "close"}},
        StateRow{"ProbeAnyFailure",
                 Event::Probe,
                 0,
                 [](FakeCdPlayer& d) { d.modeThrows = true; },
                 Times,
                 "insert audio CD",
                 false,
                 0,
                 {"open", "close"}},
        StateRow{
            "ToggleStopped", Event::Toggle, 0, asIs, "=", "pause CD", true, 0, {"open", "play"}},
        StateRow{
            "TogglePlaying", Event::Toggle, 0, playing, ">", "play CD", true, 0, {"open", "pause"}},
        StateRow{"ToggleNotReady",
                 Event::Toggle,
                 0,
                 inMode(CdMode::NotReady),
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open"}},
        StateRow{"TogglePausedElsewhere",
                 Event::Toggle,
                 0,
                 inMode(CdMode::Paused),
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open"}},
        StateRow{"ToggleSeeking",
                 Event::Toggle,
                 0,
                 inMode(CdMode::Seeking),
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open"}},
        StateRow{"ToggleDoorOpen",
                 Event::Toggle,
                 0,
                 inMode(CdMode::Open),
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open"}},
        StateRow{"ToggleNoDevice",
                 Event::Toggle,
                 0,
                 noDevice,
                 Times,
                 "insert audio CD",
                 false,
                 1,
                 {"open"}},
        StateRow{"ToggleOutputCannotOpen",
                 Event::Toggle,
                 0,
                 [](FakeCdPlayer& d) { d.playError = "no sound output"; },
                 Times,
                 "insert audio CD",
                 true,
                 1,
                 {"open", "play"}},
        StateRow{"Play", Event::Command, 1, asIs, "=", "pause CD [p]", true, 0, {"open", "play"}},
        StateRow{"PlayEmptyDrive",
                 Event::Command,
                 1,
                 [](FakeCdPlayer& d) {
                     // An empty table of contents leaves no audio track to rewind to, and the row
                     // expects a seek to 0. The play itself does not fail, so the panel shows "="
                     // although the drive reports NotReady.
                     d.starts.clear();
                     d.current = CdMode::NotReady;
                 },
                 "=",
                 "pause CD [p]",
                 true,
                 0,
                 {"open", "seek 0", "play"}},
        StateRow{"PlayAtTheEndRewinds",
                 Event::Command,
                 1,
                 [](FakeCdPlayer& d) { d.at = d.leadout; },
                 "=",
                 "pause CD [p]",
                 true,
                 0,
                 {"open", "seek 0", "play"}},
        StateRow{"PlayNoDevice",
                 Event::Command,
                 1,
                 noDevice,
                 Times,
                 "insert audio CD",
                 false,
                 1,
                 {"open"}},
        StateRow{"Stop",
                 Event::Command,
                 2,
                 playing,
                 ">",
                 "play CD [p]",
                 false,
                 0,
                 {"open", "stop", "close"}},
        StateRow{"StopNoDevice",
                 Event::Command,
                 2,
                 noDevice,
                 Times,
                 "insert audio CD",
                 false,
                 1,
                 {"open"}},
        StateRow{"Next",
                 Event::Command,
                 3,
                 asIs,
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open", "seek 13500"}},
        StateRow{"NextNoTableOfContents",
                 Event::Command,
                 3,
                 [](FakeCdPlayer& d) { d.starts.clear(); },
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open"}},
        StateRow{"Previous",
                 Event::Command,
                 4,
                 asIs,
                 Times,
                 "insert audio CD",
                 true,
                 0,
                 {"open", "seek 0", "seek 0"}},
        StateRow{"EjectKey",
                 Event::Command,
                 7,
                 playing,
                 ":",
                 "insert audio CD",
                 false,
                 0,
                 {"open", "eject", "close"}},
        StateRow{"EjectCannotEject",
                 Event::Command,
                 7,
                 [](FakeCdPlayer& d) { d.ejectable = false; },
                 ":",
                 "insert audio CD",
                 false,
                 0,
                 {"open", "close"}},
        StateRow{"EjectMenu",
                 Event::EjectMenu,
                 7,
                 asIs,
                 ":",
                 "insert audio CD ",
                 false,
                 0,
                 {"open", "eject", "close"}},
        StateRow{"EjectMenuNoDevice",
                 Event::EjectMenu,
                 7,
                 noDevice,
                 Times,
                 "insert audio CD ",
                 false,
                 1,
                 {"open"}},
        StateRow{"Code0", Event::Command, 0, playing, Times, "insert audio CD", true, 0, {"open"}},
        StateRow{"Code5", Event::Command, 5, playing, Times, "insert audio CD", true, 0, {"open"}},
        StateRow{"Code6", Event::Command, 6, playing, Times, "insert audio CD", true, 0, {"open"}},
        StateRow{"Code8", Event::Command, 8, playing, Times, "insert audio CD", true, 0, {"open"}},
        StateRow{
            "Code255", Event::Command, 255, playing, Times, "insert audio CD", true, 0, {"open"}}),
    CaseName{});

struct TrackRow
{
    std::string name;
    CdFrame from;
    CdMode mode;
    int code;
    Calls moves; // what the command sent after the open
    // A track move keeps the disc standing or running as it was: the rows expect here the mode
    // they started with.
    CdMode modeAfter;
    // Data tracks of the disc; a data track last ends the audio at its start.
    std::vector<int> data = {};
};

class TrackArithmetic : public testing::TestWithParam<TrackRow>
{
};

// Five tracks of three minutes: starts 0, 13500, 27000, 40500, 54000.
TEST_P(TrackArithmetic, LandsOnTrackStarts)
{
    const TrackRow& row = GetParam();
    Fixture f;
    f.device.at = row.from;
    f.device.current = row.mode;
    f.device.dataTracks = row.data;
    // back() must not be called on an empty list, hence the first test, and it looks at the last
    // entry alone, so a row that makes track 5 data has to list 5 last. starts counts from 0, so
    // starts[4] is track 5 at 54000, and with the lead-out moved there no audio is left beyond
    // that frame.
    if (!row.data.empty() && row.data.back() == 5)
        f.device.leadout = f.device.starts[4];
    f.control->CdCommand(static_cast<std::uint8_t>(row.code));
    Calls expected{"open"};
    expected.insert(expected.end(), row.moves.begin(), row.moves.end());
    EXPECT_EQ(f.device.calls, expected);
    EXPECT_EQ(f.device.current, row.modeAfter);
    EXPECT_EQ(f.view.errorBoxes, 0);
}

// A three-minute track of 13500 frames gives 13500 / 180 = 75 frames to the second, so 30 * Second
// is 2250 frames.
constexpr CdFrame Second = CdFramesPerSecond;

// A stopped disc is moved by seek, a playing one by play from the target frame. Previous makes two
// steps, each going to the start of the current track, or to the track before when less than a
// second has passed. From 54000 + 30 * Second that is 54000, then 40500; from 54040 it is 40500,
// then 27000. The border is one full second: 54074 still counts as the first second, 54075 does
// not. Data tracks are passed over, so with track 3 as data, previous from 40510 goes to 13500 and
// then 0.
INSTANTIATE_TEST_SUITE_P(
    Rows, TrackArithmetic,
    testing::Values(
        TrackRow{"NextStoppedMovesWithoutPlaying",
                 13'500 + 90 * Second,
                 CdMode::Stopped,
                 3,
                 {"seek 27000"},
                 CdMode::Stopped},
        TrackRow{
            "NextPlayingPlaysFromTheStart", 0, CdMode::Playing, 3, {"play 13500"}, CdMode::Playing},
        TrackRow{"NextOnTheLastTrackGoesToItsStart",
                 54'000 + 100 * Second,
                 CdMode::Playing,
                 3,
                 {"play 54000"},
                 CdMode::Playing},
        TrackRow{"PreviousMidTrackFiveGoesToFour",
                 54'000 + 30 * Second,
                 CdMode::Stopped,
                 4,
                 {"seek 54000", "seek 40500"},
                 CdMode::Stopped},
        TrackRow{"PreviousFirstSecondOfFiveGoesToThree",
                 54'000 + 40,
                 CdMode::Stopped,
                 4,
                 {"seek 40500", "seek 27000"},
                 CdMode::Stopped},
        TrackRow{"PreviousIgnoresFrames",
                 54'000 + Second - 1,
                 CdMode::Stopped,
                 4,
                 {"seek 40500", "seek 27000"},
                 CdMode::Stopped},
        TrackRow{"PreviousAtOneSecondIsOneBack",
                 54'000 + Second,
                 CdMode::Stopped,
                 4,
                 {"seek 54000", "seek 40500"},
                 CdMode::Stopped},
        TrackRow{"PreviousPlayingPlaysFromTrackFour",
                 54'000 + 30 * Second,
                 CdMode::Playing,
                 4,
                 {"play 54000", "play 40500"},
                 CdMode::Playing},
        TrackRow{"PreviousWithinTrackOneStaysThere",
                 20 * Second,
                 CdMode::Stopped,
                 4,
                 {"seek 0", "seek 0"},
                 CdMode::Stopped},
        TrackRow{"PreviousNeverBeforeTrackOne",
                 13'500 + 10,
                 CdMode::Stopped,
                 4,
                 {"seek 0", "seek 0"},
                 CdMode::Stopped},
        TrackRow{"NextOnTheLastAudioTrackBeforeDataGoesToItsStart",
                 40'500 + 100 * Second,
                 CdMode::Playing,
                 3,
                 {"play 40500"},
                 CdMode::Playing,
                 {5}},
        TrackRow{"NextAtTheEndBeforeDataGoesToTheLastAudioTrack",
                 54'000,
                 CdMode::Stopped,
                 3,
                 {"seek 40500"},
                 CdMode::Stopped,
                 {5}},
        TrackRow{"NextSkipsADataTrack",
                 13'500 + 10 * Second,
                 CdMode::Playing,
                 3,
                 {"play 40500"},
                 CdMode::Playing,
                 {3}},
        TrackRow{"PreviousSkipsADataTrack",
                 40'500 + 10,
                 CdMode::Stopped,
                 4,
                 {"seek 13500", "seek 0"},
                 CdMode::Stopped,
                 {3}},
        TrackRow{"PreviousStopsAtTheFirstAudioTrack",
                 27'000 + 10,
                 CdMode::Stopped,
                 4,
                 {"seek 13500", "seek 13500"},
                 CdMode::Stopped,
                 {1}},
        TrackRow{"NextFromADataTrackFirstGoesPastTrackTwo",
                 0,
                 CdMode::Stopped,
                 3,
                 {"seek 27000"},
                 CdMode::Stopped,
                 {1}},
        TrackRow{
            "NoAudioTrackNoMove", 0, CdMode::Stopped, 3, {}, CdMode::Stopped, {1, 2, 3, 4, 5}}),
    CaseName{});

// The box says "Error in MCI"; why it failed goes with it.
TEST(CdControl, TheErrorBoxIsGivenTheReason)
{
    Fixture f;
    f.device.openError = "album.cue: track 3: FILE \"03.ogg\": format not supported";
    f.control->cdpanClick();
    EXPECT_EQ(f.view.reasons, std::vector<std::string>{f.device.openError});
}

TEST(CdControl, ToggleTwiceOpensOnceAndPlaysOnFromThePause)
{
    Fixture f;
    f.control->cdpanClick();
    f.device.at = 5000; // played on a while
    f.control->cdpanClick();
    EXPECT_EQ(f.view.caption, ">");
    EXPECT_EQ(f.view.hint, "play CD");
    f.control->cdpanClick();
    EXPECT_EQ(f.view.caption, "=");
    EXPECT_EQ(f.device.calls, (Calls{"open", "play", "pause", "play"}));
    EXPECT_EQ(f.device.at, 5000);
}

// The rewind looks for the first audio track, not frame 0: with track 1 as data it goes to 13500,
// where track 2 starts, while the PlayAtTheEndRewinds row without data tracks goes to 0.
TEST(CdControl, PlayAtTheEndRewindsToTheFirstAudioTrack)
{
    Fixture f;
    f.device.dataTracks = {1};
    f.device.at = f.device.leadout;
    f.control->CdCommand(CdCommandCode::Play);
    EXPECT_EQ(f.device.calls, (Calls{"open", "seek 13500", "play"}));
}

// The media controls are told of every jump, and of nothing else.
TEST(CdControl, CountsJumpsNotTheRunOfTime)
{
    Fixture f;
    const auto jumps = [&] { return f.control->nowPlaying().jumps; };
    // Returns how far the jump count rose during one command. The steps below share one fixture
    // and each starts where the last one ended, so they cannot be reordered or dropped on their
    // own.
    const auto step = [&](const std::function<void()>& command) {
        const std::uint32_t before = jumps();
        command();
        return jumps() - before;
    };
    EXPECT_EQ(step([&] { f.control->play1Click(); }), 1u) << "a play from the closed device";
    f.device.at = 2000;
    EXPECT_EQ(step([&] { f.control->cdpanClick(); }), 0u) << "pause";
    EXPECT_EQ(step([&] { f.control->cdpanClick(); }), 0u) << "play on from the pause";
    EXPECT_EQ(step([&] { f.control->play1Click(); }), 0u) << "play while playing";
    EXPECT_EQ(step([&] { f.control->Next1Click(); }), 1u);
    EXPECT_EQ(step([&] { f.control->previous(); }), 1u);
    EXPECT_EQ(step([&] { f.control->Prev1Click(); }), 1u);
    EXPECT_EQ(step([&] { f.control->Stop1Click(); }), 0u);
    EXPECT_EQ(step([&] { f.control->play1Click(); }), 1u) << "stop, then play";
    f.device.at = f.device.leadout;
    f.device.current = CdMode::Stopped;
    EXPECT_EQ(step([&] { f.control->cdpanClick(); }), 1u) << "the rewind at the end";
    // The device is still open, so the stop below goes through in spite of the error and closes
    // it. Next1Click then has to open it again, which fails, and a command that did not move the
    // disc adds no jump.
    f.device.openError = "gone";
    f.control->Stop1Click();
    EXPECT_EQ(step([&] { f.control->Next1Click(); }), 0u) << "a failed open";
    EXPECT_FALSE(f.control->nowPlaying().available);
}

// The gain goes to the device at once, before any open, and stays through play, stop and close.
// Values outside 0 to 1 are brought to the nearer end: 7 reads back as 1.0, and -1 arrives as 0.0.
TEST(CdControl, VolumeIsTheDevicesGainKeptAcrossStopAndClamped)
{
    Fixture f;
    int heard = 0;
    f.control->setChangedListener([&] { ++heard; });
    f.control->setVolume(0.25);
    EXPECT_EQ(f.device.gain, 0.25);
    f.control->play1Click();
    f.control->Stop1Click();
    EXPECT_EQ(f.device.gain, 0.25);
    f.control->setVolume(7);
    EXPECT_EQ(f.control->volume(), 1.0);
    f.control->setVolume(-1);
    EXPECT_EQ(f.device.gain, 0.0);
    // The stored volume is already 0 after the clamped -1, so setting 0 is no change and must not
    // wake the listener.
    const int before = heard;
    f.control->setVolume(0);
    EXPECT_EQ(heard, before) << "the same volume again changes nothing";
}

TEST(CdControl, StopClosesSoTheNextCommandOpensAgain)
{
    Fixture f;
    f.control->CdCommand(1);
    f.control->CdCommand(2);
    EXPECT_FALSE(f.control->CdOpened());
    f.control->CdCommand(3);
    EXPECT_TRUE(f.control->CdOpened());
    EXPECT_EQ(f.device.calls, (Calls{"open", "play", "stop", "close", "open", "seek 13500"}));
}

// By the control's own record of what it set, never read back from the panel.
TEST(CdControl, CaptionIsSetOnlyWhenItChanges)
{
    Fixture f;
    f.control->CdCommand(1);
    f.control->CdCommand(1);
    EXPECT_EQ(f.view.captionSets, 1);
    f.view.caption = "stale";
    f.control->CdCommand(2);
    f.control->CdCommand(2);
    EXPECT_EQ(f.view.caption, ">");
    // Four commands make two changes: "=" at the first play and ">" at the first stop. The second
    // stop finds the device closed and has to open it again, yet the caption is the same and is
    // not set.
    EXPECT_EQ(f.view.captionSets, 2);
}

// An open that succeeded is kept even when the play after it fails, so the second command adds a
// "play" without a new "open". The failure does not block later tries: the second one is made and
// shows its own box.
TEST(CdControl, OutputFailureReportsEachTimeAndKeepsTheDeviceOpen)
{
    Fixture f;
    f.device.playError = "no sound output";
    f.control->CdCommand(1);
    f.control->CdCommand(1);
    EXPECT_EQ(f.view.errorBoxes, 2);
    EXPECT_EQ(f.view.caption, ">");
    EXPECT_TRUE(f.control->CdOpened());
    EXPECT_EQ(f.device.calls, (Calls{"open", "play", "play"}));
}

// An exception from reading the mode is not turned into an error box; it passes through cdpanClick
// to the caller. A probe treats the same fault differently: the ProbeAnyFailure row expects "×"
// and no exception.
TEST(CdControl, OtherFailuresGoToTheApplicationsErrorReport)
{
    Fixture f;
    f.device.modeThrows = true;
    EXPECT_THROW(f.control->cdpanClick(), std::runtime_error);
}

TEST(CdControl, AtTheEndAnOpenDeviceIsClosedAndNothingStopped)
{
    Fixture f;
    f.control->CdCommand(1);
    // Runs the control's destructor while the fake lives on to be checked. The disc must keep
    // playing, so a stop added to that destructor would break the last two expectations.
    f.control.reset();
    EXPECT_EQ(f.device.calls, (Calls{"open", "play", "close"}));
    EXPECT_EQ(f.device.current, CdMode::Playing);
}

struct NowPlayingRow
{
    std::string name;
    std::function<void(Fixture&)> steps;
    CdPlayback playback;
    // Counted from 1. 0 means that there is no track to name, as with a closed device, an open
    // tray, an empty drive or a position at the lead-out.
    int track;
    CdFrame intoTrack;
};

class CdNowPlayingTable : public testing::TestWithParam<NowPlayingRow>
{
};

// What the media controls show follows the device, never the panel.
TEST_P(CdNowPlayingTable, FollowsTheDevice)
{
    const NowPlayingRow& row = GetParam();
    Fixture f;
    f.control->CdProbe();
    row.steps(f);
    const CdNowPlaying now = f.control->nowPlaying();
    EXPECT_EQ(now.playback, row.playback);
    EXPECT_EQ(now.track, row.track);
    EXPECT_EQ(now.intoTrack, row.intoTrack);
    EXPECT_EQ(now.trackLength, row.track == 0 ? 0 : 13'500);
}

// A closed device is not taken into account: ClosedWhileAnotherProgramPlays expects Stopped
// although the fake's mode is Playing. Once the control has it open, changes made to the fake show
// in the report.
const NowPlayingRow nowPlayingRows[] = {
    {"ClosedAfterTheProbe", [](Fixture&) {}, CdPlayback::Stopped, 0, 0},
    {"ClosedWhileAnotherProgramPlays", [](Fixture& f) { f.device.current = CdMode::Playing; },
     CdPlayback::Stopped, 0, 0},
    {"Playing", [](Fixture& f) { f.control->cdpanClick(); }, CdPlayback::Playing, 1, 0},
    {"PlayingIntoTrack2",
     [](Fixture& f) {
         f.control->cdpanClick();
         // Track 2 starts at 13500, so the report must say track 2 with 14000 - 13500 = 500 frames
         // into it.
         f.device.at = 14'000;
     },
     CdPlayback::Playing, 2, 500},
    {"OurPause",
     [](Fixture& f) {
         f.control->cdpanClick();
         f.device.at = 100;
         f.control->cdpanClick();
     },
     CdPlayback::Paused, 1, 100},
    // Paused only after a pause: a stopped disc moved to a track stands there.
    {"NextOnAStoppedDisc", [](Fixture& f) { f.control->Next1Click(); }, CdPlayback::Stopped, 2, 0},
    {"OurPauseThenNext",
     [](Fixture& f) {
         f.control->cdpanClick();
         f.control->cdpanClick();
         f.control->Next1Click();
     },
     CdPlayback::Paused, 2, 0},
    {"PlayAfterOurPause",
     [](Fixture& f) {
         f.control->cdpanClick();
         f.control->cdpanClick();
         f.control->cdpanClick();
     },
     CdPlayback::Playing, 1, 0},
    {"StopAfterOurPause",
     [](Fixture& f) {
         f.control->cdpanClick();
         f.control->cdpanClick();
         // The stop ends the pause and closes the device, so the Next after it opens afresh and
         // reports Stopped at track 2, not Paused as in OurPauseThenNext.
         f.control->Stop1Click();
         f.control->Next1Click();
     },
     CdPlayback::Stopped, 2, 0},
    {"AnotherProgramsPause",
     [](Fixture& f) {
         f.control->Next1Click();
         f.device.current = CdMode::Paused;
     },
     CdPlayback::Paused, 2, 0},
    {"AtTheEndOfTheDisc",
     [](Fixture& f) {
         f.control->play1Click();
         f.device.at = f.device.leadout;
         f.device.current = CdMode::Stopped;
     },
     CdPlayback::Stopped, 0, 0},
    {"TrayOpen",
     [](Fixture& f) {
         f.control->Next1Click();
         f.device.current = CdMode::Open;
     },
     CdPlayback::Stopped, 0, 0},
    {"NoDisc",
     [](Fixture& f) {
         f.device.starts.clear();
         f.control->Next1Click();
     },
     CdPlayback::Stopped, 0, 0},
    {"Stopped",
     [](Fixture& f) {
         f.control->play1Click();
         f.control->Stop1Click();
     },
     CdPlayback::Stopped, 0, 0},
    {"Ejected",
     [](Fixture& f) {
         f.control->play1Click();
         f.control->Eject1Click();
     },
     CdPlayback::Stopped, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(CdControl, CdNowPlayingTable, testing::ValuesIn(nowPlayingRows),
                         CaseName());

TEST(CdControl, NowPlayingNamesTheTrackAndFallsBackToTheAlbumsPerformer)
{
    Fixture f;
    f.device.discText = {{"Album", "Band"}, {{"One", "Singer"}, {"Two", ""}}};
    f.control->play1Click();
    CdNowPlaying now = f.control->nowPlaying();
    EXPECT_EQ(now.text, (CdText{"One", "Singer"}));
    EXPECT_EQ(now.album, (CdText{"Album", "Band"}));
    f.device.at = f.device.starts[1];
    EXPECT_EQ(f.control->nowPlaying().text, (CdText{"Two", "Band"}));
    // A track the disc says nothing of.
    f.device.at = f.device.starts[4];
    // Track 5 lies beyond the two entries. Its title stays empty and does not borrow the album's,
    // while the performer falls back to "Band".
    EXPECT_EQ(f.control->nowPlaying().text, (CdText{"", "Band"}));
}

struct RemoteRow
{
    std::string name;
    std::function<void(Fixture&)> before;
    void (CdRemote::*command)();
    // Empty: left as `before` left them, never set again.
    std::string caption;
    std::string hint;
    Calls calls; // after those of `before`
    int errorBoxes;
};

class CdRemoteTable : public testing::TestWithParam<RemoteRow>
{
};

// Each command is the bar's own control, panel and error box included;
// while the device did not open at the last try, a command does nothing.
TEST_P(CdRemoteTable, DoesWhatTheBarsControlDoes)
{
    const RemoteRow& row = GetParam();
    Fixture f;
    row.before(f);
    // A copy taken after `before` and ahead of the command. An empty text in the row is then
    // checked twice against it, by value and by number of sets, which also catches a caption set
    // again to the same words.
    const RecordingCdView was = f.view;
    f.device.calls.clear();
    (static_cast<CdRemote&>(*f.control).*row.command)();
    if (row.caption.empty()) {
        EXPECT_EQ(f.view.caption, was.caption);
        EXPECT_EQ(f.view.captionSets, was.captionSets);
    } else {
        EXPECT_EQ(f.view.caption, row.caption);
    }
    if (row.hint.empty()) {
        EXPECT_EQ(f.view.hint, was.hint);
        EXPECT_EQ(f.view.hintSets, was.hintSets);
    } else {
        EXPECT_EQ(f.view.hint, row.hint);
    }
    EXPECT_EQ(f.device.calls, row.calls);
    EXPECT_EQ(f.view.errorBoxes - was.errorBoxes, row.errorBoxes);
}

void nothingYet(Fixture&) {}
void playingNow(Fixture& f)
{
    f.control->play1Click();
}
void noDeviceAtTheProbe(Fixture& f)
{
    f.device.openError = "no such device";
    f.control->CdProbe();
    // From here an open would succeed. Rows that start like this and expect no calls therefore
    // show that the control remembers the failed probe and does not try, not that it tried and
    // failed.
    f.device.openError.clear();
}

// Toggles show the short hints "play CD" and "pause CD", while the menu's play and stop show the
// ones with [p]. Play and pause look at the state first: play does nothing while playing, and
// pause nothing unless playing. PlayWithoutADeviceShowsTheError has no failed open behind it, so
// the command tries and shows the box; the rows after a failed probe send nothing at all.
const RemoteRow remoteRows[] = {
    {"PlayPauseIsAClick", nothingYet, &CdRemote::playPause, "=", "pause CD", {"open", "play"}, 0},
    {"PlayPauseWhilePlaying", playingNow, &CdRemote::playPause, ">", "play CD", {"pause"}, 0},
    {"PlayIsTheMenusPlay", nothingYet, &CdRemote::play, "=", "pause CD [p]", {"open", "play"}, 0},
    {"PlayWhilePlayingDoesNothing", playingNow, &CdRemote::play, "", "", {}, 0},
    {"PauseWhilePlayingIsTheToggle", playingNow, &CdRemote::pause, ">", "play CD", {"pause"}, 0},
    {"PauseOtherwiseDoesNothing", nothingYet, &CdRemote::pause, "", "", {}, 0},
    {"StopIsTheMenusStop", playingNow, &CdRemote::stop, ">", "play CD [p]", {"stop", "close"}, 0},
    {"StopOnAClosedStoppedDeviceDoesNothing",
     [](Fixture& f) {
         f.control->play1Click();
         f.control->Stop1Click();
     },
     &CdRemote::stop,
     "",
     "",
     {},
     0},
    {"StopWhenTheProbeSawAnotherProgramPlay",
     [](Fixture& f) {
         // The probe closes the device but its finding is kept: since it saw a disc playing, stop
         // opens the device to silence it. After the control's own stop, in the row above, there
         // is nothing left to stop and no call is made.
         f.device.current = CdMode::Playing;
         f.control->CdProbe();
     },
     &CdRemote::stop,
     ">",
     "play CD [p]",
     {"open", "stop", "close"},
     0},
    {"NextIsTheMenusNext", playingNow, &CdRemote::next, "", "", {"play 13500"}, 0},
    {"PreviousStepsBackOnce",
     [](Fixture& f) {
         f.control->play1Click();
         f.device.at = 30'000;
     },
     &CdRemote::previous,
     "",
     "",
     {"play 27000"},
     0},
    {"PreviousInTheFirstSecondGoesOneBack",
     [](Fixture& f) {
         f.control->play1Click();
         // Ten frames into track 3, less than the 75 of a second, so the one step goes to the
         // start of track 2.
         f.device.at = 27'010;
     },
     &CdRemote::previous,
     "",
     "",
     {"play 13500"},
     0},
    {"PlayWithoutADeviceShowsTheError",
     [](Fixture& f) { f.device.openError = "no such device"; },
     &CdRemote::play,
     "",
     "",
     {"open"},
     1},
    {"PlayAfterTheProbeFoundNoDeviceDoesNothing",
     noDeviceAtTheProbe,
     &CdRemote::play,
     "",
     "",
     {},
     0},
    {"PlayPauseAfterTheProbeFoundNoDevice",
     noDeviceAtTheProbe,
     &CdRemote::playPause,
     "",
     "",
     {},
     0},
    {"NextAfterTheProbeFoundNoDevice", noDeviceAtTheProbe, &CdRemote::next, "", "", {}, 0},
    {"PreviousAfterTheProbeFoundNoDevice", noDeviceAtTheProbe, &CdRemote::previous, "", "", {}, 0},
    {"StopAfterTheProbeFoundNoDevice", noDeviceAtTheProbe, &CdRemote::stop, "", "", {}, 0},
};

INSTANTIATE_TEST_SUITE_P(CdControl, CdRemoteTable, testing::ValuesIn(remoteRows), CaseName());

// Noting the caption at the moment of the call shows that the listener is told after the panel was
// updated: ">" for the probe, "=" for the play, ":" for the eject. The last two commands fail to
// open and leave ":" in place, but they are still announced, once each.
TEST(CdControl, TheListenerHearsOfEveryActionOnceAfterIt)
{
    Fixture f;
    std::vector<std::string> heard;
    f.control->setChangedListener([&] { heard.push_back(f.view.caption); });
    f.control->CdProbe();
    f.control->cdpanClick();
    f.control->Eject1Click();
    f.device.openError = "no such device";
    f.control->CdCommand(1);
    f.control->Next1Click();
    EXPECT_EQ(heard, (std::vector<std::string>{">", "=", ":", ":", ":"}));
    EXPECT_EQ(f.view.errorBoxes, 2);
}

// While the error box waits for the user, the bar's controls are out of
// reach: a media key then must not start a second command inside the first.
class ReenteringView : public RecordingCdView
{
public:
    void showDeviceError(const std::string& reason) override
    {
        RecordingCdView::showDeviceError(reason);
        if (remote)
            remote->playPause();
    }
    // Not owned, and null until the test sets it, because the control that serves as the remote
    // needs this view to be built first. Null also turns the nested call off.
    CdRemote* remote = nullptr;
};

// Built by hand because Fixture holds a plain RecordingCdView. The order of declaration still
// matters: the control comes last and goes first. One box and one "open" show that the playPause
// sent from inside the box did nothing.
TEST(CdControl, ACommandWhileTheErrorBoxShowsIsDropped)
{
    FakeCdPlayer device;
    device.openError = "no such device";
    ReenteringView view;
    CdControl control(device, view);
    view.remote = &control;
    control.play();
    EXPECT_EQ(view.errorBoxes, 1);
    EXPECT_EQ(device.calls, (Calls{"open"}));
    // Once it has gone, the bar's own click acts again.
    view.remote = nullptr;
    // The bar's click tries the device again after a failed open, where a remote command would do
    // nothing, and so brings the second box.
    control.cdpanClick();
    EXPECT_EQ(view.errorBoxes, 2);
}

// An empty path stays empty and an absolute one is kept. A relative one is joined to the folder
// that holds the settings file, with ".." taken out: "../b.toc" from /home/u/.config/loftbar
// becomes /home/u/.config/b.toc.
TEST(CdDevice, RelativeToTheSettingsFolder)
{
    const std::filesystem::path settings = "/home/u/.config/loftbar/loftbar.ini";
    EXPECT_EQ(cdDevicePath("", settings), "");
    EXPECT_EQ(cdDevicePath("/dev/sr0", settings), "/dev/sr0");
    EXPECT_EQ(cdDevicePath("discs/a.cue", settings), "/home/u/.config/loftbar/discs/a.cue");
    EXPECT_EQ(cdDevicePath("../b.toc", settings), "/home/u/.config/b.toc");
}

} // namespace
} // namespace loftbar
