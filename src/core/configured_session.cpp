#include "core/configured_session.h"

#include "core/process_starter.h"
#include "core/settings.h"

namespace loftbar {

ConfiguredSession::ConfiguredSession(const TBarSettings& settings, ProcessStarter& starter,
                                     SessionControl& desktop)
    : m_settings(settings), m_starter(starter), m_desktop(desktop)
{
}

SessionOutcome ConfiguredSession::request(SessionRequest what)
{
    const std::string* command = &m_settings.logoutCommand;
    if (what == SessionRequest::Restart)
        command = &m_settings.restartCommand;
    else if (what == SessionRequest::Reboot)
        command = &m_settings.rebootCommand;

    if (command->empty())
        return m_desktop.request(what);
    // Started as the start list is: whether it works is the command's business.
    m_starter.winExec(*command);
    return {true, {}};
}

} // namespace loftbar
