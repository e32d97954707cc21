#pragma once

#include "core/clock.h"
#include "core/launcher.h"
#include "core/session_control.h"
#include "core/system_info.h"
#include "fake_cd_player.h"
#include "fakes.h"
#include "ui/bar_window.h"

#include <utility>
#include <vector>

namespace loftbar {

// Fixed figures and clock texts, so read-outs can be compared exactly.
class FixedSystemInfo : public SystemInfo
{
public:
    std::uint64_t freeMemoryBytes() override { return freeBytes; }
    bool freeLinearSpacePages(std::uint64_t& pages) override
    {
        pages = linearPages;
        return true;
    }
    SystemVersion version() override { return {6, 1}; }

    std::uint64_t freeBytes = 4'194'303;
    std::uint64_t linearPages = 1234;
};

class FixedClock : public Clock
{
public:
    std::chrono::system_clock::time_point now() const override
    {
        return std::chrono::system_clock::now();
    }
    CalendarDate localDate() const override { return today; }
    std::string dateText() const override { return "12/22/26"; }
    std::string timeText() const override { return "15:04:05"; }

    CalendarDate today{2026, 12, 21};
};

// Records requests and reports `outcome` at once or, with `holdReports`,
// keeps the report for the test to play.
class RecordingSession : public SessionControl
{
public:
    bool request(SessionRequest what, SessionReport report) override
    {
        requests.push_back(what);
        if (holdReports)
            held = std::move(report);
        else if (report.finished)
            report.finished(outcome);
        return true;
    }
    SessionOutcome outcome{SessionResult::Accepted, {}};
    bool holdReports = false;
    SessionReport held;
    std::vector<SessionRequest> requests;
};

// Everything the windows are built on, recording what they start and end.
struct Collaborators
{
    FixedSystemInfo system;
    FixedClock clock;
    testing_support::RecordingStarter starter;
    testing_support::RecordingErrorBox errorBox;
    Launcher launcher{starter, errorBox};
    RecordingSession session;
    // Opens and reports a stopped disc.
    testing_support::FakeCdPlayer cd;

    BarActions barActions()
    {
        return {launcher, session,
                [](FixedTool tool) {
                    return tool == FixedTool::Control      ? std::string("settings-app")
                           : tool == FixedTool::Calculator ? std::string("calc-app")
                                                           : std::string("term-app -e");
                },
                cd};
    }
};

} // namespace loftbar
