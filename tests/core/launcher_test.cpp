/*
 * Checks how a Launcher splits a command line, hands it to a ProcessStarter and turns the numeric
 * result into an error box, a callback and the end of a startup notice. The tests wire a Launcher
 * to recording fakes, make a call and compare what the fakes saw. The starter normally answers
 * within the call, so results can be checked right after it; with `holdResults` the test picks the
 * moment through answer(), which is how the launcher's busy state is reached.
 */
#include "core/applications.h"
#include "core/execute_errors.h"
#include "core/launcher.h"
#include "core/startup_notice.h"
#include "fakes.h"
#include "support/case_name.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

using testing_support::RecordingErrorBox;
using testing_support::RecordingStarter;

struct SplitCase
{
    const char* name;
    const char* text;
    const char* program;
    const char* params;
};

class FirstBlankSplit : public testing::TestWithParam<SplitCase>
{
};

TEST_P(FirstBlankSplit, FillsTheBuffers)
{
    RecordingStarter starter;
    RecordingErrorBox box;
    Launcher launcher(starter, box);
    // The halves stay in the launcher's public buffers and are also what the starter receives, so
    // both places are compared.
    launcher.RunCommandLine(GetParam().text);
    EXPECT_EQ(launcher.ExecFileName, GetParam().program);
    EXPECT_EQ(launcher.ExecParams, GetParam().params);
    ASSERT_EQ(starter.shellCalls.size(), 1u);
    EXPECT_EQ(starter.shellCalls[0].file, GetParam().program);
    EXPECT_EQ(starter.shellCalls[0].params, GetParam().params);
}

// The first space separates and is the one character dropped: "edit  a b " gives "edit" and " a b
// ", with the second space and the trailing one kept. A leading space therefore leaves the program
// empty. Tabs and quotes are ordinary characters, so a quoted name with a space is broken inside
// its quotes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstBlankSplit,
    testing::Values(SplitCase{"programAndFile", "mousepad readme.txt", "mousepad", "readme.txt"},
                    SplitCase{"noBlank", "calc.exe", "calc.exe", ""},
                    SplitCase{"twoBlanks", "edit  a b ", "edit", " a b "},
                    SplitCase{"leadingBlank", " x y", "", "x y"}, SplitCase{"empty", "", "", ""},
                    SplitCase{"tabDoesNotSeparate", "a\tb c", "a\tb", "c"},
                    SplitCase{"quotesAreNotSpecial", "\"my prog\" x", "\"my", "prog\" x"}),
    testing_support::CaseName());

TEST(ExecuteFile, ReportsFailuresOnly)
{
    struct Case
    {
        std::uint16_t result;
        const char* shown; // nullptr: no box
    };
    // The border lies between 31 and 32: values up to 31 are failures with a text, while 32 and
    // above, up to the largest 16-bit value, show no box.
    const Case cases[] = {
        {2, "File was not found."},
        {0, "System was out of memory, executable file was corrupt, or relocations were invalid."},
        {31, "No application is associated with the file."},
        {32, nullptr},
        {33, nullptr},
        {65535, nullptr},
    };
    for (const auto& c : cases) {
        RecordingStarter starter;
        // Must be set before the start, because the fake answers inside ExecuteFile.
        starter.result = c.result;
        RecordingErrorBox box;
        Launcher launcher(starter, box);
        launcher.ExecFileName = "prog";
        std::vector<std::uint16_t> reported;
        // True means that the start was accepted, not that it worked: it is returned for result 2
        // as well, and the callback carries the outcome.
        EXPECT_TRUE(launcher.ExecuteFile([&](std::uint16_t r) { reported.push_back(r); }));
        EXPECT_EQ(reported, std::vector<std::uint16_t>{c.result});
        EXPECT_EQ(launcher.ExecResult, c.result);
        if (c.shown) {
            EXPECT_EQ(box.shown, std::vector<std::string>{c.shown}) << c.result;
        } else {
            EXPECT_TRUE(box.shown.empty()) << c.result;
        }
    }
}

TEST(ExecuteFile, AStartThatWaitsRefusesTheNextAndReportsInOrder)
{
    RecordingStarter starter;
    starter.holdResults = true;
    std::vector<std::string> events;
    // Box and callback write to the same list, which makes their order visible; a
    // RecordingErrorBox keeps its texts apart from the callback's.
    struct Box : ExecuteErrorBox
    {
        std::vector<std::string>& events;
        explicit Box(std::vector<std::string>& e) : events(e) {}
        void showExecuteError(std::string_view text, std::string_view) override
        {
            events.push_back("box: " + std::string(text));
        }
    } box(events);
    Launcher launcher(starter, box);
    const auto then = [&](std::uint16_t r) { events.push_back("then " + std::to_string(r)); };

    launcher.ExecFileName = "notes.txt";
    EXPECT_TRUE(launcher.ExecuteFile(then));
    EXPECT_TRUE(launcher.busy());
    // Refused while the first waits: nothing started, the buffers kept.
    launcher.ExecFileName = "other.txt";
    // The callback of a refused start is dropped: after the answer below, `events` holds a single
    // "then".
    EXPECT_FALSE(launcher.ExecuteFile(then));
    launcher.RunCommandLine("calc.exe x");
    // RunCommandLine has to be refused before it splits, or the buffer would now hold "calc.exe"
    // while the first start still waits.
    EXPECT_EQ(launcher.ExecFileName, "other.txt");
    EXPECT_EQ(starter.shellCalls.size(), 1u);
    EXPECT_TRUE(events.empty());

    starter.answer(ExecResultValue::NoAssociation);
    // The box comes first, then the callback.
    EXPECT_EQ(events, (std::vector<std::string>{"box: No application is associated with the file.",
                                                "then 31"}));
    EXPECT_EQ(launcher.ExecResult, ExecResultValue::NoAssociation);
    EXPECT_FALSE(launcher.busy());

    // Free again once reported.
    EXPECT_TRUE(launcher.ExecuteFile(then));
    // The buffers still hold "other.txt", so this second start goes out with the name the refused
    // one had.
    starter.answer(ExecResultValue::Started);
    EXPECT_EQ(events.back(), "then 33");
    EXPECT_EQ(starter.shellCalls.size(), 2u);
}

TEST(ExecuteFile, EveryFailureValueHasAText)
{
    // Runs over 0 to 31, the values that ExecuteFile reports with a box, so that no failure ends
    // in an empty message.
    for (std::uint16_t value = 0; value < 32; ++value)
        EXPECT_FALSE(executeErrorText(value).empty()) << value;
    EXPECT_EQ(executeErrorText(3), "Path was not found.");
    EXPECT_EQ(executeErrorText(21), "Application requires 32-bit extensions.");
}

TEST(ExecuteFile, TheBoxNamesWhatWasTried)
{
    struct Case
    {
        const char* line;
        const char* tried;
    };
    // The line is quoted whole, with its double and trailing blanks. Where the first blank leaves
    // no program name, the box says so instead of naming a program; the starter is asked even
    // then, since the box appears only after its result 2.
    const Case cases[] = {
        {"control.exe", "Tried to start: control.exe"},
        {"frob  a b ", "Tried to start: frob  a b "},
        {"", "The command line was empty."},
        {" notes.txt",
         "The line began with a blank, so no program was named; the parameters were: notes.txt"},
    };
    for (const auto& c : cases) {
        RecordingStarter starter;
        starter.result = 2;
        RecordingErrorBox box;
        Launcher launcher(starter, box);
        launcher.RunCommandLine(c.line);
        EXPECT_EQ(box.shown, std::vector<std::string>{"File was not found."}) << c.line;
        EXPECT_EQ(box.tried, std::vector<std::string>{c.tried}) << c.line;
    }
}

TEST(StartDirect, HandsTheWholeLineOverAndReportsNothing)
{
    RecordingStarter starter;
    // A failure value, to show that it has no effect: winExec takes no callback, so no result
    // comes back and no box may appear.
    starter.result = 2;
    RecordingErrorBox box;
    Launcher launcher(starter, box);
    launcher.StartDirect("");
    launcher.StartDirect("xterm -e top ");
    // 300 characters are cut to 255. The empty line is passed on like any other.
    launcher.StartDirect(std::string(300, 'a'));
    EXPECT_EQ(starter.directStarts,
              (std::vector<std::string>{"", "xterm -e top ", std::string(255, 'a')}));
    EXPECT_TRUE(box.shown.empty());
    EXPECT_TRUE(starter.shellCalls.empty());
}

// Numbers its notices from 1 in the order they begin, so the first is "id-1". Tests follow that id
// into the program start and, after a failure, into `ended`.
class RecordingNotifier : public StartupNotifier
{
public:
    std::string begin(const StartupNotice& notice) override
    {
        begun.push_back(notice);
        return "id-" + std::to_string(begun.size());
    }
    void end(const std::string& id) override { ended.push_back(id); }
    std::vector<StartupNotice> begun;
    std::vector<std::string> ended;
};

// `arguments` is what gets started, while `runLine` is the text shown in an error box; both
// describe the same command here. The flag decides whether the launcher begins a notice.
Application viewer(bool startupNotify)
{
    Application application;
    application.id = "viewer.desktop";
    application.name = "Image Viewer";
    application.icon = "viewer-icon";
    application.arguments = {"eog", "--new-instance"};
    application.runLine = "eog --new-instance";
    application.folder = "/srv/pictures";
    application.startupNotify = startupNotify;
    return application;
}

TEST(StartApplication, StartsTheArgumentsInTheFolderWithANotice)
{
    RecordingStarter starter;
    RecordingErrorBox box;
    RecordingNotifier notifier;
    Launcher launcher(starter, box);
    // The launcher is given a pointer, so the notifier is declared before it and is destroyed
    // after it.
    launcher.setStartupNotifier(&notifier);
    std::vector<std::uint16_t> results;
    ASSERT_TRUE(launcher.StartApplication(viewer(true), 4242,
                                          [&](std::uint16_t r) { results.push_back(r); }));
    ASSERT_EQ(starter.programStarts.size(), 1u);
    EXPECT_EQ(starter.programStarts[0].arguments,
              (std::vector<std::string>{"eog", "--new-instance"}));
    EXPECT_EQ(starter.programStarts[0].folder, "/srv/pictures");
    // The id from begin() travels with the start, so the notice has to begin before the program
    // does.
    EXPECT_EQ(starter.programStarts[0].startupId, "id-1");
    ASSERT_EQ(notifier.begun.size(), 1u);
    EXPECT_EQ(notifier.begun[0].name, "Image Viewer");
    EXPECT_EQ(notifier.begun[0].icon, "viewer-icon");
    EXPECT_EQ(notifier.begun[0].program, "eog");
    EXPECT_EQ(notifier.begun[0].application, "viewer.desktop");
    EXPECT_EQ(notifier.begun[0].time, 4242u);
    // A successful start leaves its notice open; only a failure is seen to end one, in the next
    // test.
    EXPECT_TRUE(notifier.ended.empty());
    EXPECT_TRUE(box.shown.empty());
    EXPECT_EQ(results, std::vector<std::uint16_t>{ExecResultValue::Started});

    // No notice where the entry asks for none.
    launcher.StartApplication(viewer(false), 1);
    // The empty id tells the starter that there is no notice; the count stays at the one from the
    // first start.
    EXPECT_EQ(starter.programStarts.back().startupId, "");
    EXPECT_EQ(notifier.begun.size(), 1u);
}

TEST(StartApplication, AFailureIsShownAndItsNoticeWithdrawn)
{
    RecordingStarter starter;
    starter.result = ExecResultValue::PathNotFound;
    RecordingErrorBox box;
    RecordingNotifier notifier;
    Launcher launcher(starter, box);
    launcher.setStartupNotifier(&notifier);
    std::vector<std::uint16_t> results;
    // The time 0 is accepted like any other. Since the fake answers at once, box, notice and
    // callback are settled when this returns.
    launcher.StartApplication(viewer(true), 0, [&](std::uint16_t r) { results.push_back(r); });
    EXPECT_EQ(box.shown, std::vector<std::string>{"Path was not found."});
    ASSERT_EQ(box.tried.size(), 1u);
    EXPECT_EQ(box.tried[0], "Tried to start the application Image Viewer: eog --new-instance "
                            "(in the folder /srv/pictures)");
    // Withdrawn under the id that begin() returned; without this the notice of a program that
    // never started would stay open.
    EXPECT_EQ(notifier.ended, std::vector<std::string>{"id-1"});
    EXPECT_EQ(results, std::vector<std::uint16_t>{ExecResultValue::PathNotFound});
    EXPECT_EQ(launcher.ExecResult, ExecResultValue::PathNotFound);
}

TEST(StartApplication, RefusedWhileAStartWaits)
{
    RecordingStarter starter;
    starter.holdResults = true;
    RecordingErrorBox box;
    Launcher launcher(starter, box);
    ASSERT_TRUE(launcher.StartApplication(viewer(false), 0));
    EXPECT_FALSE(launcher.StartApplication(viewer(false), 0));
    // A waiting application start blocks file starts too: both kinds share one busy state.
    EXPECT_FALSE(launcher.ExecuteFile());
    starter.answer(ExecResultValue::Started);
    EXPECT_TRUE(launcher.StartApplication(viewer(false), 0));
    // Refused calls never reach the starter, so the count is two: the first start and the one
    // after the answer.
    EXPECT_EQ(starter.programStarts.size(), 2u);
}

} // namespace
} // namespace loftbar
