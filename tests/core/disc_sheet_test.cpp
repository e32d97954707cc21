#include "core/disc_sheet.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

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

TEST(CueSheetText, ASheetThatIsNotUtf8IsWindows1252)
{
    EXPECT_EQ(cueSheetText("TITLE \"Caf\xE9 \x93Live\x94\"\n").album.title,
              "Caf\xC3\xA9 \xE2\x80\x9CLive\xE2\x80\x9D");
}

TEST(ReadableCdText, TrimsBlanksAndDropsWhatWouldShowAsGarbage)
{
    EXPECT_EQ(readableCdText("  Title "), "Title");
    EXPECT_EQ(readableCdText("   "), "");
    EXPECT_EQ(readableCdText("Bad\x01"), "");
    EXPECT_EQ(readableCdText("C1 \xC2\x85"), "");
    EXPECT_EQ(readableCdText("Lost \xEF\xBF\xBD"), "");
    EXPECT_EQ(readableCdText("Caf\xE9"), "");
}

TEST(CueFiles, QuotedAndBareNamesWithTheirTypes)
{
    EXPECT_EQ(cueFiles("FILE \"my disc.bin\" BINARY\n  TRACK 01 AUDIO\nfile two.wav WAVE\n"),
              (std::vector<CueFile>{{"my disc.bin", "BINARY"}, {"two.wav", "WAVE"}}));
    EXPECT_TRUE(cueFiles("TRACK 01 AUDIO\n").empty());
}

TEST(TocSheet, FileNamesAreRewrittenAndSwapIsNoticed)
{
    const std::string toc = "CD_DA\nTRACK AUDIO\nSWAP\nAUDIOFILE \"a.bin\" 0 00:01:00\n"
                            "TRACK MODE1_RAW\nDATAFILE \"b.bin\" 00:01:00\n";
    EXPECT_EQ(tocWithFileNames(toc, [](const std::string& name) { return "/d/" + name; }),
              "CD_DA\nTRACK AUDIO\nSWAP\nAUDIOFILE \"/d/a.bin\" 0 00:01:00\n"
              "TRACK MODE1_RAW\nDATAFILE \"/d/b.bin\" 00:01:00\n");
    EXPECT_TRUE(tocSwapsBytes(toc));
    EXPECT_FALSE(tocSwapsBytes("CD_DA\nTRACK AUDIO\nAUDIOFILE \"SWAPPED.bin\" 0\n"));
}

} // namespace
} // namespace loftbar
