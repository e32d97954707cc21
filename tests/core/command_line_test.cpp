/*
 * Tests how program arguments are joined to one line, how that line is split back into parameters
 * and what is then done with it. The fixed cases call the joining, splitting and command-building
 * functions directly. The table sends whole lines through actOnCommandLine to a Launcher whose
 * starter and error box only record, so no program runs.
 */
#include "core/command_line.h"
#include "core/settings.h"
#include "fakes.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

using testing_support::RecordingErrorBox;
using testing_support::RecordingStarter;

TEST(CommandLine, ArgumentsAreJoinedAndSplitAgain)
{
    const std::vector<std::string> none;
    EXPECT_EQ(commandLineParameters(joinArguments(none)), std::vector<std::string>{});
    const std::vector<std::string> emptyArgument{""};
    // Splitting yields no empty parameters, so an empty argument is lost on the way and gives the
    // same result as no arguments.
    EXPECT_EQ(commandLineParameters(joinArguments(emptyArgument)), std::vector<std::string>{});
    const std::vector<std::string> blankInside{"@ x"};
    EXPECT_EQ(commandLineParameters(joinArguments(blankInside)),
              (std::vector<std::string>{"@", "x"}));
    // Tab, \x01 and blank in a row act as one separator. Quotes do not group here: the blanks
    // inside them still split.
    EXPECT_EQ(commandLineParameters("\"a  b\"\t\x01 c"),
              (std::vector<std::string>{"\"a", "b\"", "c"}));
}

struct ModeCase
{
    const char* name;
    const char* commandLine;
    bool quits;
    std::vector<std::string> started;
};

class CommandLineModes : public testing::TestWithParam<ModeCase>
{
};

TEST_P(CommandLineModes, StartWhatTheLineAsks)
{
    TBarSettings settings;
    // Slots 1 and 7 are filled with gaps between them, so skipping or shifting empty slots would
    // no longer match startList.
    settings.RunFirst[1] = "first";
    settings.RunFirst[7] = "second arg";
    RecordingStarter starter;
    RecordingErrorBox box;
    Launcher launcher(starter, box);

    EXPECT_EQ(actOnCommandLine(GetParam().commandLine, settings, launcher), GetParam().quits);
    EXPECT_EQ(starter.directStarts, GetParam().started);
    EXPECT_TRUE(starter.shellCalls.empty());
    EXPECT_TRUE(box.shown.empty());
}

// The start list hands every entry over in order, the empty ones too.
const std::vector<std::string> startList = {"", "first", "", "", "", "", "", "second arg", "", ""};

// The first parameter decides, with exact case: "ExIt more words" quits, while "exit" is started
// as a command. A command is rebuilt from the parameters with one blank after each, which is why
// the expected texts end in a blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineModes,
    testing::Values(ModeCase{"none", "", false, startList},
                    ModeCase{"blanksOnly", "  \t", false, startList},
                    ModeCase{"exitExactly", "ExIt", true, startList},
                    ModeCase{"exitWithMore", "ExIt more words", true, startList},
                    ModeCase{"exitLowerCase", "exit", false, {"exit "}},
                    ModeCase{"exitUpperCase", "EXIT", false, {"EXIT "}},
                    ModeCase{"at", "@", false, {}}, ModeCase{"atWithMore", "@ x y", false, {}},
                    ModeCase{"atGluedIsACommand", "@x", false, {"@x "}},
                    ModeCase{
                        "twoParameters", "mousepad  readme.txt", false, {"mousepad readme.txt "}},
                    ModeCase{"quotesKept", "\"a  b\"", false, {"\"a b\" "}}),
    testing_support::CaseName());

TEST(CommandLine, LongCommandIsCutTo255Characters)
{
    const std::string word(200, 'w');
    const std::vector<std::string> parameters{word, word};
    const auto command = commandFromParameters(parameters);
    // 200 + 1 + 200 makes 401 characters; the cut at 255 keeps the first word, the blank and 54
    // characters of the second.
    EXPECT_EQ(command, (word + " " + word).substr(0, 255));

    // Bytes that are not UTF-8 count one a character.
    const std::vector<std::string> notUtf8{std::string(400, '\x80')};
    EXPECT_EQ(commandFromParameters(notUtf8), std::string(255, '\x80'));
}

} // namespace
} // namespace loftbar
