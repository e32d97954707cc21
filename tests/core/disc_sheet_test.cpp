/*
 * Checks the reading of CUE and TOC sheets, the texts that describe a disc image, and the layout
 * worked out from them. A sheet is read into a structure with an error string, empty on success;
 * cueLayout and tocLayout then combine it with the lengths of its files into track starts and
 * pieces of sound. Sheet times are minutes, seconds and frames, 75 frames to a second, while file
 * lengths and pieces count samples, 588 to a frame. Other tests cover the disc's titles and the
 * reduced copies of a sheet made for libcdio.
 */
#include "core/disc_layout.h"
#include "core/disc_sheet.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

using testing_support::CaseName;

// What stands before the first TRACK belongs to the album, and later lines to the track they
// follow. The tracks are keyed by number, so a track without text has no entry at all.
TEST(CueSheetText, AlbumBeforeTheFirstTrackThenEachTracks)
{
    const std::string sheet = "PERFORMER \"The Band\"\nTITLE \"Caf\xC3\xA9\"\n"
                              "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"One\"\n"
                              "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    PERFORMER Solo\n"
                              "  TRACK 03 AUDIO\n";
    const CdDiscText text = cueSheetText(sheet);
    EXPECT_EQ(text.album, (CdText{"Caf\xC3\xA9", "The Band"}));
    ASSERT_EQ(text.tracks.size(), 2u); // track 3 says nothing
    EXPECT_EQ(text.tracks[0], (CdText{"One", ""}));
    EXPECT_EQ(text.tracks[1], (CdText{"", "Solo"}));
}

// The curly quotes tell the two single-byte sets apart: 0x93 and 0x94 are quotes in Windows-1252
// but control characters in Latin-1.
TEST(CueSheetText, ASheetThatIsNotUtf8IsWindows1252)
{
    EXPECT_EQ(cueSheetText("TITLE \"Caf\xE9 \x93Live\x94\"\n").album.title,
              "Caf\xC3\xA9 \xE2\x80\x9CLive\xE2\x80\x9D");
}

// One bad character drops the whole text, be it a control character, the replacement character or
// a byte that is not UTF-8. Unlike cueSheetText, this function does not try another character set.
TEST(ReadableCdText, TrimsBlanksAndDropsWhatWouldShowAsGarbage)
{
    EXPECT_EQ(readableCdText("  Title "), "Title");
    EXPECT_EQ(readableCdText("   "), "");
    EXPECT_EQ(readableCdText("Bad\x01"), "");
    EXPECT_EQ(readableCdText("C1 \xC2\x85"), "");
    EXPECT_EQ(readableCdText("Lost \xEF\xBF\xBD"), "");
    EXPECT_EQ(readableCdText("Caf\xE9"), "");
}

// A rip as people keep it: a byte-order mark, CRLF, lower case, a file per
// track with the pregap at the end of the file before, a FLAGS line.
TEST(CueSheet, ARipWithAFilePerTrackAndItsPregaps)
{
    const CueSheet sheet =
        readCueSheet("\xEF\xBB\xBFtitle \"Album\"\r\nfile \"01 One.wav\" wave\r\n"
                     "  track 01 audio\r\n    index 01 00:00:00\r\n"
                     "  track 02 audio\r\n    flags dcp pre\r\n    index 00 00:03:10\r\n"
                     "file \"02 Two.flac\" WAVE\r\n    index 01 00:00:00\r\n"
                     "  TRACK 03 AUDIO\r\n    PREGAP 00:00:30\r\n    INDEX 01 00:01:00\r\n");
    ASSERT_EQ(sheet.error, "");
    EXPECT_EQ(sheet.album.title, "Album");
    ASSERT_EQ(sheet.files.size(), 2u);
    EXPECT_EQ(sheet.files[0], (CueFile{"01 One.wav", "WAVE"}));
    EXPECT_EQ(sheet.files[1], (CueFile{"02 Two.flac", "WAVE"}));
    ASSERT_EQ(sheet.tracks.size(), 3u);
    EXPECT_EQ(sheet.tracks[0].file, 0u);
    // The track belongs to the file of its INDEX 01. Its INDEX 00 lies in the file before, so that
    // file is kept separately in index0File.
    EXPECT_EQ(sheet.tracks[1].file, 1u);
    EXPECT_EQ(sheet.tracks[1].index0, 3 * 75 + 10);
    EXPECT_EQ(sheet.tracks[1].index0File, 0u);
    EXPECT_EQ(sheet.tracks[1].index1, 0);
    EXPECT_TRUE(sheet.tracks[1].preEmphasis);
    EXPECT_FALSE(sheet.tracks[0].preEmphasis);
    EXPECT_EQ(sheet.tracks[2].pregap, 30);
    EXPECT_EQ(sheet.tracks[2].index1, 75);

    DiscLayout layout;
    // Files of 4 s, and of 3 s and a half frame.
    ASSERT_EQ(cueLayout(sheet, {4 * 44100, 3 * 44100 + 294}, layout), "");
    // Track 2 starts with the second file, at 300; its INDEX 00 in the first file does not move
    // it. Track 3 comes 75 frames later, plus the 30 of its PREGAP, which no file holds: 405.
    EXPECT_EQ(layout.starts, (std::vector<CdFrame>{0, 300, 300 + 75 + 30}));
    EXPECT_EQ(layout.preEmphasis, (std::vector<bool>{false, true, false}));
    // A piece is a file, the first sample and the number of samples; without a file it is silence.
    // The second file is cut at frame 75 to let the pregap in. Its last 150 and a half frames are
    // followed by 294 samples of silence, so that the disc ends on a whole frame.
    EXPECT_EQ(layout.pieces, (std::vector<DiscPiece>{{0, 0, 4 * 44100},
                                                     {1, 0, 75 * 588},
                                                     {std::nullopt, 0, 30 * 588},
                                                     {1, 75 * 588, 150 * 588 + 294},
                                                     {std::nullopt, 0, 294}}));
    // The half frame counts as a full one: 225 and a half frames of the second file take up 226.
    EXPECT_EQ(layout.end, 300 + 30 + 226);
}

struct SheetFault
{
    const char* name;
    std::string sheet;
    // The exact message. A fault in a line is named by its line, one seen across lines by its
    // track.
    std::string error;
};

class CueSheetFaults : public testing::TestWithParam<SheetFault>
{
};

TEST_P(CueSheetFaults, NameTheLineOrTrack)
{
    EXPECT_EQ(readCueSheet(GetParam().sheet).error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, CueSheetFaults,
    testing::Values(
        SheetFault{"NoTrack", "FILE \"a.bin\" BINARY\n\x01\xFFgarbage\n", "no TRACK"},
        SheetFault{"TrackBeforeFile", "TRACK 01 AUDIO\n", "line 1: TRACK before any FILE"},
        SheetFault{"BadTime", "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:99:00\n",
                   "line 3: INDEX without a time MM:SS:FF"},
        SheetFault{"NoIndex", "FILE a.wav WAVE\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n",
                   "track 1: no INDEX 01"},
        SheetFault{"Backwards",
                   "FILE a.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\n"
                   "INDEX 01 00:01:00\n",
                   "track 2: INDEX before the track before it"},
        SheetFault{"OutOfOrder",
                   "FILE a.wav WAVE\nTRACK 02 AUDIO\nINDEX 01 00:00:00\nTRACK 01 "
                   "AUDIO\n",
                   "line 4: TRACK 01 out of order"}),
    CaseName{});

// Each line is read in one pass: a title of any length up to the sheet's
// limit is read, never a crash.
TEST(CueSheet, LinesOfAnyLength)
{
    for (const std::size_t length : {std::size_t{30'000}, std::size_t{1} << 20}) {
        const std::string title(length, 'x');
        const std::string sheet = "TITLE \"" + title + "\"\nFILE \"" + title +
                                  ".wav\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
        const CueSheet read = readCueSheet(sheet);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.album.title, title);
        EXPECT_EQ(read.files.at(0).name, title + ".wav");
        EXPECT_EQ(cueSheetText(sheet).album.title, title);
        // The title is dropped and the file renamed, so the copy stays short however long the
        // sheet is.
        EXPECT_EQ(normalisedCueSheet(sheet),
                  "FILE \"disc.bin\" WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    }
}

// Keywords are put in upper case, and the byte-order mark, indents, carriage returns, remarks and
// texts go. The overlong INDEX is replaced by INVALID instead of being cut, so it cannot pass for
// a shorter, valid line.
TEST(CueSheet, TheCopyForLibcdioIsPlainAndShort)
{
    EXPECT_EQ(normalisedCueSheet("\xEF\xBB\xBFrem comment\r\nperformer x\r\nfile \"Disc "
                                 "One.bin\" binary\r\n  track 01 audio\r\n    flags pre\r\n"
                                 "    index 01 00:00:00\r\n  track 02 mode1/2352\r\n"
                                 "    index 01 " +
                                 std::string(100, '0') + "\r\n"),
              "FILE \"disc.bin\" BINARY\nTRACK 01 AUDIO\nFLAGS PRE\nINDEX 01 00:00:00\n"
              "TRACK 02 MODE1/2352\nINVALID\n");
}

TEST(TocSheet, CdTextEscapesAndCharacterSets)
{
    // The character set is settled string by string: \303\251 is UTF-8 for an accented e, while
    // \357 in the next string is not valid UTF-8 and is read as a single-byte character. TRACK
    // AUDIO in the comment starts no track.
    const TocSheet toc =
        readTocSheet("CD_DA\nCD_TEXT { LANGUAGE_MAP { 0 : EN }\n LANGUAGE 0 {\n"
                     "  TITLE \"Caf\\303\\251 \\\"Live\\\"\" PERFORMER \"Na\\357ve\" } }\n"
                     "// a comment: TRACK AUDIO\n"
                     "TRACK AUDIO\nPRE_EMPHASIS\nCD_TEXT { LANGUAGE 0 { TITLE \"M\xC3\xBC"
                     "de\" } }\n"
                     "AUDIOFILE \"a.wav\" 0 00:02:00\nTRACK AUDIO\nNO PRE_EMPHASIS\n"
                     "CD_TEXT { LANGUAGE 0 { TITLE \"Gr\xFC\xDF\" PERFORMER \"SWAP\" } }\n"
                     "AUDIOFILE \"a.wav\" 00:02:00 88200\nSTART 00:00:30\n");
    ASSERT_EQ(toc.error, "");
    EXPECT_EQ(toc.album, (CdText{"Caf\xC3\xA9 \"Live\"", "Na\xC3\xAFve"}));
    ASSERT_EQ(toc.tracks.size(), 2u);
    EXPECT_EQ(toc.tracks[0].text.title, "M\xC3\xBC"
                                        "de");
    EXPECT_EQ(toc.tracks[1].text, (CdText{"Gr\xC3\xBC\xC3\x9F", "SWAP"}));
    EXPECT_TRUE(toc.tracks[0].preEmphasis);
    EXPECT_FALSE(toc.tracks[1].preEmphasis);
    // SWAP occurs here just as a performer's name in quotes, which must not count as the keyword.
    EXPECT_FALSE(toc.swap);
    // A name is listed once for each AUDIOFILE, even when it repeats, so tocLayout takes two
    // lengths for the one file.
    EXPECT_EQ(toc.files, (std::vector<std::string>{"a.wav", "a.wav"}));
    // A time is converted to samples, 2 s being 150 frames of 588, but a plain number such as
    // 88200 is a count of samples already.
    EXPECT_EQ(toc.tracks[1].pieces.at(0).from, 150 * 588);
    EXPECT_EQ(toc.tracks[1].pieces.at(0).samples, 88200);
    EXPECT_EQ(toc.tracks[1].start, 30 * 588);

    DiscLayout layout;
    ASSERT_EQ(tocLayout(toc, {5 * 44100, 5 * 44100}, layout), "");
    // Track 1 fills 150 frames. START puts the beginning of track 2 another 30 frames in, at 180,
    // without adding to the length of the disc.
    EXPECT_EQ(layout.starts, (std::vector<CdFrame>{0, 180}));
    EXPECT_EQ(layout.end, 150 + 150);
    // Track 2 reads 2 s from the 2 s mark and so needs 4 s of a file that now has 3.
    EXPECT_EQ(tocLayout(toc, {5 * 44100, 3 * 44100}, layout),
              "track 2: FILE \"a.wav\" ends before the track");
    // Found by fuzzing: a START past the track's end put it after the next.
    TocSheet past = toc;
    // Track 2 is 88200 samples long, which is 150 frames, so 151 is one frame too far.
    past.tracks[1].start = 151 * 588;
    EXPECT_EQ(tocLayout(past, {5 * 44100, 5 * 44100}, layout),
              "track 2: START past the track's end");
}

TEST(TocSheet, TheCopyForLibcdioNamesFilesAndKeepsNoCdText)
{
    const std::string toc = "CD_DA\nCD_TEXT {\n LANGUAGE 0 { TITLE \"" + std::string(30'000, 't') +
                            "\" }\n}\nTRACK AUDIO\nAUDIOFILE \"a.bin\" SWAP 0 00:01:00\n"
                            "TRACK MODE1_RAW\nDATAFILE \"b.bin\" 00:01:00\n";
    // The CD_TEXT block goes with its nested braces, leaving the line end after it. The function
    // renames the files of AUDIOFILE and DATAFILE alike, while SWAP and the times are kept.
    EXPECT_EQ(tocWithFileNames(toc, [](const std::string& name) { return "/d/" + name; }),
              "CD_DA\n\nTRACK AUDIO\nAUDIOFILE \"/d/a.bin\" SWAP 0 00:01:00\n"
              "TRACK MODE1_RAW\nDATAFILE \"/d/b.bin\" 00:01:00\n");
    EXPECT_TRUE(readTocSheet(toc).swap);
}

} // namespace
} // namespace loftbar
