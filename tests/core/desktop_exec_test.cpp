/*
 * Follows a command from the Exec value of a desktop file to a line that can be run. splitExec
 * turns the value into words, expandFieldCodes replaces or drops the % codes in them, inTerminal
 * puts a terminal's command in front, and runLineFor joins words into one line, quoting where
 * needed. Each step has tests of its own with fixed input. The splitting rows also go through
 * parseDesktopEntry, since a file's value carries two layers of escapes.
 */
#include "core/desktop_entry.h"
#include "core/desktop_exec.h"
#include "core/run_line.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace loftbar {
namespace {

using Words = std::vector<std::string>;

// Exec as written in the file: the string escapes are undone first, then
// the quoting, as a reader of the file does.
struct SplitCase
{
    std::string name;
    std::string written;
    // No value means that the command is refused as a whole; words read before the fault are not
    // returned.
    std::optional<Words> words;
};

class SplitExec : public testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitExec, Words)
{
    // The parser must come first. Given the written text directly, splitExec would meet twice the
    // backslashes: \\$ in the file has to arrive as \$ to become a plain dollar sign.
    const auto entry = parseDesktopEntry("[Desktop Entry]\nExec=" + GetParam().written + "\n", "C");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(splitExec(entry->exec), GetParam().words);
}

// Quotes group but do not end a word, so a"b c"d is the one word "ab cd", and an empty pair of
// quotes still makes an empty word. A line of blanks is refused like an unclosed quote, so a
// result that has a value names a program.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitExec,
    testing::Values(
        SplitCase{"plain", "gnome-calculator", Words{"gnome-calculator"}},
        SplitCase{"blanksSeparate", "vlc  --started-from-file\t%U",
                  Words{"vlc", "--started-from-file", "%U"}},
        SplitCase{"quotedWord", "\"/opt/My App/run\" --x", Words{"/opt/My App/run", "--x"}},
        // Four backslashes in the file are one literal backslash in a quoted word.
        SplitCase{"literalBackslash", "echo \"a\\\\\\\\b\"", Words{"echo", "a\\b"}},
        // "\\$" is a literal dollar sign in a quoted word.
        SplitCase{"literalDollar", "sh -c \"echo \\\\$HOME\"", Words{"sh", "-c", "echo $HOME"}},
        SplitCase{"escapedQuoteAndBacktick", "sh -c \"echo \\\\\"q\\\\\" \\\\`x\\\\`\"",
                  Words{"sh", "-c", "echo \"q\" `x`"}},
        SplitCase{"otherBackslashInQuotesStays", "printf \"a\\\\nb\"", Words{"printf", "a\\nb"}},
        SplitCase{"singleQuotesGroup", "sh -c 'echo \"hi\" there'",
                  Words{"sh", "-c", "echo \"hi\" there"}},
        SplitCase{"quotedPartsJoin", "a\"b c\"d", Words{"ab cd"}},
        SplitCase{"emptyQuotedWord", "prog \"\" x", Words{"prog", "", "x"}},
        SplitCase{"unclosedDoubleQuote", "prog \"open", std::nullopt},
        SplitCase{"unclosedSingleQuote", "prog 'open", std::nullopt},
        SplitCase{"onlyBlanks", "   ", std::nullopt}),
    testing_support::CaseName());

struct FieldCase
{
    std::string name;
    Words words;
    Words expanded;
};

class FieldCodes : public testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldCodes, Expanded)
{
    // The order is icon, name, path of the desktop file, for %i, %c and %k.
    const FieldCodeValues values{"calc-icon", "Calculator", "/usr/share/applications/calc.desktop"};
    EXPECT_EQ(expandFieldCodes(GetParam().words, values), GetParam().expanded);
}

// A word that is nothing but a file code disappears, while inside a longer word just the code
// goes: "--file=%f" leaves "--file=". %i grows into two words. %% is taken as a pair, so "%%f"
// gives "%f" and is not read again as a file code.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldCodes,
    testing::Values(FieldCase{"fileCodesGo", {"p", "%f", "%F", "%u", "%U"}, {"p"}},
                    FieldCase{
                        "deprecatedCodesGo", {"p", "%d", "%D", "%n", "%N", "%v", "%m"}, {"p"}},
                    FieldCase{"fileCodeInAWord", {"p", "--file=%f"}, {"p", "--file="}},
                    FieldCase{"icon", {"p", "%i"}, {"p", "--icon", "calc-icon"}},
                    FieldCase{"name", {"p", "--title=%c"}, {"p", "--title=Calculator"}},
                    FieldCase{"file", {"p", "%k"}, {"p", "/usr/share/applications/calc.desktop"}},
                    FieldCase{"percent", {"printf", "100%%", "%%f"}, {"printf", "100%", "%f"}},
                    FieldCase{"trailingPercent", {"p", "50%"}, {"p", "50%"}},
                    FieldCase{"unknownCode", {"p", "a%zb"}, {"p", "ab"}}),
    testing_support::CaseName());

TEST(FieldCodes, IconWithoutIconGivesNoWords)
{
    EXPECT_EQ(expandFieldCodes({"p", "%i", "x"}, {"", "N", "/f"}), (Words{"p", "x"}));
}

// The option is chosen by the program's file name, so a full path to gnome-terminal still gets
// "--".
TEST(InTerminal, EachTerminalsOwnOption)
{
    EXPECT_EQ(inTerminal("x-terminal-emulator", {"htop"}),
              (Words{"x-terminal-emulator", "-e", "htop"}));
    EXPECT_EQ(inTerminal("/usr/bin/gnome-terminal", {"htop", "-d", "5"}),
              (Words{"/usr/bin/gnome-terminal", "--", "htop", "-d", "5"}));
    EXPECT_EQ(inTerminal("xfce4-terminal", {"mc"}), (Words{"xfce4-terminal", "-x", "mc"}));
    // The terminal is itself a command line: it is split with its quotes, and its own options stay
    // before -e.
    EXPECT_EQ(inTerminal("xterm -fa \"DejaVu Sans Mono\"", {"mc"}),
              (Words{"xterm", "-fa", "DejaVu Sans Mono", "-e", "mc"}));
    // Without a terminal the words come back unchanged.
    EXPECT_EQ(inTerminal("", {"mc"}), (Words{"mc"}));
}

struct RunLineCase
{
    std::string name;
    Words arguments;
    // Empty when the words cannot be written as a run line.
    std::string line;
};

class RunLineFor : public testing::TestWithParam<RunLineCase>
{
};

TEST_P(RunLineFor, Line)
{
    EXPECT_EQ(runLineFor(GetParam().arguments), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunLineFor,
    testing::Values(
        RunLineCase{"programAlone", {"gnome-calculator"}, "gnome-calculator"},
        RunLineCase{"plainWords", {"vlc", "--started-from-file"}, "vlc --started-from-file"},
        RunLineCase{"blankInWord", {"sh", "-c", "echo hi"}, "sh -c \"echo hi\""},
        RunLineCase{"quoteInWord", {"sh", "-c", "echo \"q\""}, "sh -c \"echo \\\"q\\\"\""},
        RunLineCase{"trailingBackslash", {"p", "a b\\"}, "p \"a b\\\\\""},
        RunLineCase{"emptyWord", {"p", ""}, "p \"\""},
        RunLineCase{"programWithBlank", {"/opt/My App/run", "-x"}, "\"/opt/My App/run\" -x"},
        RunLineCase{"programWithBlankAndQuote", {"/opt/a \"b\"/run"}, ""},
        RunLineCase{"newlineInWord", {"p", "a\nb"}, ""},
        RunLineCase{"tabInWord", {"p", "a\tb"}, ""}, RunLineCase{"programAtHome", {"~/bin/p"}, ""},
        RunLineCase{"tildeInAParameter", {"p", "~/x"}, "p ~/x"},
        RunLineCase{"tooLong", {"p", std::string(RunLineMaxLength, 'x')}, ""},
        RunLineCase{"nothing", {}, ""}),
    testing_support::CaseName());

} // namespace
} // namespace loftbar
