/*
 * Checks how numbers and texts are read from an INI-style profile. Integer parsing is tested alone
 * first, then ProfileReader is given a text or a stream together with the list of wanted keys, and
 * its values are asked for by section and key with a fallback. The later tests cover values split
 * between two reads of the stream, readers that are copied or moved, and numbers and booleans that
 * are converted from the value text.
 */
#include "core/profile.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

namespace loftbar {
namespace {

struct IntegerCase
{
    const char* name;
    const char* text;
    // Holds nullopt when the text is refused as a whole; no case yields the number read so far.
    std::optional<std::int32_t> value;
};

class ProfileInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(ProfileInteger, Parse)
{
    EXPECT_EQ(parseProfileInteger(GetParam().text), GetParam().value);
}

// Leading blanks and a sign may stand before decimal digits or a $ marker, but 0x counts only at
// the very start, so "-$1F" is -31 while "-0x1F" and " 0x1F" are refused. Hex digits fill a 32-bit
// pattern, which makes $FFFFFFFF -1. Leading zeros don't count towards the width, yet a ninth
// significant digit is refused. Anything left over after the digits, even a blank, refuses the
// whole text.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileInteger,
    testing::Values(
        IntegerCase{"decimal", "42", 42}, IntegerCase{"negative", "-5", -5},
        IntegerCase{"plusSign", "+7", 7}, IntegerCase{"leadingBlank", "  12", 12},
        IntegerCase{"hexLower0x", "0x1F", 31}, IntegerCase{"hexUpper0X", "0X1f", 31},
        IntegerCase{"dollarHex", "$1F", 31}, IntegerCase{"negativeDollarHex", "-$1F", -31},
        IntegerCase{"hexZero", "0x0", 0}, IntegerCase{"hexAllOnesIsMinusOne", "$FFFFFFFF", -1},
        IntegerCase{"hexLeadingZeros", "$00000000FF", 255},
        IntegerCase{"hexTooWide", "$100000000", std::nullopt},
        IntegerCase{"maxInt", "2147483647", 2147483647},
        IntegerCase{"minInt", "-2147483648", INT32_MIN},
        IntegerCase{"pastMax", "2147483648", std::nullopt},
        IntegerCase{"pastMin", "-2147483649", std::nullopt},
        IntegerCase{"hugeDecimal", "99999999999999999999999", std::nullopt},
        IntegerCase{"empty", "", std::nullopt}, IntegerCase{"signOnly", "-", std::nullopt},
        IntegerCase{"markerOnly0x", "0x", std::nullopt},
        IntegerCase{"markerOnlyDollar", "$", std::nullopt},
        IntegerCase{"unit", "12px", std::nullopt},
        IntegerCase{"trailingBlank", "12 ", std::nullopt},
        IntegerCase{"innerBlank", "1 2", std::nullopt},
        IntegerCase{"0xOnlyAtStart", "-0x1F", std::nullopt},
        IntegerCase{"blankBefore0x", " 0x1F", std::nullopt},
        IntegerCase{"signAfterMarker", "0x-1", std::nullopt},
        IntegerCase{"word", "yes", std::nullopt}, IntegerCase{"badHexDigit", "$1G", std::nullopt}),
    testing_support::CaseName());

// `text` (ASCII and UTF-8) as UTF-16 with a byte-order mark.
std::string utf16(std::u16string_view text, bool bigEndian)
{
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text) {
        // Each unit is split without a look at its meaning, so a surrogate pair goes out as two
        // units and a lone surrogate passes through for the reader to deal with. U+20AC gives high
        // 0x20 and low 0xAC, written in that order for big-endian and swapped for little-endian.
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += bigEndian ? high : low;
        out += bigEndian ? low : high;
    }
    return out;
}

// The spelling here differs on purpose from some of the files below, such as "LEFT" under
// "[position]", since names are matched without regard to case.
const std::vector<ProfileKey> wanted = {
    {"Position", "Left"}, {"Position", "top"}, {"Fonts", "sample"}, {"Fonts", "Show"}};

struct TextCase
{
    const char* name;
    // A std::string and not a plain pointer, because one case has a NUL inside its text and others
    // are built at run time.
    std::string file;
    const char* section;
    const char* key;
    std::string expected; // "<default>" when the fallback is expected
};

class ProfileText : public testing::TestWithParam<TextCase>
{
};

TEST_P(ProfileText, Read)
{
    const auto& c = GetParam();
    const ProfileReader profile(c.file, wanted);
    // The fallback can't be mistaken for a value in the file, so a key that is present but empty
    // ("") is told apart from one that is missing.
    EXPECT_EQ(profile.readText(c.section, c.key, "<default>"), c.expected);
}

// The first value of a key wins, even when its section is opened again later, but a reopened
// section can still add new keys. A header without its closing bracket leaves the section before
// it in force. Quotes come off only as a pair. Bytes that are not valid UTF-8 are read as
// Windows-1252, where E4 is a-umlaut and 80 the euro sign; a lone UTF-16 surrogate becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileText,
    testing::Values(
        TextCase{"plain", "[Position]\nLeft=10\n", "Position", "Left", "10"},
        TextCase{"namesIgnoreCase", "[position]\nLEFT=10\n", "Position", "Left", "10"},
        TextCase{"blanksTrimmed", "  [ Position ]  \n  Left  =  10  \n", "Position", "Left", "10"},
        TextCase{"quotesRemoved", "[Fonts]\nsample=\" a b \"\n", "Fonts", "sample", " a b "},
        TextCase{"lonelyQuoteKept", "[Fonts]\nsample=\"abc\n", "Fonts", "sample", "\"abc"},
        TextCase{"emptyValueIsEmpty", "[Fonts]\nsample=\n", "Fonts", "sample", ""},
        TextCase{"commentIgnored", "[Fonts]\n;sample=x\n", "Fonts", "sample", "<default>"},
        TextCase{"firstKeyWins", "[Fonts]\nsample=one\nsample=two\n", "Fonts", "sample", "one"},
        TextCase{"firstKeyWinsAcrossSections", "[Fonts]\nsample=one\n[Fonts]\nsample=two\n",
                 "Fonts", "sample", "one"},
        TextCase{"repeatedSectionMerged", "[Fonts]\nShow=1\n[Position]\n[Fonts]\nsample=s\n",
                 "Fonts", "sample", "s"},
        TextCase{"otherSectionNotRead", "[Position]\nsample=x\n", "Fonts", "sample", "<default>"},
        TextCase{"keyBeforeAnySection", "sample=x\n[Fonts]\n", "Fonts", "sample", "<default>"},
        TextCase{"missingSection", "", "Fonts", "sample", "<default>"},
        TextCase{"crlfLines", "[Fonts]\r\nsample=x\r\n", "Fonts", "sample", "x"},
        TextCase{"emptyKeyIgnored", "[Fonts]\n=sample=x\n sample = y\n", "Fonts", "sample", "y"},
        TextCase{"valueKeepsEquals", "[Fonts]\nsample=a=b\n", "Fonts", "sample", "a=b"},
        TextCase{"byteOrderMark", "\xEF\xBB\xBF[Fonts]\nsample=x\n", "Fonts", "sample", "x"},
        TextCase{"unclosedSectionIgnored", "[Fonts]\n[Position\nsample=x\n", "Fonts", "sample",
                 "x"},
        TextCase{"nulEndsValue", std::string("[Fonts]\nsample=ab\0cd\n", 19), "Fonts", "sample",
                 "ab"},
        TextCase{"utf16LittleEndian", utf16(u"[Fonts]\r\nsample=K\u00E4se \U0001F600\r\n", false),
                 "Fonts", "sample", "K\xC3\xA4se \xF0\x9F\x98\x80"},
        TextCase{"utf16BigEndian", utf16(u"[Fonts]\nsample=\u20AC\n", true), "Fonts", "sample",
                 "\xE2\x82\xAC"},
        TextCase{"utf16LoneSurrogateReplaced",
                 utf16(u"[Fonts]\nsample=a" + std::u16string(1, 0xD800) + u"b\n", false), "Fonts",
                 "sample",
                 "a\xEF\xBF\xBD"
                 "b"},
        TextCase{"utf8Kept", "[Fonts]\nsample=K\xC3\xA4se\n", "Fonts", "sample", "K\xC3\xA4se"},
        TextCase{"windows1252Fallback", "[Fonts]\nsample=K\xE4se \x80\n", "Fonts", "sample",
                 "K\xC3\xA4se \xE2\x82\xAC"},
        TextCase{"cutTo255Characters", "[Fonts]\nsample=" + std::string(300, 'x') + "\n", "Fonts",
                 "sample", std::string(255, 'x')},
        TextCase{"cutCountsCharacters",
                 "[Fonts]\nsample=" +
                     [] {
                         // 300 two-byte characters, 600 bytes: a cut by bytes would stop after 127
                         // characters and leave half of the next one.
                         std::string s;
                         for (int i = 0; i < 300; ++i)
                             s += "\xC3\xA4";
                         return s;
                     }() +
                     "\n",
                 "Fonts", "sample",
                 [] {
                     // 255 characters remain, which are 510 bytes.
                     std::string s;
                     for (int i = 0; i < 255; ++i)
                         s += "\xC3\xA4";
                     return s;
                 }()}),
    testing_support::CaseName());

TEST(ProfileReader, ValuesAcrossBufferEdgesReadWhole)
{
    // The stream is read in pieces of 64 KiB: let an edge fall on every byte
    // of a value, in UTF-8 and in UTF-16.
    constexpr std::size_t piece = 64 * 1024;
    // Seven bytes with the quotes; the two-byte a-umlaut makes a split inside one character
    // possible.
    const std::string value = "\"K\xC3\xA4se\"";
    // The number of value bytes that lie before the edge. At 3 the edge separates C3 from A4, at 7
    // it falls between the closing quote and the newline, and at 8 the newline is read with the
    // first piece too.
    for (std::size_t before = 1; before <= value.size() + 1; ++before) {
        const std::string head = "[Fonts]\nsample=";
        // One long comment line as filler. Together with its newline and the head it ends exactly
        // `before` bytes short of the piece, so the value starts there.
        const std::string padding(piece - before - head.size() - 1, ';');
        std::istringstream in(padding + "\n" + head + value + "\n");
        EXPECT_EQ(ProfileReader(in, wanted).readText("Fonts", "sample", "-"), "K\xC3\xA4se")
            << before;

        const std::u16string wide = u"[Fonts]\nsample=K\U0001F600\n";
        // Half as many units as bytes, since each unit takes two bytes. Even steps are written
        // big-endian and odd steps little-endian.
        std::istringstream in16(
            utf16(std::u16string(piece / 2 - before, u';') + u"\n" + wide, before % 2 == 0));
        EXPECT_EQ(ProfileReader(in16, wanted).readText("Fonts", "sample", "-"), "K\xF0\x9F\x98\x80")
            << before;
    }
}

TEST(ProfileReader, CopiesAndMovesKeepTheirValues)
{
    // A text short enough to live inside a string object of its own.
    const std::vector<ProfileKey> keys = {{"F", "s"}};
    ProfileReader original("[F]\ns=x", keys);
    ProfileReader moved(std::move(original));
    // Gives the moved-from reader new contents. If `moved` still referred to storage inside
    // `original`, it would now show "y" or garbage.
    original = ProfileReader("[F]\ns=y", keys);
    // Copied from the reader that was itself moved into, so both kinds of transfer are chained.
    const ProfileReader copy = moved;
    EXPECT_EQ(moved.readText("F", "s", "-"), "x");
    EXPECT_EQ(copy.readText("F", "s", "-"), "x");
    EXPECT_EQ(original.readText("F", "s", "-"), "y");
}

TEST(ProfileNumbers, IntegerAndBooleanUseTheValueText)
{
    const ProfileReader profile("[Position]\nLeft=\"12 \"\ntop=\" 0x1F\"\n"
                                "[Fonts]\nShow=yes\n",
                                wanted);
    // The quotes come off, but the converter still sees the blank.
    EXPECT_EQ(profile.readInteger("Position", "Left", 50), 50);
    // The blank before 0x makes the text no number, as in the parser cases, so the fallback comes
    // back and not 31.
    EXPECT_EQ(profile.readInteger("Position", "top", 1), 1);
    // "yes" is no number either. Asking with both fallbacks shows that the answer is the fallback
    // and not a fixed value.
    EXPECT_FALSE(profile.readBool("Fonts", "Show", false));
    EXPECT_TRUE(profile.readBool("Fonts", "Show", true));
    EXPECT_TRUE(profile.readBool("Fonts", "Missing", true));
}

} // namespace
} // namespace loftbar
