#include "core/text.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

TEST(Text, Utf8Validation)
{
    EXPECT_TRUE(isValidUtf8("plain"));
    EXPECT_TRUE(isValidUtf8("K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80"));
    EXPECT_FALSE(isValidUtf8("K\xE4se"));          // Windows-1252 ä
    EXPECT_FALSE(isValidUtf8("\xC3"));             // cut short
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));         // overlong
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
}

TEST(Text, Windows1252Decoding)
{
    EXPECT_EQ(windows1252ToUtf8("K\xE4se \x80 \xA9 \x81"),
              "K\xC3\xA4se \xE2\x82\xAC \xC2\xA9 \xEF\xBF\xBD");
}

TEST(Text, CutsCountCharactersNotBytes)
{
    std::string text = "\xC3\xA4\xC3\xB6\xC3\xBC"; // äöü
    cutToCharacters(text, 2);
    EXPECT_EQ(text, "\xC3\xA4\xC3\xB6");
    EXPECT_EQ(firstCharacters("abc", 5), "abc");
    EXPECT_EQ(firstCharacters("abc", 0), "");
}

TEST(Text, CutsCountAnInvalidByteAsOneCharacter)
{
    // Continuation bytes with no start byte, a start byte cut short, a
    // Windows-1252 text: each byte counts.
    EXPECT_EQ(firstCharacters(std::string(400, '\x80'), 255), std::string(255, '\x80'));
    EXPECT_EQ(firstCharacters("\xE2\x82x\xC3\xA4", 3), "\xE2\x82x");
    EXPECT_EQ(firstCharacters("K\xE4se", 2), "K\xE4");
    EXPECT_EQ(firstCharacters("\xF0\x9F\x98\x80\xFF", 1), "\xF0\x9F\x98\x80");
}

} // namespace
} // namespace loftbar
