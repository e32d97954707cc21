/*
 * Checks by table how a command text is cut into words, with double quotes grouping and no shell
 * meaning given to other characters.
 */
#include "core/command_words.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

struct WordsCase
{
    const char* name;
    const char* text;
    std::vector<std::string> words;
};

class CommandWords : public testing::TestWithParam<WordsCase>
{
};

TEST_P(CommandWords, Split)
{
    EXPECT_EQ(splitCommandWords(GetParam().text), GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandWords,
    testing::Values(
        WordsCase{"empty", "", {}}, WordsCase{"blanksOnly", "  \t ", {}},
        WordsCase{"plain", "xterm -e top ", {"xterm", "-e", "top"}},
        WordsCase{"quotedBlank", "\"/opt/my app/run\" \"a b\"c", {"/opt/my app/run", "a bc"}},
        WordsCase{"emptyQuotes", "prog \"\"", {"prog", ""}},
        WordsCase{"doubledQuoteInside", "prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        WordsCase{"escapedQuote", "prog a\\\"b", {"prog", "a\"b"}},
        WordsCase{"backslashesKept", "prog C:\\dir\\ x\\\\", {"prog", "C:\\dir\\", "x\\\\"}},
        WordsCase{"evenBackslashesBeforeQuote", "prog \"a\\\\\" b", {"prog", "a\\", "b"}},
        WordsCase{"shellCharactersAreText",
                  "echo a;b $(rm x) `id` && |",
                  {"echo", "a;b", "$(rm", "x)", "`id`", "&&", "|"}},
        WordsCase{"unclosedQuote", "prog \"a b", {"prog", "a b"}}),
    testing_support::CaseName());

} // namespace
} // namespace loftbar
