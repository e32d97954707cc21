/*
 * Covers the list of commands once run, from remembering a line to stepping through the list with
 * the arrow keys. Lists run from newest to oldest throughout: remember() puts a line in front,
 * parseHistory and formatHistory keep that order in text, and HistoryStepper walks from the front
 * towards the back. The tables hold an input and its expected result, and the stepping tests
 * replay a sequence of keys against one stepper.
 */
#include "core/run_history.h"
#include "support/case_name.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace loftbar {
namespace {

using Lines = std::vector<std::string>;

struct RememberCase
{
    std::string name;
    Lines before;
    std::string line;
    Lines after;
};

class HistoryRemember : public testing::TestWithParam<RememberCase>
{
};

TEST_P(HistoryRemember, Remember)
{
    RunHistory history;
    history.replace(GetParam().before);
    history.remember(GetParam().line);
    EXPECT_EQ(history.lines(), GetParam().after);
}

// Index 0 is the newest. A line already in the list moves to the front instead of appearing twice:
// "c" on {a, b, c} gives {c, a, b}. A line that is empty or holds a line break, an escape or
// broken UTF-8 leaves the list unchanged, while a tab is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryRemember,
    testing::Values(RememberCase{"first", {}, "xterm", {"xterm"}},
                    RememberCase{"newestInFront", {"a", "b"}, "c", {"c", "a", "b"}},
                    RememberCase{"againMovesToFront", {"a", "b", "c"}, "c", {"c", "a", "b"}},
                    RememberCase{"emptyNotKept", {"a"}, "", {"a"}},
                    // Written, it would come back as two lines, one never run.
                    RememberCase{"lineBreakNotKept", {"a"}, "probe nl1\nsecond-line arg", {"a"}},
                    RememberCase{"escapeNotKept", {"a"}, "echo \x1b[31m", {"a"}},
                    RememberCase{"invalidUtf8NotKept", {"a"}, "caf\xE9", {"a"}},
                    RememberCase{"tabKept", {"a"}, "a\tb", {"a\tb", "a"}}),
    testing_support::CaseName());

TEST(RunHistory, KeepsAtMostTheCapDroppingTheOldest)
{
    Lines full;
    for (std::size_t i = 0; i < HistoryMaxLines; ++i)
        full.push_back("line " + std::to_string(i));
    RunHistory history;
    history.replace(full);
    history.remember("new");
    ASSERT_EQ(history.lines().size(), HistoryMaxLines);
    EXPECT_EQ(history.lines().front(), "new");
    EXPECT_EQ(history.lines().back(), "line " + std::to_string(HistoryMaxLines - 2));
}

struct ParseCase
{
    std::string name;
    std::string text;
    Lines lines;
};

class HistoryParse : public testing::TestWithParam<ParseCase>
{
};

TEST_P(HistoryParse, Parse)
{
    EXPECT_EQ(parseHistory(GetParam().text), GetParam().lines);
}

// Unfit lines are skipped one by one and their neighbours survive. Length is not cut: 250
// characters are kept, 251 drop the line. Of repeated lines the first stays, which is the newest.
// The binary case gives its length, 18, because the text contains a NUL byte that would otherwise
// end it early and lose "last".
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryParse,
    testing::Values(
        ParseCase{"plain", "xedit a\nxterm\n", {"xedit a", "xterm"}},
        ParseCase{"noFinalNewline", "a\nb", {"a", "b"}},
        ParseCase{"crlf", "a\r\nb\r\n", {"a", "b"}}, ParseCase{"tabKept", "a\tb\n", {"a\tb"}},
        ParseCase{"utf8Kept", "gedit \xc3\xa9t\xc3\xa9.txt\n", {"gedit \xc3\xa9t\xc3\xa9.txt"}},
        ParseCase{"emptyAndRepeatsSkipped", "a\n\nb\na\n", {"a", "b"}},
        ParseCase{"binarySkipped",
                  std::string("ok\n\xff\xfe\n\x01\x02\nx\0y\nlast\n", 18),
                  {"ok", "last"}},
        ParseCase{"tooLongSkipped",
                  std::string(251, 'x') + "\n" + std::string(250, 'y') + "\n",
                  {std::string(250, 'y')}}),
    testing_support::CaseName());

TEST(RunHistory, AHugeTextGivesAtMostTheCap)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "command " + std::to_string(i) + "\n";
    const auto lines = parseHistory(text);
    ASSERT_EQ(lines.size(), HistoryMaxLines);
    // The cap keeps the start of the text, so the newest commands survive and the oldest are left
    // out.
    EXPECT_EQ(lines.front(), "command 0");
    // What was parsed once must come back unchanged from its written form.
    EXPECT_EQ(parseHistory(formatHistory(lines)), lines);
}

struct FileNameCase
{
    std::string name;
    std::string xdgStateHome;
    std::string home;
    std::string path;
};

class HistoryFileName : public testing::TestWithParam<FileNameCase>
{
};

TEST_P(HistoryFileName, Where)
{
    EXPECT_EQ(historyFileName(GetParam().xdgStateHome, GetParam().home).string(), GetParam().path);
}

// An absolute state folder wins; an empty or relative one is passed over for .local/state under
// the home folder. If the home folder is not absolute either, the path is empty, so history never
// lands relative to the current folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFileName,
    testing::Values(FileNameCase{"stateHome", "/s", "/h", "/s/loftbar/history"},
                    FileNameCase{"unset", "", "/h", "/h/.local/state/loftbar/history"},
                    FileNameCase{"relativeIgnored", "s", "/h", "/h/.local/state/loftbar/history"},
                    FileNameCase{"noHome", "", "", ""},
                    FileNameCase{"relativeHome", "rel", "h", ""}),
    testing_support::CaseName());

// One key press of a step and what the line shows after it.
struct Step
{
    enum Key
    {
        Up,
        Down,
        Type
    } key;
    std::string typed; // for Type: the line after typing
    std::string shown; // the line after the key
};

// `start` is the line as typed before the first key, and serves as the prefix for the first steps.
struct StepCase
{
    std::string name;
    Lines history;
    std::string start;
    std::vector<Step> steps;
};

class HistorySteps : public testing::TestWithParam<StepCase>
{
};

TEST_P(HistorySteps, Steps)
{
    // One stepper serves the whole sequence, since it remembers the typed text and the place
    // reached between keys.
    HistoryStepper stepper;
    std::string line = GetParam().start;
    for (const auto& step : GetParam().steps) {
        if (step.key == Step::Type) {
            // Typing ends the walk: the next Up takes the new line as its prefix and begins at the
            // newest entry again.
            stepper.reset();
            line = step.typed;
        } else {
            const auto next = step.key == Step::Up ? stepper.older(GetParam().history, line)
                                                   : stepper.newer(GetParam().history);
            // No value means there is nowhere to go, and the line stays as it is.
            if (next)
                line = *next;
        }
        EXPECT_EQ(line, step.shown);
    }
}

// Newest first. Two entries begin with "xe" and one lies between them, so prefix stepping has
// something to jump over.
const Lines Kept = {"xedit notes", "xterm", "xedit todo", "make"};

INSTANTIATE_TEST_SUITE_P(
    Cases, HistorySteps,
    testing::Values(
        StepCase{"upThroughAllThenStays",
                 Kept,
                 "",
                 {{Step::Up, {}, "xedit notes"},
                  {Step::Up, {}, "xterm"},
                  {Step::Up, {}, "xedit todo"},
                  {Step::Up, {}, "make"},
                  {Step::Up, {}, "make"}}},
        StepCase{"downGivesBackTheTypedText",
                 Kept,
                 "mak",
                 {{Step::Up, {}, "make"}, {Step::Down, {}, "mak"}, {Step::Down, {}, "mak"}}},
        StepCase{"prefixStepsOnlyMatchingLines",
                 Kept,
                 "xe",
                 {{Step::Up, {}, "xedit notes"},
                  {Step::Up, {}, "xedit todo"},
                  {Step::Up, {}, "xedit todo"},
                  {Step::Down, {}, "xedit notes"},
                  {Step::Down, {}, "xe"}}},
        StepCase{"downWithoutSteppingKeepsTheLine", Kept, "abc", {{Step::Down, {}, "abc"}}},
        StepCase{"noMatchKeepsTheLine", Kept, "zz", {{Step::Up, {}, "zz"}}},
        StepCase{"lineEqualToTypedIsSkipped", Kept, "xterm", {{Step::Up, {}, "xterm"}}},
        StepCase{"typingStartsAgainFromTheNewest",
                 Kept,
                 "",
                 {{Step::Up, {}, "xedit notes"},
                  {Step::Up, {}, "xterm"},
                  {Step::Type, "x", "x"},
                  {Step::Up, {}, "xedit notes"}}},
        StepCase{"emptyHistory", {}, "ab", {{Step::Up, {}, "ab"}, {Step::Down, {}, "ab"}}}),
    testing_support::CaseName());

} // namespace
} // namespace loftbar
