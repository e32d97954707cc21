// The CD player through ALSA's pulse and pipewire PCMs into real sound
// servers, each with a null sink whose monitor is recorded: what a listener
// hears, frame by frame, mapped back to the disc.
#include "core/cd_control.h"
#include "disc_image.h"
#include "platform/cdio_alsa_player.h"
#include "support/indexed_audio.h"
#include "support/scoped_environment.h"
#include "support/sound_server.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace loftbar {
namespace {

using testing_support::DiscImage;
using testing_support::heardFrames;
using testing_support::Noise;
using testing_support::ScopedEnvironment;
using testing_support::SoundServer;
using testing_support::TempFolder;
using testing_support::waitUntil;

constexpr std::int64_t PerSector = 588;
constexpr std::int64_t Rate = 44100;

// The runs of consecutive disc frames a recording holds, in the order heard.
struct HeardRun
{
    std::int64_t first;    // disc frame
    std::int64_t last;     // disc frame
    std::int64_t heardAt;  // recording frame of `first`
    std::int64_t heardEnd; // recording frame of `last`
    bool operator==(const HeardRun&) const = default;
};
struct Heard
{
    std::vector<HeardRun> runs;
    std::int64_t noise = 0;
};

Heard analyse(const std::string& bytes)
{
    Heard heard;
    const std::vector<std::int64_t> frames = heardFrames(bytes);
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(frames.size()); ++i) {
        const std::int64_t f = frames[static_cast<std::size_t>(i)];
        if (f == Noise)
            ++heard.noise;
        if (f < 0)
            continue;
        if (!heard.runs.empty() && heard.runs.back().last + 1 == f) {
            heard.runs.back().last = f;
            heard.runs.back().heardEnd = i;
        } else {
            heard.runs.push_back({f, f, i, i});
        }
    }
    return heard;
}

// The disc frames heard, as runs "first-last": one run a play without gap
// or repeat.
std::string runsOf(const Heard& heard)
{
    std::ostringstream out;
    for (const HeardRun& r : heard.runs)
        out << r.first << "-" << r.last << " ";
    return out.str();
}

// A play resumed after `before` plays on from its first frame not heard.
// The monitor hears a sink's frames as the server renders them, a block
// (PipeWire's quantum of 1024 frames here, less on PulseAudio) before the
// server counts them played; PipeWire's count is a clock's reading, a
// little either way. So what the server dropped as unplayed the monitor may
// have heard already, and the resumed play repeats it. The old rounding to
// whole sectors lost up to 587 frames at each pause.
constexpr std::int64_t AheadOfTheCount = 1024 + 128;
constexpr std::int64_t ClockReading = 128;
testing::AssertionResult playsOn(const HeardRun& before, const HeardRun& after)
{
    const std::int64_t gap = after.first - (before.last + 1);
    if (gap > ClockReading)
        return testing::AssertionFailure() << gap << " frames lost at " << before.last;
    if (-gap > AheadOfTheCount)
        return testing::AssertionFailure() << -gap << " frames repeated at " << before.last;
    return testing::AssertionSuccess();
}

bool holds(const Heard& heard, std::int64_t frame)
{
    for (const HeardRun& r : heard.runs) {
        if (r.first <= frame && frame <= r.last)
            return true;
    }
    return false;
}

std::string serverName(const testing::TestParamInfo<SoundServer::Kind>& row)
{
    return row.param == SoundServer::Kind::PulseAudio ? "PulseAudio" : "PipeWire";
}

class ThroughASoundServer : public testing::TestWithParam<SoundServer::Kind>
{
protected:
    void SetUp() override
    {
        server = std::make_unique<SoundServer>(GetParam());
        ASSERT_EQ(server->error(), "");
        for (const auto& [name, value] : server->clientEnvironment())
            environment.push_back(std::make_unique<ScopedEnvironment>(name, value));
        recording = server->record();
        ASSERT_TRUE(recording);
    }
    CdioAlsaPlayer player(const DiscImage& disc)
    {
        return CdioAlsaPlayer(disc.sheet().string(), server->pcm());
    }
    Heard heard() const { return analyse(recording->bytes()); }
    // Waits until the recording holds disc frame `frame`.
    bool hears(std::int64_t frame)
    {
        return waitUntil([&] { return holds(heard(), frame); });
    }
    bool stops(CdPlayer& p)
    {
        return waitUntil([&] { return p.mode() != CdMode::Playing; });
    }

    TempFolder folder;
    std::unique_ptr<SoundServer> server;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    std::unique_ptr<SoundServer::Recording> recording;
};

TEST_P(ThroughASoundServer, TheDiscEndsOnceItsLastFrameIsHeardAndTheNextPlayStartsOver)
{
    const DiscImage disc(folder.path(), "indexed",
                         {{.sectors = 60, .indexed = true}, {.sectors = 45, .indexed = true}});
    const std::int64_t last = 105 * PerSector - 1;
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(stops(p));
    const std::int64_t noticedAt = recording->frames();
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    EXPECT_EQ(p.position(), p.disc().end);
    ASSERT_TRUE(hears(last)) << runsOf(heard());
    Heard once = heard();
    ASSERT_EQ(once.runs.size(), 1u) << runsOf(once);
    EXPECT_EQ(once.runs[0].first, 0);
    EXPECT_EQ(once.noise, 0);
    // Noticed within half a second of the last frame being heard.
    EXPECT_LT(noticedAt - once.runs[0].heardEnd, Rate / 2)
        << "the end was noticed " << (noticedAt - once.runs[0].heardEnd) * 1000 / Rate
        << " ms after the last frame";

    // The media player's play at the end starts at track 1 at once.
    CdMediaPlayer media(p);
    ASSERT_TRUE(media.Open().ok());
    ASSERT_TRUE(media.Play().ok());
    ASSERT_TRUE(stops(p));
    ASSERT_TRUE(waitUntil([&] { return heard().runs.size() == 2 && heard().runs[1].last == last; }))
        << runsOf(heard());
    const Heard twice = heard();
    EXPECT_EQ(twice.runs[1].first, 0) << runsOf(twice);
    EXPECT_EQ(twice.noise, 0);
}

TEST_P(ThroughASoundServer, PausesSilenceAtOnceAndPlayOnFromTheFirstFrameNotHeard)
{
    const DiscImage disc(folder.path(), "indexed", {{.sectors = 225, .indexed = true}});
    const std::int64_t last = 225 * PerSector - 1;
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    // Three pauses: the third play is where the pulse plugin's delay fails.
    for (int pause = 1; pause <= 3; ++pause) {
        ASSERT_TRUE(waitUntil([&] { return p.position() >= 50 * pause; }));
        p.pause();
        const std::int64_t pressedAt = recording->frames();
        EXPECT_EQ(p.mode(), CdMode::Stopped);
        // A fifth of a second of what the sink played since the press.
        ASSERT_TRUE(waitUntil([&] { return recording->frames() > pressedAt + Rate / 5; }));
        const Heard paused = heard();
        ASSERT_FALSE(paused.runs.empty());
        const std::int64_t after = paused.runs.back().heardEnd - pressedAt;
        // Within 50 ms, give or take the recorder's block (a quantum of
        // 1024 frames on PipeWire).
        EXPECT_LT(after, Rate / 20 + 1024)
            << "pause " << pause << ": sound for " << after * 1000 / Rate << " ms after the press";
        ASSERT_TRUE(p.play(std::nullopt).ok());
    }
    ASSERT_TRUE(stops(p));
    ASSERT_TRUE(hears(last)) << runsOf(heard());
    const Heard all = heard();
    ASSERT_EQ(all.runs.size(), 4u) << runsOf(all);
    EXPECT_EQ(all.runs.front().first, 0);
    EXPECT_EQ(all.runs.back().last, last);
    for (std::size_t i = 1; i < all.runs.size(); ++i)
        EXPECT_TRUE(playsOn(all.runs[i - 1], all.runs[i])) << runsOf(all);
    EXPECT_EQ(all.noise, 0);
}

TEST_P(ThroughASoundServer, AStreamShorterThanTheBufferPlaysToItsEnd)
{
    const DiscImage disc(folder.path(), "indexed", {{.sectors = 6, .indexed = true}});
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(stops(p));
    EXPECT_EQ(p.position(), p.disc().end);
    ASSERT_TRUE(hears(6 * PerSector - 1)) << runsOf(heard());
    EXPECT_EQ(heard().runs.size(), 1u) << runsOf(heard());
}

TEST_P(ThroughASoundServer, AHungServerHoldsUpNeitherPauseNorPlayAndPlaysOnOnceItAnswers)
{
    const DiscImage disc(folder.path(), "indexed", {{.sectors = 150, .indexed = true}});
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 30; }));
    server->freeze();
    // Each returns while the server is stopped.
    p.pause();
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    const CdResult frozen = p.play(std::nullopt);
    if (!frozen.ok()) {
        // "does not answer", or a reopening that the frozen server refused.
        EXPECT_NE(frozen.error.find("sound output"), std::string::npos) << frozen.error;
    }
    p.stop();
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    server->thaw();
    ASSERT_TRUE(waitUntil([&] { return p.play(std::nullopt).ok(); }));
    ASSERT_TRUE(stops(p));
    EXPECT_EQ(p.position(), p.disc().end);
    // (PipeWire may ramp what it held across the stop: no count of noise.)
    ASSERT_TRUE(hears(150 * PerSector - 1)) << runsOf(heard());
}

TEST_P(ThroughASoundServer, AServerThatRestartedIsOpenedAgainAtTheNextPlay)
{
    const DiscImage disc(folder.path(), "indexed", {{.sectors = 150, .indexed = true}});
    const std::int64_t last = 150 * PerSector - 1;
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 40; }));
    p.pause();
    // The recorder has passed the pause by a fifth of a second of silence.
    const std::int64_t pressedAt = recording->frames();
    ASSERT_TRUE(waitUntil([&] { return recording->frames() > pressedAt + Rate / 5; }));
    ASSERT_EQ(heard().runs.size(), 1u) << runsOf(heard());
    const std::int64_t heardBefore = heard().runs[0].last;
    recording.reset();
    ASSERT_TRUE(server->restart()) << server->error();
    recording = server->record();
    ASSERT_TRUE(recording);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(stops(p));
    ASSERT_TRUE(hears(last)) << runsOf(heard());
    const Heard after = heard();
    ASSERT_EQ(after.runs.size(), 1u) << runsOf(after);
    EXPECT_TRUE(playsOn({0, heardBefore, 0, 0}, after.runs[0]));
}

TEST_P(ThroughASoundServer, AReadThatKeepsFailingEndsThePlayOnceWhatWasReadIsHeard)
{
    const DiscImage disc(folder.path(), "fading",
                         {{.sectors = 40, .indexed = true}, {.sectors = 400, .indexed = true}});
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    std::filesystem::resize_file(folder.path() / "fading.bin", 60 * DiscImage::SectorBytes);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(stops(p));
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    EXPECT_GE(p.position(), 60);
    EXPECT_LT(p.position(), p.disc().end);
    // All that could be read is heard, to its last frame.
    ASSERT_TRUE(hears(60 * PerSector - 1)) << runsOf(heard());
    EXPECT_EQ(heard().runs.size(), 1u) << runsOf(heard());
    EXPECT_EQ(heard().noise, 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, ThroughASoundServer,
                         testing::Values(SoundServer::Kind::PulseAudio,
                                         SoundServer::Kind::PipeWire),
                         serverName);

} // namespace
} // namespace loftbar
