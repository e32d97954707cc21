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

TEST(RunLine, ChosenFileIsQuotedAndNeverCut)
{
    EXPECT_EQ(runLineForChosenFile("/usr/bin/xterm"), "/usr/bin/xterm");
    EXPECT_EQ(runLineForChosenFile("/home/u/my notes.txt"), "\"/home/u/my notes.txt\"");
    EXPECT_EQ(runLineForChosenFile(std::string(250, 'p')), std::string(250, 'p'));
    EXPECT_EQ(runLineForChosenFile(std::string(251, 'p')), std::nullopt);
    // The quotes count too.
    EXPECT_EQ(runLineForChosenFile(" " + std::string(248, 'p')), std::nullopt);
}

TEST(RunLine, AboutTextNamesTheProgram)
{
    EXPECT_TRUE(aboutText().starts_with("Quilmark Loftbar "));
}

} // namespace
} // namespace loftbar
