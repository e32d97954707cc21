#include "core/bar_commands.h"
#include "core/configured_session.h"
#include "core/settings.h"
#include "fakes.h"

#include <gtest/gtest.h>
#include <set>

namespace loftbar {
namespace {

TEST(UserMenu, OnlyTheCommandDecidesWhetherAnEntryShows)
{
    TBarSettings settings;
    settings.UserCommand[0] = "xterm";
    settings.UserCaption[0] = "&Terminal";
    settings.UserCommand[1] = "top";    // empty caption, still shown
    settings.UserCaption[2] = "orphan"; // caption without a command: hidden
    settings.UserCommand[3] = "ignored";
    settings.UserCaption[3] = "-"; // a separator
    const auto entries = userMenuEntries(settings);
    EXPECT_TRUE(entries[0].visible);
    EXPECT_EQ(entries[0].caption, "&Terminal");
    EXPECT_TRUE(entries[1].visible);
    EXPECT_EQ(entries[1].caption, "");
    EXPECT_FALSE(entries[2].visible);
    EXPECT_TRUE(entries[3].visible);
    EXPECT_TRUE(entries[3].separator);
    // The remaining entries, up to the sixteenth, have neither command nor caption.
    for (std::size_t i = 4; i < 16; ++i)
        EXPECT_FALSE(entries[i].visible) << i;
}

TEST(BarKeys, MenuOpensTwentyPixelsBelowTheBarsTop)
{
    TBarSettings settings;
    settings.Left = 100;
    settings.Top = 200;
    EXPECT_EQ(keyMenuPosition(settings), (ScreenPoint{100, 220}));
    // A bar drawn twice as large keeps the menu clear of it.
    EXPECT_EQ(keyMenuPosition(settings, 2), (ScreenPoint{100, 240}));
    // Coordinates wrap to signed 16 bits: 65536 + 7 leaves 7, and 32760 + 20 = 32780 becomes 32780
    // - 65536 = -32756.
    settings.Left = 65536 + 7;
    settings.Top = 32760;
    EXPECT_EQ(keyMenuPosition(settings), (ScreenPoint{7, -32756}));
}

TEST(FixedTools, ConfiguredThenFoundOnPathThenTheOldName)
{
    TBarSettings settings;
    std::set<std::string> installed;
    // Holds the set by reference, so filling it further down changes the answers without a new
    // function.
    const auto onPath = [&installed](std::string_view name) {
        return installed.count(std::string(name)) > 0;
    };
    // With nothing configured and nothing on the path, the fixed names come back.
    EXPECT_EQ(fixedToolCommand(FixedTool::Control, settings, onPath), "control.exe");
    EXPECT_EQ(fixedToolCommand(FixedTool::Calculator, settings, onPath), "calc.exe");
    EXPECT_EQ(fixedToolCommand(FixedTool::Terminal, settings, onPath), "dosprmpt.pif");

    installed = {"xterm", "konsole", "xcalc"};
    // Both terminals are installed, so this also pins the order of preference: konsole before
    // xterm.
    EXPECT_EQ(fixedToolCommand(FixedTool::Terminal, settings, onPath), "konsole");
    EXPECT_EQ(fixedToolCommand(FixedTool::Calculator, settings, onPath), "xcalc");

    // A configured command wins over the konsole still on the path, and is passed on whole with
    // its argument.
    settings.terminalCommand = "xterm -rv";
    EXPECT_EQ(fixedToolCommand(FixedTool::Terminal, settings, onPath), "xterm -rv");
}

// Stands for the desktop's own way. It refuses each request, so its outcome can't be mistaken for
// the Accepted that a configured command yields, and it reports before request returns.
class RecordingSession : public SessionControl
{
public:
    bool request(SessionRequest what, SessionReport report) override
    {
        requests.push_back(what);
        report.finished({SessionResult::Refused, "refused by test"});
        return true;
    }
    std::vector<SessionRequest> requests;
};

TEST(ConfiguredSession, CommandsReplaceTheDesktopsWay)
{
    TBarSettings settings;
    settings.rebootCommand = "systemctl reboot";
    testing_support::RecordingStarter starter;
    RecordingSession desktop;
    ConfiguredSession session(settings, starter, desktop);

    std::vector<SessionOutcome> outcomes;
    const auto report = [&] {
        return SessionReport{{}, [&](const SessionOutcome& o) { outcomes.push_back(o); }};
    };
    // Reboot has a command, so it goes to the starter and the desktop is never asked.
    EXPECT_TRUE(session.request(SessionRequest::Reboot, report()));
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].result, SessionResult::Accepted);
    EXPECT_EQ(starter.directStarts, std::vector<std::string>{"systemctl reboot"});
    EXPECT_TRUE(desktop.requests.empty());

    // Logout has none and falls through to the desktop, whose refusal and reason arrive unaltered.
    EXPECT_TRUE(session.request(SessionRequest::Logout, report()));
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[1].result, SessionResult::Refused);
    EXPECT_EQ(outcomes[1].reason, "refused by test");
    EXPECT_EQ(desktop.requests, std::vector<SessionRequest>{SessionRequest::Logout});
}

TEST(SessionFailureText, SaysWhatCouldNotBeDoneAndWhy)
{
    // The reason gets a full stop only if it lacks one, and an empty reason drops the colon as
    // well.
    EXPECT_EQ(sessionFailureText(SessionRequest::Logout, "XDG_SESSION_ID is not set"),
              "Loftbar could not end the session: XDG_SESSION_ID is not set.");
    EXPECT_EQ(sessionFailureText(SessionRequest::Restart, "there is no session bus."),
              "Loftbar could not restart the session: there is no session bus.");
    EXPECT_EQ(sessionFailureText(SessionRequest::Reboot, ""),
              "Loftbar could not restart the computer.");
}

} // namespace
} // namespace loftbar
