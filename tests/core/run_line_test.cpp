/*
 * Pins down how a line from the run box becomes a program and its parameters, how a leading tilde
 * is expanded, and how a chosen file is turned into such a line. The last of these depends on the
 * first: a path is quoted where needed so that splitRunLine gives it back unchanged, and refused
 * where no spelling would do that.
 */
#include "core/run_line.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

struct RunSplitCase
{
    const char* name;
    const char* line;
    const char* program;
    const char* params;
};

class RunLineSplit : public testing::TestWithParam<RunSplitCase>
{
};

TEST_P(RunLineSplit, Split)
{
    const auto split = splitRunLine(GetParam().line);
    EXPECT_EQ(split.program, GetParam().program);
    EXPECT_EQ(split.params, GetParam().params);
}

// A quote at the very start encloses the program name, and the blank after the closing quote is
// dropped. Without a closing quote the line is split at its first blank and the quote stays in the
// name: "\"/opt/my" and "app". Quotes further on belong to the parameters and are kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLineSplit,
    testing::Values(RunSplitCase{"plain", "mousepad notes.txt", "mousepad", "notes.txt"},
                    RunSplitCase{"alone", "xterm", "xterm", ""},
                    RunSplitCase{"secondBlankKept", "a  b", "a", " b"},
                    RunSplitCase{"quotedName", "\"/opt/my app/run\" -x", "/opt/my app/run", "-x"},
                    RunSplitCase{"quotedNameAlone", "\"/opt/my app\"", "/opt/my app", ""},
                    RunSplitCase{"unclosedQuote", "\"/opt/my app", "\"/opt/my", "app"},
                    RunSplitCase{"quoteLaterIsText", "echo \"a b\"", "echo", "\"a b\""}),
    testing_support::CaseName());

TEST(RunLine, ALeadingTildeIsTheHomeFolder)
{
    // The tilde counts only alone or before a slash, so "~bob/x" and "a~/x" stay as they are, as
    // does a path when the home folder is empty. A slash at the end of the home folder is not
    // doubled: "/" and "~/x" give "/x".
    const struct
    {
        const char* program;
        const char* home;
        const char* expanded;
    } cases[] = {
        {"~", "/home/ann", "/home/ann"},
        {"~/bin/tool", "/home/ann", "/home/ann/bin/tool"},
        {"~/bin/tool", "/home/ann/", "/home/ann/bin/tool"},
        {"~/x", "/", "/x"},
        {"~bob/x", "/home/ann", "~bob/x"},
        {"~/x", "", "~/x"},
        {"a~/x", "/home/ann", "a~/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withHomeFolder(c.program, c.home), c.expanded) << c.program << " " << c.home;
}

struct ChosenFileCase
{
    const char* name;
    std::string path;
    std::string line; // "" when refused
    ChosenFileRefusal refusal;
};

class RunLineChosenFile : public testing::TestWithParam<ChosenFileCase>
{
};

TEST_P(RunLineChosenFile, SplitsBackToThePathOrIsRefused)
{
    const auto& c = GetParam();
    const auto chosen = runLineForChosenFile(c.path);
    EXPECT_EQ(chosen.refusal, c.refusal);
    EXPECT_EQ(chosen.line, c.line);
    // The point of the quoting: an accepted line must split back to the exact path with nothing
    // left over as parameters.
    if (chosen.refusal == ChosenFileRefusal::None) {
        const auto split = splitRunLine(chosen.line);
        EXPECT_EQ(split.program, c.path);
        EXPECT_EQ(split.params, "");
    }
}

// A path with a blank needs quotes, but a quote of its own would then end the name early, so that
// pair is refused. The limit of 250 applies to the finished line: a blank and 248 letters make 249
// characters, and the two quotes bring them to 251.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunLineChosenFile,
    testing::Values(
        ChosenFileCase{"plain", "/usr/bin/xterm", "/usr/bin/xterm", ChosenFileRefusal::None},
        ChosenFileCase{"blankQuoted", "/home/u/my notes.txt", "\"/home/u/my notes.txt\"",
                       ChosenFileRefusal::None},
        ChosenFileCase{"quoteWithoutBlank", "/home/u/q\"x.sh", "/home/u/q\"x.sh",
                       ChosenFileRefusal::None},
        ChosenFileCase{"quoteAndBlank", "/home/u/bin/q\"x y.sh", "",
                       ChosenFileRefusal::CannotBeSplit},
        ChosenFileCase{"quoteAtTheEndAndBlank", "/a b\"", "", ChosenFileRefusal::CannotBeSplit},
        ChosenFileCase{"leadingQuoteClosedLater", "\"a\"b", "", ChosenFileRefusal::CannotBeSplit},
        ChosenFileCase{"lineBreak", "/tmp/a\nb", "", ChosenFileRefusal::ControlCharacter},
        ChosenFileCase{"escape", "/tmp/a\x1b[1mb", "", ChosenFileRefusal::ControlCharacter},
        ChosenFileCase{"250Fit", std::string(250, 'p'), std::string(250, 'p'),
                       ChosenFileRefusal::None},
        ChosenFileCase{"251TooLong", std::string(251, 'p'), "", ChosenFileRefusal::TooLong},
        // The quotes count too.
        ChosenFileCase{"quotesCount", " " + std::string(248, 'p'), "", ChosenFileRefusal::TooLong}),
    testing_support::CaseName());

TEST(RunLine, AboutTextNamesTheProgram)
{
    // Only the beginning is fixed; what follows the name may change freely.
    EXPECT_TRUE(aboutText().starts_with("Quilmark Loftbar "));
}

} // namespace
} // namespace loftbar
