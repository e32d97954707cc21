#include "core/cd_control.h"
#include "disc_image.h"
#include "platform/cdio_alsa_player.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/scoped_environment.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace loftbar {
namespace {

using namespace std::chrono_literals;
using testing_support::CaseName;
using testing_support::DiscImage;
using testing_support::readFile;
using testing_support::ScopedEnvironment;
using testing_support::TempFolder;
using testing_support::waitUntil;
using Track = DiscImage::Track;

constexpr std::size_t SectorBytes = DiscImage::SectorBytes;
// Twenty seconds of audio a second: a test disc of three seconds plays in 150 ms.
constexpr double TestSpeed = 20;
// A pause waits this long for the player's thread: on a busy machine the
// thread may take longer than the bar's own bound to say where it stopped.
constexpr auto PatientStop = std::chrono::seconds(10);

// The bytes a disc plays from sector `from` to sector `to`.
std::string played(const DiscImage& disc, int tracks, int from, int to)
{
    // The tracks are joined from the first one on, so `from` and `to` are positions on the disc:
    // 75 to 225 of threeTones skips track 1 and gives 150 sectors.
    std::string all;
    for (int k = 1; k <= tracks; ++k) {
        const std::string& t = disc.track(k);
        all += t.empty() ? std::string() : t;
    }
    return all.substr(static_cast<std::size_t>(from) * SectorBytes,
                      static_cast<std::size_t>(to - from) * SectorBytes);
}

// Byte for byte, saying where two outputs part.
testing::AssertionResult sameBytes(const std::string& got, const std::string& wanted)
{
    if (got == wanted)
        return testing::AssertionSuccess();
    // With both ends given, the search stops at the shorter output. If one is merely the start of
    // the other, the reported place is where the shorter ends: 3 sectors got and 5 wanted part at
    // sector 3.
    const auto [at, ignored] = std::mismatch(got.begin(), got.end(), wanted.begin(), wanted.end());
    return testing::AssertionFailure()
           << got.size() << " bytes, " << wanted.size() << " wanted; they part at byte "
           << (at - got.begin()) << " (sector " << (at - got.begin()) / SectorBytes << ")";
}

class CdioAlsaPlayerTest : public testing::Test
{
protected:
    std::string fileOutput() const { return "file:FILE=" + out.string() + ",FORMAT=raw"; }
    std::size_t outputBytes() const
    {
        std::error_code none;
        const auto size = std::filesystem::file_size(out, none);
        return none ? 0 : static_cast<std::size_t>(size);
    }
    CdioAlsaPlayer player(const DiscImage& disc, CdioAlsaPlayerOptions options = {})
    {
        options.speed = TestSpeed;
        options.stopBound = PatientStop;
        return CdioAlsaPlayer(disc.sheet().string(), fileOutput(), std::move(options));
    }
    bool playsToTheEnd(CdPlayer& p)
    {
        return waitUntil([&] { return p.mode() == CdMode::Stopped; });
    }

    // Declared before `out`, whose initializer uses it. As a fixture member it also outlives the
    // players and images local to a test.
    TempFolder folder;
    std::filesystem::path out = folder.path() / "out.raw";
    // The tracks start at 0, 75 and 135 and the disc ends at 225; the positions in the tests below
    // follow from these.
    const std::vector<Track> threeTones{{true, 75}, {true, 60}, {true, 90}};
};

TEST_F(CdioAlsaPlayerTest, PlaysTheTracksFromWhereItStartsToTheEndThenRewinds)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    const CdDisc table = p.disc();
    ASSERT_EQ(table.tracks.size(), 3u);
    EXPECT_EQ(table.tracks[1].start, 75);
    EXPECT_EQ(table.end, 225);
    EXPECT_EQ(p.mode(), CdMode::Stopped);

    ASSERT_TRUE(p.play(disc.start(2)).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_EQ(p.position(), table.end);
    EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 75, 225)));

    // The media player's play then starts over from the first track (the
    // file output starts afresh as it opens again).
    CdMediaPlayer media(p);
    ASSERT_TRUE(media.Open().ok());
    ASSERT_TRUE(media.Play().ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 0, 225)));
}

TEST_F(CdioAlsaPlayerTest, PauseThenPlayLosesAndRepeatsNothing)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    // At the test speed 40 sectors pass in about 27 ms of the disc's 150, which puts the pause
    // well inside the play.
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 40; }));
    p.pause();
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    const CdFrame pausedAt = p.position();
    // Once pause returns, nothing more arrives and the position stays.
    const std::size_t bytes = outputBytes();
    // The play began at sector 0 in a new file, so the position and the file size must agree to
    // the sector: what was written is exactly what counts as played.
    EXPECT_EQ(bytes, static_cast<std::size_t>(pausedAt) * SectorBytes);
    // An output still running would add about 75 sectors in this time (20 times 75 a second, for
    // 0.05 s), so a late write would show.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(outputBytes(), bytes);
    EXPECT_EQ(p.position(), pausedAt);

    // A play while playing, without a start, changes nothing.
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    // Both halves are in one file, so the output has to stay open across the pause: opening it
    // again would start the file afresh and leave only the part after the pause.
    EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 0, 225)));
}

TEST_F(CdioAlsaPlayerTest, PositionSurvivesStopAndCloseForTheSameDisc)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    // Moves to sector 135 without playing, which the empty output below confirms.
    p.seek(disc.start(3));
    p.stop();
    p.close();
    ASSERT_TRUE(p.open().ok());
    EXPECT_EQ(p.position(), disc.start(3));
    EXPECT_EQ(outputBytes(), 0u);

    // Same folder and name, so the player's device path now leads to a different disc. The kept
    // position must depend on the disc found at open, not on the path alone.
    const DiscImage other(folder.path(), "tones", {{true, 30}, {true, 30}});
    p.close();
    ASSERT_TRUE(p.open().ok());
    EXPECT_EQ(p.position(), 0);
}

TEST_F(CdioAlsaPlayerTest, NextAndPreviousLandOnTrackStarts)
{
    // At the disc's own speed, so a second of audio is a second.
    const DiscImage disc(folder.path(), "tones", threeTones);
    // At the test speed the first second of a track would be over in 50 ms, and the two calls to
    // Previous below could come too late to count as within it.
    CdioAlsaPlayer p(disc.sheet().string(), fileOutput());
    CdMediaPlayer media(p);
    ASSERT_TRUE(media.Open().ok());

    // Stopped: the disc moves and nothing plays.
    ASSERT_TRUE(media.Next().ok());
    EXPECT_EQ(p.position(), disc.start(2));
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    EXPECT_EQ(outputBytes(), 0u);

    // Playing: the play goes on from the next track's start. Play returns
    // playing, within the first second of where it was sent.
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(media.Next().ok());
    EXPECT_EQ(p.mode(), CdMode::Playing);
    EXPECT_LT(p.position() - disc.start(3), CdFramesPerSecond);
    // From the first second of track 3, previous twice is track 1.
    ASSERT_TRUE(media.Previous().ok());
    ASSERT_TRUE(media.Previous().ok());
    EXPECT_LT(p.position() - disc.start(1), CdFramesPerSecond);
    // Waits for some sectors of track 1 so that the comparison below is not between empty texts.
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 5; }));
    ASSERT_TRUE(media.Pause().ok());
    // What came last is track 1 from its start to where it paused.
    const std::string all = readFile(out);
    const std::string fromTrackOne = played(disc, 3, 0, p.position());
    ASSERT_GE(all.size(), fromTrackOne.size());
    // How much of tracks 2 and 3 was written first depends on timing, so only the end of the file,
    // as long as the paused position says, is compared.
    EXPECT_TRUE(sameBytes(all.substr(all.size() - fromTrackOne.size()), fromTrackOne));
}

// An enhanced CD: Next on the last audio track plays it again from its
// start, never the data track after it (which ended the play).
TEST_F(CdioAlsaPlayerTest, NextOnTheLastAudioTrackBeforeDataPlaysItFromItsStart)
{
    const DiscImage disc(folder.path(), "enhanced", {{true, 75}, {true, 20 * 75}, {false, 50}});
    CdioAlsaPlayer p(disc.sheet().string(), fileOutput());
    CdMediaPlayer media(p);
    ASSERT_TRUE(media.Open().ok());
    ASSERT_TRUE(p.play(disc.start(2) + 2 * CdFramesPerSecond).ok());
    ASSERT_TRUE(media.Next().ok());
    EXPECT_EQ(p.mode(), CdMode::Playing);
    EXPECT_LT(p.position() - disc.start(2), CdFramesPerSecond);
    EXPECT_EQ(tmsfTrack(media.Position()), 2);
    p.stop();
}

TEST_F(CdioAlsaPlayerTest, TheGainScalesWhatIsPlayedAndOneLeavesItExact)
{
    const DiscImage disc(folder.path(), "tones", {{true, 30}});
    auto p = player(disc);
    p.setGain(0.5);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    std::string halved = disc.track(1);
    for (std::size_t i = 0; i + 1 < halved.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, &halved[i], 2);
        sample = static_cast<std::int16_t>(sample / 2);
        std::memcpy(&halved[i], &sample, 2);
    }
    EXPECT_TRUE(sameBytes(readFile(out), halved));

    p.close();
    std::filesystem::remove(out);
    p.setGain(1.0);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(disc.start(1)).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_TRUE(sameBytes(readFile(out), disc.track(1)));
}

TEST_F(CdioAlsaPlayerTest, DataTracksAreNeverPlayed)
{
    const DiscImage between(folder.path(), "between", {{true, 40}, {false, 50}, {true, 40}});
    auto p = player(between);
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_TRUE(sameBytes(readFile(out), between.track(1) + between.track(3)));
    EXPECT_EQ(p.position(), 130);

    // With no audio after it, play ends at the last audio track's end.
    std::filesystem::remove(out);
    const DiscImage last(folder.path(), "last", {{true, 40}, {true, 30}, {false, 50}});
    auto q = player(last);
    ASSERT_TRUE(q.open().ok());
    const CdDisc table = q.disc();
    EXPECT_EQ(table.end, 70);
    EXPECT_EQ(table.tracks.back(), (CdTrack{70, CdTrackKind::Data}));
    ASSERT_TRUE(q.play(last.start(3)).ok());
    ASSERT_TRUE(playsToTheEnd(q));
    EXPECT_EQ(q.position(), 70);
    EXPECT_EQ(outputBytes(), 0u);
}

struct ImageRow
{
    std::string name;
    DiscImage::Sheet sheet;
    std::string dataName; // empty: the sheet's own name with .bin
    // Opens the image by a path relative to the working folder, so its data file has to be found
    // from there too.
    bool relativeFolder;
};

class ImageFormats : public CdioAlsaPlayerTest, public testing::WithParamInterface<ImageRow>
{
};

TEST_P(ImageFormats, PlayTheirDataInTheHostsByteOrder)
{
    const ImageRow& row = GetParam();
    const auto where = folder.path() / "discs";
    std::filesystem::create_directories(where);
    const DiscImage disc(where, "tones", {{true, 30}, {true, 20}}, row.sheet, row.dataName);
    const std::string cwd = std::filesystem::current_path();
    std::string device = disc.sheet().string();
    if (row.relativeFolder) {
        std::filesystem::current_path(folder.path());
        device = "discs/" + disc.sheet().filename().string();
    }
    CdioAlsaPlayer p(device, fileOutput(), {.speed = TestSpeed});
    const CdResult opened = p.open();
    std::filesystem::current_path(cwd);
    ASSERT_TRUE(opened.ok()) << opened.error;
    EXPECT_EQ(p.disc().tracks.size(), 2u);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_TRUE(sameBytes(readFile(out), disc.track(1) + disc.track(2)));
    // The working folder is the whole process's: never changed.
    EXPECT_EQ(std::filesystem::current_path().string(), cwd);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, ImageFormats,
    testing::Values(ImageRow{"Cue", DiscImage::Sheet::Cue, {}, false},
                    ImageRow{"CueNamingAnotherDataFile", DiscImage::Sheet::Cue, "audio.raw", false},
                    ImageRow{"CueOnARelativePath", DiscImage::Sheet::Cue, "other.bin", true},
                    ImageRow{"CueBigEndian", DiscImage::Sheet::CueMotorola, {}, false},
                    ImageRow{"Toc", DiscImage::Sheet::Toc, {}, false},
                    ImageRow{"TocOnARelativePath", DiscImage::Sheet::Toc, "toc.bin", true}),
    CaseName{});

// One device that must fail to open: `device` prepares its files in the test's folder and returns
// the path, and errorHolds is a part of the expected message.
struct FaultRow
{
    std::string name;
    std::function<std::string(const TempFolder&)> device; // writes what it needs
    std::string errorHolds;
};

class DevicesThatCannotOpen : public CdioAlsaPlayerTest,
                              public testing::WithParamInterface<FaultRow>
{
};

TEST_P(DevicesThatCannotOpen, FailOpenWithTheReason)
{
    const FaultRow& row = GetParam();
    CdioAlsaPlayer p(row.device(folder), fileOutput());
    const CdResult opened = p.open();
    EXPECT_FALSE(opened.ok());
    EXPECT_NE(opened.error.find(row.errorHolds), std::string::npos) << opened.error;
    EXPECT_EQ(p.mode(), CdMode::NotReady);
    // With no disc open, play is not an error; it does nothing, and the output stays empty.
    EXPECT_TRUE(p.play(std::nullopt).ok());
    EXPECT_EQ(outputBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DevicesThatCannotOpen,
    testing::Values(
        FaultRow{"MissingImage",
                 [](const TempFolder& f) { return (f.path() / "gone.cue").string(); },
                 "No such file or directory"},
        FaultRow{"MissingDrive", [](const TempFolder&) { return std::string("/dev/no-such-sr"); },
                 "No such file or directory"},
        FaultRow{"NotACdDevice", [](const TempFolder&) { return std::string("/dev/null"); },
                 "not a CD drive"},
        FaultRow{"PlainFile",
                 [](const TempFolder& f) { return f.write("notes.txt", "x").string(); },
                 "not a CD drive"},
        FaultRow{"MissingDataFile",
                 [](const TempFolder& f) {
                     return f
                         .write("a.cue", "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                         "    INDEX 01 00:00:00\n")
                         .string();
                 },
                 "No such file or directory"},
        FaultRow{
            "CorruptCue",
            [](const TempFolder& f) {
                f.write("junk.bin", std::string(4 * SectorBytes, '\1'));
                return f.write("junk.cue", "FILE \"junk.bin\" BINARY\n\x01\xFFgarbage\n").string();
            },
            "junk.cue: no TRACK"},
        FaultRow{"TracksPastTheData",
                 [](const TempFolder& f) {
                     f.write("short.bin", std::string(10 * SectorBytes, '\1'));
                     return f
                         .write("short.cue", "FILE \"short.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                             "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                             "    INDEX 01 00:20:00\n")
                         .string();
                 },
                 "short.cue: cannot be read as a disc image"},
        FaultRow{"TocTracksPastTheData",
                 [](const TempFolder& f) {
                     f.write("short.bin", std::string(10 * SectorBytes, '\1'));
                     return f
                         .write("short.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"short.bin\" "
                                             "00:30:00 00:10:00\n")
                         .string();
                 },
                 "short.toc: cannot be read as a disc image"},
        FaultRow{"TocSecondTrackPastTheData",
                 [](const TempFolder& f) {
                     f.write("short.bin", std::string(10 * SectorBytes, '\1'));
                     return f
                         .write("short.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"short.bin\" "
                                             "00:00:00 00:00:05\nTRACK AUDIO\nAUDIOFILE "
                                             "\"short.bin\" 01:00:00 00:02:00\n")
                         .string();
                 },
                 "short.toc: cannot be read as a disc image"},
        FaultRow{
            "CorruptNrg",
            [](const TempFolder& f) { return f.write("x.nrg", std::string(5000, 'N')).string(); },
            "x.nrg: cannot be read as a disc image"}),
    CaseName{});

TEST_F(CdioAlsaPlayerTest, ATruncatedImagePlaysWhatItHolds)
{
    // A cue's disc ends where its data ends. A TOC states its tracks'
    // lengths: the sectors past the data cannot be read and are skipped, and
    // the one read that ends the data gives silence for what it lacks.
    for (const auto sheet : {DiscImage::Sheet::Cue, DiscImage::Sheet::Toc}) {
        std::filesystem::remove(out);
        const DiscImage disc(folder.path(), "cut", {{true, 40}, {true, 40}}, sheet);
        // Of 80 sectors, 60 whole ones and 100 bytes of the next remain: all of track 1 and the
        // first 20 sectors of track 2.
        std::filesystem::resize_file(folder.path() / "cut.bin", 60 * SectorBytes + 100);
        auto p = player(disc);
        const CdResult opened = p.open();
        ASSERT_TRUE(opened.ok()) << static_cast<int>(sheet) << opened.error;
        ASSERT_TRUE(p.play(std::nullopt).ok());
        ASSERT_TRUE(playsToTheEnd(p));
        const std::string all = readFile(out);
        const std::string held = played(disc, 2, 0, 60);
        ASSERT_GE(all.size(), held.size()) << static_cast<int>(sheet);
        EXPECT_TRUE(sameBytes(all.substr(0, held.size()), held));
        // At most five sectors may follow the whole ones. A tail is allowed but not required,
        // since the two kinds of sheet end differently.
        EXPECT_LE(all.size(), held.size() + 5 * SectorBytes);
        const std::string tail = all.substr(held.size());
        // Up to 100 bytes of the tail are real data, from sector 20 of track 2; everything after
        // them must be zero. An empty tail passes both checks.
        const std::size_t real = std::min<std::size_t>(tail.size(), 100);
        EXPECT_EQ(tail.substr(0, real), disc.track(2).substr(20 * SectorBytes, real));
        EXPECT_EQ(tail.find_first_not_of('\0', real), std::string::npos);
    }
}

TEST_F(CdioAlsaPlayerTest, ReadsThatKeepFailingEndThePlayShortOfTheEnd)
{
    // The data shrinks under an open image, as a disc that stops reading.
    const DiscImage disc(folder.path(), "fading", {{true, 40}, {true, 400}});
    auto p = player(disc);
    ASSERT_TRUE(p.open().ok());
    std::filesystem::resize_file(folder.path() / "fading.bin", 60 * SectorBytes);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_GT(p.position(), 60);
    EXPECT_LT(p.position(), p.disc().end);
    const std::string all = readFile(out);
    EXPECT_TRUE(sameBytes(all.substr(0, 60 * SectorBytes), played(disc, 2, 0, 60)));
    EXPECT_EQ(all.find_first_not_of('\0', 60 * SectorBytes), std::string::npos);
}

TEST_F(CdioAlsaPlayerTest, AnOutputThatCannotOpenFailsEachPlayAndKeepsTheDisc)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    CdioAlsaPlayer p(disc.sheet().string(), "hw:CARD=NoSuchCard", {.speed = TestSpeed});
    ASSERT_TRUE(p.open().ok());
    for (int i = 0; i < 2; ++i) {
        const CdResult played = p.play(std::nullopt);
        EXPECT_NE(played.error.find("cannot open sound output hw:CARD=NoSuchCard"),
                  std::string::npos)
            << played.error;
    }
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    EXPECT_EQ(p.disc().tracks.size(), 3u);
}

// The private folder libcdio reads a sheet's copy from goes as soon as the
// image is open: no way of ending the program leaves it behind.
// A FIFO nobody reads holds up the opening of ALSA's file output for as
// long as it has no reader: that waits on the player's thread, never in the
// calls, and the play that found it so is not started later.
TEST_F(CdioAlsaPlayerTest, AFifoWithoutAReaderHoldsUpNeitherPlayNorPauseNorStop)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    const auto fifo = folder.path() / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CdioAlsaPlayer p(disc.sheet().string(), "file:FILE=" + fifo.string() + ",FORMAT=raw",
                     {.speed = TestSpeed, .stopBound = PatientStop});
    ASSERT_TRUE(p.open().ok());
    const CdResult held = p.play(std::nullopt);
    EXPECT_NE(held.error.find("does not answer"), std::string::npos) << held.error;
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    p.pause();
    p.stop();
    EXPECT_EQ(p.position(), 0);

    std::string heard;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        heard.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    ASSERT_TRUE(waitUntil([&] { return p.play(std::nullopt).ok(); }));
    ASSERT_TRUE(playsToTheEnd(p));
    // The output closes with the device: the reader reads to the end.
    p.close();
    reader.join();
    EXPECT_TRUE(sameBytes(heard, played(disc, 3, 0, 225)));
}

TEST_F(CdioAlsaPlayerTest, ImagesCannotEjectAndTheirPrivateFolderGoesOnceOpen)
{
    const auto tmp = folder.path() / "tmp";
    std::filesystem::create_directories(tmp);
    const ScopedEnvironment tmpdir("TMPDIR", tmp.string());
    for (const auto sheet : {DiscImage::Sheet::Cue, DiscImage::Sheet::Toc}) {
        std::filesystem::remove(out);
        const DiscImage disc(folder.path(), "tones", threeTones, sheet);
        auto p = player(disc);
        ASSERT_TRUE(p.open().ok());
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
        EXPECT_FALSE(p.canEject());
        p.openDoor();
        ASSERT_TRUE(p.play(std::nullopt).ok());
        ASSERT_TRUE(playsToTheEnd(p));
        EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 0, 225)));
    }
}

struct TextRow
{
    const char* name;
    DiscImage::Sheet sheet;
    DiscImage::Album album;
    std::vector<Track> tracks;
    CdDiscText wanted;
};

class DiscText : public CdioAlsaPlayerTest, public testing::WithParamInterface<TextRow>
{
};

// Cue sheets are read by us (UTF-8, else Windows' character set), TOC files
// by libcdio's CD-Text, as a drive's disc is; unreadable text is left out.
TEST_P(DiscText, NamesTheAlbumAndTracksReadably)
{
    const TextRow& row = GetParam();
    const DiscImage disc(folder.path(), "named", row.tracks, row.sheet, {}, row.album);
    auto p = player(disc);
    EXPECT_EQ(p.disc(), CdDisc{}) << "before open";
    ASSERT_TRUE(p.open().ok());
    const CdDiscText text = p.disc().text;
    EXPECT_EQ(text.album.title, row.wanted.album.title);
    EXPECT_EQ(text.album.performer, row.wanted.album.performer);
    ASSERT_EQ(text.tracks.size(), row.wanted.tracks.size());
    for (std::size_t i = 0; i < text.tracks.size(); ++i) {
        EXPECT_EQ(text.tracks[i].title, row.wanted.tracks[i].title) << "track " << i + 1;
        EXPECT_EQ(text.tracks[i].performer, row.wanted.tracks[i].performer) << "track " << i + 1;
    }
    p.close();
    EXPECT_EQ(p.disc(), CdDisc{}) << "after close";
}

// In the Windows row \xE9 is an e with acute accent and \x93 and \x94 are curly quotes, bytes that
// are not valid UTF-8 there. A control character drops the whole title but not the performer
// beside it. Tracks without text stay as empty entries when a later one has text, so numbers still
// match, and are left off at the end: three tracks give two entries.
const TextRow textRows[] = {
    {"CueInUtf8",
     DiscImage::Sheet::Cue,
     {"Caf\u00E9 Tunes", "The Band"},
     {{true, 75, "First \u266A", "Singer"}, {true, 75, "Second", ""}},
     {{"Caf\u00E9 Tunes", "The Band"}, {{"First \u266A", "Singer"}, {"Second", ""}}}},
    {"CueInWindows1252",
     DiscImage::Sheet::Cue,
     {"Caf\xE9 \x93Live\x94", ""},
     {{true, 75, "Na\xEFve", ""}},
     {{"Caf\u00E9 \u201CLive\u201D", ""}, {{"Na\u00EFve", ""}}}},
    {"CueWithControlCharactersAndTheseOnly",
     DiscImage::Sheet::Cue,
     {"Bad\x01Title", "Good"},
     {{true, 75, "", ""}, {true, 75, "Also\x7F bad", "Fine"}, {true, 75, "", ""}},
     {{"", "Good"}, {{"", ""}, {"", "Fine"}}}},
    {"CueWithoutText", DiscImage::Sheet::Cue, {}, {{true, 75}}, {}},
    {"TocCdText",
     DiscImage::Sheet::Toc,
     {"Album", "Band"},
     {{true, 75, "One", "A"}, {true, 75, "Two", "B"}},
     {{"Album", "Band"}, {{"One", "A"}, {"Two", "B"}}}},
};

INSTANTIATE_TEST_SUITE_P(Sheets, DiscText, testing::ValuesIn(textRows), CaseName());

// A drive's tray and its own play, set by the test.
class FakeDrive : public CdDrive
{
public:
    // Kept outside the drive because the player owns the FakeDrive; the test changes and reads it
    // here while the player is in use.
    struct State
    {
        Status status = Status::DiscOk;
        Audio audio = Audio::None;
        CdFrame at = 0;
        int stops = 0;
        int ejects = 0;
        // Asked on the player's thread.
        std::atomic<int> speed{0};
        std::atomic<int> speedRequests{0};
    };
    explicit FakeDrive(State& state) : m_state(state) {}
    Status status() override { return m_state.status; }
    Audio audio(CdFrame& at) override
    {
        at = m_state.at;
        return m_state.audio;
    }
    // Also ends the drive's own play, so the next audio() reports None, as after a real stop.
    void stopAudio() override
    {
        ++m_state.stops;
        m_state.audio = Audio::None;
    }
    bool discChanged() override { return false; }
    bool canEject() override { return true; }
    // Opens the tray, so a mode asked for afterwards comes out as Open.
    void eject() override
    {
        ++m_state.ejects;
        m_state.status = Status::TrayOpen;
    }
    // Keeps both the last speed and the number of requests, so a test can tell one request per
    // play from repeated ones.
    void requestSpeed(int times) override
    {
        m_state.speed = times;
        ++m_state.speedRequests;
    }

private:
    // Not owned: the State must be declared before the player so that it is destroyed after it.
    State& m_state;
};

TEST_F(CdioAlsaPlayerTest, TheDrivesOwnPlayIsEndedWhereItIsAndTakenOver)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    FakeDrive::State drive{.audio = CdDrive::Audio::Playing, .at = 100};
    // The factory puts the fake beside an ordinary image: sectors come from the image, tray and
    // audio state from the fake.
    auto p = player(disc, {.drive = [&drive](const std::string&, std::string&) {
                        return std::make_unique<FakeDrive>(drive);
                    }});
    ASSERT_TRUE(p.open().ok());
    EXPECT_EQ(p.mode(), CdMode::Playing);
    EXPECT_EQ(p.position(), 100);
    // Pausing the drive's play stops it and keeps its place, so the mode becomes Stopped rather
    // than Paused and the position stays at 100.
    p.pause();
    EXPECT_EQ(drive.stops, 1);
    EXPECT_EQ(p.mode(), CdMode::Stopped);
    EXPECT_EQ(p.position(), 100);

    // Paused by another program: play takes over digitally from there.
    drive.audio = CdDrive::Audio::Paused;
    drive.at = 150;
    EXPECT_EQ(p.mode(), CdMode::Paused);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    EXPECT_EQ(drive.stops, 2);
    ASSERT_TRUE(playsToTheEnd(p));
    // Play without a start goes on from the drive's sector 150, so just the last 75 sectors are
    // written; nothing had opened the output before.
    EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 150, 225)));

    // Tray open: no disc to play, and the output is not opened.
    std::filesystem::remove(out);
    // The tray changes with the player still open; mode and play must ask the drive anew instead
    // of relying on what open found.
    drive.status = CdDrive::Status::TrayOpen;
    EXPECT_EQ(p.mode(), CdMode::Open);
    EXPECT_TRUE(p.play(std::nullopt).ok());
    EXPECT_EQ(p.mode(), CdMode::Open);
    EXPECT_FALSE(std::filesystem::exists(out));
    drive.status = CdDrive::Status::NoDisc;
    EXPECT_EQ(p.mode(), CdMode::NotReady);

    // A drive that can eject is sent the eject once our play has stopped.
    drive.status = CdDrive::Status::DiscOk;
    ASSERT_TRUE(p.play(disc.start(1)).ok());
    // Called in the middle of a play. Our own play outranks the tray in cdModeOf, so Open below
    // also shows that the play has ended.
    p.openDoor();
    EXPECT_EQ(drive.ejects, 1);
    EXPECT_EQ(p.mode(), CdMode::Open);
}

// The drive is asked to read slowly as each play begins; the play is the
// same whether it agrees or not (the fake never slows). An image in a drive's
// place is never asked.
TEST_F(CdioAlsaPlayerTest, ADriveIsAskedForAQuietSpeedAndAnImageNever)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    // An empty file takes the place of the drive's device path; driveDisc names the image that is
    // read as its disc.
    const auto drivePath = folder.path() / "sr0";
    testing_support::writeFile(drivePath, "");
    for (const bool asDrive : {true, false}) {
        SCOPED_TRACE(asDrive ? "drive" : "image");
        std::filesystem::remove(out);
        // New in each round, so the counts of the drive round do not carry over into the image
        // round.
        FakeDrive::State drive;
        CdioAlsaPlayerOptions options{.speed = TestSpeed,
                                      .drive = [&drive](const std::string&, std::string&) {
                                          return std::make_unique<FakeDrive>(drive);
                                      }};
        if (asDrive)
            options.driveDisc = disc.sheet().string();
        CdioAlsaPlayer p(asDrive ? drivePath.string() : disc.sheet().string(), fileOutput(),
                         options);
        ASSERT_TRUE(p.open().ok());
        ASSERT_TRUE(p.play(disc.start(2)).ok());
        ASSERT_TRUE(playsToTheEnd(p));
        EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 75, 225)));
        // One request for the whole play, not one for each read.
        EXPECT_EQ(drive.speedRequests, asDrive ? 1 : 0);
        EXPECT_EQ(drive.speed, asDrive ? 4 : 0);
    }
}

// A drive's disc is read seconds ahead of what plays: a pause keeps the
// place that was heard, and what was read beyond it is read again.
TEST_F(CdioAlsaPlayerTest, ADrivePausedAheadOfWhatItReadLosesAndRepeatsNothing)
{
    const DiscImage disc(folder.path(), "tones", threeTones);
    const auto drivePath = folder.path() / "sr0";
    testing_support::writeFile(drivePath, "");
    FakeDrive::State drive;
    CdioAlsaPlayer p(
        drivePath.string(), fileOutput(),
        {.speed = TestSpeed / 4,
         .drive = [&drive](const std::string&,
                           std::string&) { return std::make_unique<FakeDrive>(drive); },
         .driveDisc = disc.sheet().string(),
         .stopBound = PatientStop});
    ASSERT_TRUE(p.open().ok());
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(waitUntil([&] { return p.position() >= 40; }));
    p.pause();
    const CdFrame pausedAt = p.position();
    EXPECT_LT(pausedAt, 200) << "the whole disc played before the pause";
    EXPECT_EQ(outputBytes(), static_cast<std::size_t>(pausedAt) * SectorBytes);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    ASSERT_TRUE(playsToTheEnd(p));
    EXPECT_TRUE(sameBytes(readFile(out), played(disc, 3, 0, 225)));
    EXPECT_EQ(drive.speedRequests, 2);
}

} // namespace
} // namespace loftbar
