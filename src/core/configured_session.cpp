/*
 * Answers a session request by starting the command the settings give for it or, when that command
 * is empty, by handing the request to the desktop control and returning its answer. Settings,
 * starter and desktop are held by reference, so all three must outlive this object.
 */
#include "core/configured_session.h"

#include "core/process_starter.h"
#include "core/settings.h"

#include <utility>

namespace loftbar {

ConfiguredSession::ConfiguredSession(const TBarSettings& settings, ProcessStarter& starter,
                                     SessionControl& desktop)
    : m_settings(settings), m_starter(starter), m_desktop(desktop)
{
}

bool ConfiguredSession::request(SessionRequest what, SessionReport report)
{
    const std::string* command = &m_settings.logoutCommand;
    if (what == SessionRequest::Restart)
        command = &m_settings.restartCommand;
    else if (what == SessionRequest::Reboot)
        command = &m_settings.rebootCommand;

    if (command->empty())
        return m_desktop.request(what, std::move(report));
    // Started as the start list is: whether it works is the command's business.
    m_starter.winExec(*command);
    // The starter returns no result, so acceptance is reported at once, before this call returns.
    if (report.finished)
        report.finished({SessionResult::Accepted, {}});
    return true;
}

} // namespace loftbar
