// Disc images and rips as people keep them, played through the CD player
// into ALSA's file output: each row writes its own small fixture.
#include "core/deemphasis.h"
#include "disc_image.h"
#include "platform/cdio_alsa_player.h"
#include "support/case_name.h"
#include "support/files.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

namespace loftbar {
namespace {

using testing_support::CaseName;
using testing_support::DiscImage;
using testing_support::readFile;
using testing_support::TempFolder;
using testing_support::waitUntil;

constexpr std::size_t SectorBytes = DiscImage::SectorBytes;

// Writes little-endian 16-bit stereo samples as a sound file of `format`.
void writeSound(const std::filesystem::path& path, const std::string& samples, int format,
                int rate = 44100, int channels = 2)
{
    // libsndfile takes the rate, channel count and format from here when it opens a file for
    // writing.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failure returns from this helper only; the row's `make` carries on and still writes its
    // sheet.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    std::vector<short> shorts(samples.size() / 2);
    // The bytes are taken as native shorts, so this relies on a little-endian host.
    std::memcpy(shorts.data(), samples.data(), shorts.size() * 2);
    // The count is in single samples, not frames. With one channel the same samples therefore make
    // a file of twice as many frames.
    sf_write_short(file, shorts.data(), static_cast<sf_count_t>(shorts.size()));
    sf_close(file);
}

// Works on its own copy, so the caller's samples stay little-endian for the comparison. An odd
// last byte would stay where it is.
std::string swapped(std::string bytes)
{
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

const int Wav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int Flac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;

// What a row makes: the sheet to open, and what the disc then plays (its
// track starts and its sound), or the reason it is refused.
struct Made
{
    // Rows that are refused may leave the fields after this one empty or filled in; the test
    // returns before it reads them.
    std::filesystem::path sheet;
    std::vector<CdFrame> starts = {};
    std::string sound = {};
    std::string album = {};
};

struct RipRow
{
    const char* name;
    std::function<Made(const TempFolder&)> make;
    std::string refusal = {}; // empty: it plays
};

// Two tones of 30 and 20 frames, as the sheets below lay them out.
const std::string One = DiscImage::tone(1, 30);
// The pitch differs from that of One, so tracks played in the wrong order or from the wrong place
// show up. Together they are 50 sectors, or 117600 bytes.
const std::string Two = DiscImage::tone(2, 20);

// The last field counts sectors, so track 2 begins 30 sectors in, at byte 70560, just where One
// ends.
const char* const TwoTracks = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                              "  TRACK 02 AUDIO\n    INDEX 01 00:00:30\n";

// Writes only the sheet. The caller puts the data file in place first, or leaves it out or makes
// it unfit on purpose. The result describes a disc that plays; a row with a refusal ignores that
// part.
Made cueOverOneFile(const TempFolder& f, const std::string& file, const std::string& type)
{
    return {f.write("album.cue", "FILE \"" + file + "\" " + type + "\n" + TwoTracks),
            {0, 30},
            One + Two};
}

// The lambdas run inside the test body, each with a fresh folder, so building this table writes
// nothing to disk. Rows that play the same two tones expect the same starts and sound, whatever
// form the files take.
const RipRow ripRows[] = {
    {"BinCue",
     [](const TempFolder& f) {
         f.write("a.bin", One + Two);
         return cueOverOneFile(f, "a.bin", "BINARY");
     }},
    {"TocBigEndian",
     [](const TempFolder& f) {
         // Raw data named by a TOC is big-endian by default, so the bytes are swapped on disk and
         // must come out little-endian again.
         f.write("a.bin", swapped(One + Two));
         return Made{f.write("album.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:30\n"
                                          "TRACK AUDIO\nFILE \"a.bin\" 00:00:30 00:00:20\n"),
                     {0, 30},
                     One + Two};
     }},
    {"TocLittleEndian",
     [](const TempFolder& f) {
         // SWAP after the file name reverses that default, so the same samples are stored here
         // unswapped.
         f.write("a.bin", One + Two);
         return Made{f.write("album.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" SWAP 0 00:00:30\n"
                                          "TRACK AUDIO\nFILE \"a.bin\" SWAP 00:00:30 00:00:20\n"),
                     {0, 30},
                     One + Two};
     }},
    {"TocNamingAWav",
     [](const TempFolder& f) {
         // A WAV file states its own byte order, so the samples are not swapped although a TOC
         // names it.
         writeSound(f.path() / "a.wav", One + Two, Wav);
         // The second entry gives a start but no length: it runs to the end of the file, 50 - 30 =
         // 20 sectors.
         return Made{f.write("album.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"a.wav\" 0 00:00:30\n"
                                          "TRACK AUDIO\nAUDIOFILE \"a.wav\" 00:00:30\n"),
                     {0, 30},
                     One + Two};
     }},
    {"CueWav",
     [](const TempFolder& f) {
         writeSound(f.path() / "album.wav", One + Two, Wav);
         return cueOverOneFile(f, "album.wav", "WAVE");
     }},
    {"CueFlac",
     [](const TempFolder& f) {
         // FLAC is lossless, so the sound can be compared byte for byte as with the raw files.
         writeSound(f.path() / "album.flac", One + Two, Flac);
         return cueOverOneFile(f, "album.flac", "WAVE");
     }},
    {"FilePerTrackWithPregaps",
     [](const TempFolder& f) {
         // The pregap of track 2 ends the first file; a FLAC file and a WAV.
         writeSound(f.path() / "01.flac", One, Flac);
         // The space in the name checks that the quoted name is read whole.
         writeSound(f.path() / "02 Two.wav", Two, Wav);
         // INDEX 00 lies at sector 25 of the first file and INDEX 01 at sector 0 of the second.
         // Track 2 must start at 30, not 25, and the five pregap sectors are still heard, as the
         // end of One.
         return Made{f.write("album.cue", "FILE \"01.flac\" WAVE\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                          "    INDEX 00 00:00:25\nFILE \"02 Two.wav\" WAVE\n"
                                          "    INDEX 01 00:00:00\n"),
                     {0, 30},
                     One + Two};
     }},
    {"BinPerTrack",
     [](const TempFolder& f) {
         f.write("01.bin", One);
         f.write("02.bin", Two);
         // Both INDEX times are zero because each counts within its own file. The start of track 2
         // has to come from the length of the first file: 70560 / 2352 = 30.
         return Made{f.write("album.cue", "FILE \"01.bin\" BINARY\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\nFILE \"02.bin\" BINARY\n"
                                          "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n"),
                     {0, 30},
                     One + Two};
     }},
    {"Latin1",
     [](const TempFolder& f) {
         f.write("a.bin", One + Two);
         Made made = cueOverOneFile(f, "a.bin", "BINARY");
         // The sheet is read back before write() replaces it, and the title goes in front. A lone
         // E9 byte is not valid UTF-8, so it has to be taken as Latin-1 and come out as the two
         // bytes C3 A9.
         made.sheet = f.write("album.cue", "TITLE \"Caf\xE9\"\n" + readFile(made.sheet));
         made.album = "Caf\xC3\xA9";
         return made;
     }},
    {"ByteOrderMarkCrlfAndLowerCase",
     [](const TempFolder& f) {
         f.write("a.bin", One + Two);
         // The mark must not become part of the first keyword, nor the carriage returns part of a
         // value. The hex escape ends before "title" only because t is not a hex digit; a word
         // starting with a to f would be swallowed by it.
         return Made{f.write("album.cue", "\xEF\xBB\xBFtitle \"Caf\xC3\xA9\"\r\n"
                                          "file \"a.bin\" binary\r\n  track 01 audio\r\n"
                                          "    index 01 00:00:00\r\n  track 02 audio\r\n"
                                          "    index 01 00:00:30\r\n"),
                     {0, 30},
                     One + Two,
                     "Caf\xC3\xA9"};
     }},
    {"ATitleOf30000Characters",
     [](const TempFolder& f) {
         f.write("a.bin", One + Two);
         // The title is expected back whole, so a fixed line buffer or a silent cut would fail the
         // row.
         const std::string title(30'000, 'x');
         return Made{
             f.write("album.cue", "TITLE \"" + title + "\"\nFILE \"a.bin\" BINARY\n" + TwoTracks),
             {0, 30},
             One + Two,
             title};
     }},
    {"TocWithALongTitleEscapesAndUtf8",
     [](const TempFolder& f) {
         f.write("a.bin", swapped(One + Two));
         // The doubled backslashes put octal escapes into the sheet as text. The reader has to
         // decode them: 303 is C3 and 251 is A9, the two UTF-8 bytes of one letter. The long
         // performer only has to be got past; the test compares the album title alone.
         return Made{f.write("album.toc", "CD_DA\nCD_TEXT { LANGUAGE_MAP { 0 : EN }\n"
                                          " LANGUAGE 0 { TITLE \"Caf\\303\\251\" PERFORMER \"" +
                                              std::string(30'000, 'p') +
                                              "\" } }\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:30\n"
                                              "TRACK AUDIO\nFILE \"a.bin\" 00:00:30 00:00:20\n"),
                     {0, 30},
                     One + Two,
                     "Caf\xC3\xA9"};
     }},
    {"TocInLatin1",
     [](const TempFolder& f) {
         writeSound(f.path() / "a.wav", One + Two, Wav);
         // Here the E9 byte stands in the sheet itself, not as an escape, and has to be converted
         // from Latin-1. There is also no LANGUAGE_MAP, and the title must be found without one.
         return Made{f.write("album.toc", "CD_DA\nCD_TEXT { LANGUAGE 0 { TITLE \"Caf\xE9\" } }\n"
                                          "TRACK AUDIO\nAUDIOFILE \"a.wav\" 0 00:00:30\n"
                                          "TRACK AUDIO\nAUDIOFILE \"a.wav\" 00:00:30\n"),
                     {0, 30},
                     One + Two,
                     "Caf\xC3\xA9"};
     }},
    {"AFileNameOf30000Characters",
     [](const TempFolder& f) {
         // No such file is written, as the file system could not hold the name. The system's own
         // message is expected, after the full name.
         return cueOverOneFile(f, std::string(30'000, 'n') + ".wav", "WAVE");
     },
     "album.cue: track 1: FILE \"" + std::string(30'000, 'n') + ".wav\": File name too long"},
    {"WavCalledBinary",
     [](const TempFolder& f) {
         // The sheet says BINARY, but the file starts with a WAV header. The expected sound has no
         // header bytes in it, so the file's content has to count for more than the sheet's word.
         writeSound(f.path() / "album.wav", One + Two, Wav);
         return cueOverOneFile(f, "album.wav", "BINARY");
     }},
    {"SheetOverOneMebibyte",
     [](const TempFolder& f) {
         f.write("a.bin", One + Two);
         // The remark alone is 1,048,576 characters, so the whole sheet is just over one mebibyte.
         // The rest of it is a good sheet with its data file present, which leaves the size as the
         // only ground for refusal.
         return Made{f.write("album.cue", "REM " + std::string(1 << 20, 'r') +
                                              "\nFILE \"a.bin\" BINARY\n" + TwoTracks)};
     },
     "album.cue: larger than a cue sheet or TOC file can be"},
    {"MissingFile",
     [](const TempFolder& f) {
         // The first file is good, so the reason has to name track 2 and its file rather than the
         // sheet as a whole.
         writeSound(f.path() / "01.wav", One, Wav);
         return Made{f.write("album.cue", "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\nFILE \"02.wav\" WAVE\n"
                                          "  TRACK 02 AUDIO\n    INDEX 01 00:00:00\n")};
     },
     "album.cue: track 2: FILE \"02.wav\": No such file or directory"},
    {"UnsupportedFormat",
     [](const TempFolder& f) {
         writeSound(f.path() / "01.wav", One, Wav);
         // Track 3 is in the second file, because tracks 1 and 2 share the first. A reason that
         // counted files instead of tracks would say 2 and fail the row.
         writeSound(f.path() / "03.ogg", Two, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
         return Made{f.write("album.cue", "FILE \"01.wav\" WAVE\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n"
                                          "    INDEX 01 00:00:10\nFILE \"03.ogg\" WAVE\n"
                                          "  TRACK 03 AUDIO\n    INDEX 01 00:00:00\n")};
     },
     "album.cue: track 3: FILE \"03.ogg\": format not supported"},
    {"Mp3",
     [](const TempFolder& f) {
         // Three bytes are enough, as the row expects a refusal and no decoding.
         f.write("01.mp3", "ID3");
         return Made{f.write("album.cue", "FILE \"01.mp3\" MP3\n  TRACK 01 AUDIO\n"
                                          "    INDEX 01 00:00:00\n")};
     },
     "album.cue: track 1: FILE \"01.mp3\": format not supported"},
    {"NotCdRate",
     [](const TempFolder& f) {
         // Only the rate in the header differs; the samples are those of One. The file has no
         // sound for track 2 of the shared sheet, yet the reason expected is the rate, reported
         // for track 1.
         writeSound(f.path() / "album.wav", One, Wav, 48000);
         return cueOverOneFile(f, "album.wav", "WAVE");
     },
     "album.cue: track 1: FILE \"album.wav\": 48000 Hz, not 44100 Hz"},
    {"Mono",
     [](const TempFolder& f) {
         // The stereo samples are stored as one channel, so nothing but the channel count is wrong
         // for a CD.
         writeSound(f.path() / "album.wav", One, Wav, 44100, 1);
         return cueOverOneFile(f, "album.wav", "WAVE");
     },
     "album.cue: track 1: FILE \"album.wav\": 1 channels, not stereo"},
    {"TwentyFourBit",
     [](const TempFolder& f) {
         // The samples have 16-bit values, but the file declares 24 bits, and the declared width
         // is what counts.
         writeSound(f.path() / "album.flac", One, SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
         return cueOverOneFile(f, "album.flac", "WAVE");
     },
     "album.cue: track 1: FILE \"album.flac\": not 16-bit samples"},
    // Never opened, so never waited on.
    {"DataFileIsAFifo",
     [](const TempFolder& f) {
         ::mkfifo((f.path() / "a.bin").c_str(), 0600);
         return cueOverOneFile(f, "a.bin", "BINARY");
     },
     "album.cue: track 1: FILE \"a.bin\": not a regular file"},
    {"RipFileIsAFifo",
     [](const TempFolder& f) {
         ::mkfifo((f.path() / "a.wav").c_str(), 0600);
         // The same check for a sound file named by a TOC. Opening a FIFO that has no writer would
         // block, and the test would hang instead of failing.
         return Made{f.write("album.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"a.wav\" 0\n")};
     },
     "album.toc: track 1: FILE \"a.wav\": not a regular file"},
    {"DataFileIsAFolder",
     [](const TempFolder& f) {
         // A folder can exist under a name that looks like a sound file, so finding the path is
         // not enough.
         std::filesystem::create_directory(f.path() / "a.wav");
         return cueOverOneFile(f, "a.wav", "WAVE");
     },
     "album.cue: track 1: FILE \"a.wav\": not a regular file"},
    {"DataFileIsADevice",
     [](const TempFolder& f) { return cueOverOneFile(f, "/dev/zero", "BINARY"); },
     "album.cue: track 1: FILE \"/dev/zero\": not a regular file"},
    {"SheetIsAFifo",
     [](const TempFolder& f) {
         ::mkfifo((f.path() / "album.cue").c_str(), 0600);
         // Here the sheet itself cannot be read, so the reason names no track.
         return Made{f.path() / "album.cue"};
     },
     "album.cue: not a regular file"},
};

class Rips : public testing::TestWithParam<RipRow>
{
protected:
    // Declared before `out`, whose initialiser uses it; members are initialised in the order of
    // declaration.
    TempFolder folder;
    std::filesystem::path out = folder.path() / "out.raw";
};

TEST_P(Rips, PlayAsDiscsOrAreRefusedWithTheReason)
{
    const RipRow& row = GetParam();
    // Declared before the player, so it is destroyed after it and the fixture outlives every read.
    TempFolder files;
    const Made made = row.make(files);
    // ALSA's file plugin writes the samples it is given to `out`. The raw format adds no header,
    // so the file can be compared directly with the expected sound.
    CdioAlsaPlayer p(made.sheet.string(), "file:FILE=" + out.string() + ",FORMAT=raw",
                     {.speed = 20});
    const CdResult opened = p.open();
    if (!row.refusal.empty()) {
        // The whole text is compared, so the sheet's name, the track number and the file name all
        // count.
        EXPECT_EQ(opened.error, row.refusal);
        return;
    }
    ASSERT_TRUE(opened.ok()) << opened.error;
    const CdDisc disc = p.disc();
    // An assertion that stops the test, because the loop below indexes both lists by the same
    // number.
    ASSERT_EQ(disc.tracks.size(), made.starts.size());
    for (std::size_t i = 0; i < made.starts.size(); ++i)
        EXPECT_EQ(disc.tracks[i].start, made.starts[i]) << "track " << i + 1;
    // The end is one past the last sector: 117600 / 2352 = 50 for the two tones.
    EXPECT_EQ(disc.end, static_cast<CdFrame>(made.sound.size() / SectorBytes));
    EXPECT_EQ(disc.text.album.title, made.album);
    ASSERT_TRUE(p.play(std::nullopt).ok());
    // Playing goes on after play() returns, so the output is read only once the player has
    // stopped.
    ASSERT_TRUE(waitUntil([&] { return p.mode() == CdMode::Stopped; }));
    const std::string heard = readFile(out);
    EXPECT_EQ(heard.size(), made.sound.size());
    // Compared as a bool so that a failure does not print over 100 kilobytes of binary data. The
    // size check above already tells missing or extra sound from altered sound.
    EXPECT_TRUE(heard == made.sound) << "the sound differs";
}

INSTANTIATE_TEST_SUITE_P(Sheets, Rips, testing::ValuesIn(ripRows), CaseName{});

// Track 2 is flagged pre-emphasised: it plays through the de-emphasis
// filter, from where it starts; track 1 plays as it is.
TEST(PreEmphasis, FlaggedTracksPlayDeemphasised)
{
    // Starts a new filter on each call, so the expected track 2 carries no filter state over from
    // track 1. apply() is given the number of stereo frames, half the number of samples.
    const auto filtered = [](std::string bytes) {
        std::vector<std::int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), bytes.size());
        Deemphasis filter;
        filter.apply(samples.data(), samples.size() / 2);
        std::memcpy(bytes.data(), samples.data(), bytes.size());
        return bytes;
    };
    // FLAGS belongs to the track above it and stands before that track's INDEX. Track 1 has none
    // and must stay unfiltered.
    const std::string cueFlagged = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                   "  TRACK 02 AUDIO\n    FLAGS PRE\n    INDEX 01 00:00:30\n";
    const std::vector<
        std::pair<std::string, std::function<std::filesystem::path(const TempFolder&)>>>
        sheets = {
            {"BinCue",
             [&](const TempFolder& f) {
                 f.write("a.bin", One + Two);
                 return f.write("album.cue", "FILE \"a.bin\" BINARY\n" + cueFlagged);
             }},
            {"CueWav",
             [&](const TempFolder& f) {
                 writeSound(f.path() / "a.wav", One + Two, Wav);
                 return f.write("album.cue", "FILE \"a.wav\" WAVE\n" + cueFlagged);
             }},
            {"Toc",
             [](const TempFolder& f) {
                 // The TOC form of the same disc: PRE_EMPHASIS stands between the TRACK line and
                 // its FILE, and the raw data is big-endian.
                 f.write("a.bin", swapped(One + Two));
                 return f.write("album.toc", "CD_DA\nTRACK AUDIO\nFILE \"a.bin\" 0 00:00:30\n"
                                             "TRACK AUDIO\nPRE_EMPHASIS\n"
                                             "FILE \"a.bin\" 00:00:30 00:00:20\n");
             }},
        };
    for (const auto& [name, make] : sheets) {
        TempFolder files;
        const auto out = files.path() / "out.raw";
        CdioAlsaPlayer p(make(files).string(), "file:FILE=" + out.string() + ",FORMAT=raw",
                         {.speed = 20});
        // A failed assertion ends the whole test, so later sheets are not tried; the name tells
        // which one stopped it.
        ASSERT_TRUE(p.open().ok()) << name;
        ASSERT_TRUE(p.play(std::nullopt).ok()) << name;
        ASSERT_TRUE(waitUntil([&] { return p.mode() == CdMode::Stopped; })) << name;
        const std::string heard = readFile(out);
        // Equal to the last bit, so the player has to filter with the same arithmetic and begin
        // exactly at sector 30. A filter begun early would alter the end of One.
        EXPECT_TRUE(heard == One + filtered(Two)) << name;
    }
}

} // namespace
} // namespace loftbar
