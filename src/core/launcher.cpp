/*
 * Starts programs and keeps a second reported start from beginning while one is under way. A
 * command line is split into two public buffers that go to the starter; an installed application
 * goes with its own argument list instead. Both ways pass a callback that stores the result, shows
 * the error box for values below 32, frees the launcher and last calls the caller's function. The
 * direct start bypasses the busy flag and reports nothing.
 */
#include "core/launcher.h"

#include "core/applications.h"
#include "core/desktop_exec.h"
#include "core/execute_errors.h"
#include "core/process_starter.h"
#include "core/startup_notice.h"
#include "core/text.h"

#include <utility>

namespace loftbar {

// "edit  a.txt" with two blanks gives "edit" and " a.txt". A leading blank leaves the program
// empty.
CommandSplit splitAtFirstBlank(std::string_view text)
{
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, blank)), std::string(text.substr(blank + 1))};
}

Launcher::Launcher(ProcessStarter& starter, ExecuteErrorBox& errorBox)
    : m_starter(starter), m_errorBox(errorBox)
{
}

void Launcher::RunCommandLine(std::string_view text)
{
    // ExecuteFile checks this too, but by then the buffers of the running start would be
    // overwritten.
    if (m_busy)
        return;
    auto split = splitAtFirstBlank(firstCharacters(text, MaxTextLength));
    ExecParams = std::move(split.params);
    ExecFileName = std::move(split.program);
    ExecuteFile();
}

bool Launcher::ExecuteFile(std::function<void(std::uint16_t result)> then)
{
    if (m_busy)
        return false;
    // Set before the call because the starter may report at once; set afterwards, the flag would
    // stay on for good.
    m_busy = true;
    // The tried text is built now, as the public buffers may have changed when the result arrives.
    auto report = [this, then = std::move(then),
                   tried = executeErrorTried(firstCharacters(ExecFileName, MaxTextLength),
                                             firstCharacters(ExecParams, MaxTextLength))](
                      std::uint16_t result) {
        ExecResult = result;
        // The box comes before the caller hears of it, and no other start
        // begins while it shows.
        if (ExecResult < 32)
            m_errorBox.showExecuteError(executeErrorText(ExecResult), tried);
        // Cleared before `then` runs, so that `then` can begin another start.
        m_busy = false;
        if (then)
            then(result);
    };
    try {
        m_starter.shellExecute(firstCharacters(ExecFileName, MaxTextLength),
                               firstCharacters(ExecParams, MaxTextLength), std::move(report));
    } catch (...) {
        m_busy = false;
        throw;
    }
    return true;
}

void Launcher::StartDirect(std::string_view text)
{
    m_starter.winExec(firstCharacters(text, MaxTextLength));
}

bool Launcher::StartApplication(const Application& application, unsigned long eventTime,
                                std::function<void(std::uint16_t result)> then)
{
    // The argument list must not be empty, since its front is read below.
    if (m_busy || application.arguments.empty())
        return false;
    m_busy = true;
    ProgramStart start{application.arguments, application.folder, {}};
    if (application.startupNotify && m_notifier) {
        start.startupId =
            m_notifier->begin({application.name, application.icon, application.arguments.front(),
                               application.id, eventTime});
    }
    std::string tried =
        "Tried to start the application " + application.name + ": " +
        (application.runLine.empty() ? application.arguments.front() : application.runLine);
    if (!application.folder.empty())
        tried += " (in the folder " + application.folder + ")";
    auto report = [this, then = std::move(then), tried = std::move(tried),
                   startupId = start.startupId](std::uint16_t result) {
        ExecResult = result;
        if (result < 32) {
            // The id is empty when no notice was begun. After a successful start the notice is
            // left open here.
            if (!startupId.empty())
                m_notifier->end(startupId);
            m_errorBox.showExecuteError(executeErrorText(result), tried);
        }
        m_busy = false;
        if (then)
            then(result);
    };
    try {
        m_starter.startProgram(start, std::move(report));
    } catch (...) {
        m_busy = false;
        throw;
    }
    return true;
}

} // namespace loftbar
