#pragma once

#include "core/session_control.h"

namespace loftbar {

class ProcessStarter;
struct TBarSettings;

// Runs the [Session] commands where the settings give them, and leaves the
// rest to the desktop's own session control.
class ConfiguredSession final : public SessionControl
{
public:
    ConfiguredSession(const TBarSettings& settings, ProcessStarter& starter,
                      SessionControl& desktop);
    bool request(SessionRequest what, SessionReport report) override;

private:
    const TBarSettings& m_settings;
    ProcessStarter& m_starter;
    SessionControl& m_desktop;
};

} // namespace loftbar
