#pragma once

#include "core/startup_notice.h"

#include <string>

struct _XDisplay;

namespace loftbar {

// Startup notices as X client messages to the root window
// (_NET_STARTUP_INFO_BEGIN, then _NET_STARTUP_INFO), on Qt's X connection;
// nothing where Qt does not run on X. Sending waits for no answer.
class X11StartupNotifier final : public StartupNotifier
{
public:
    X11StartupNotifier();
    ~X11StartupNotifier() override;
    X11StartupNotifier(const X11StartupNotifier&) = delete;
    X11StartupNotifier& operator=(const X11StartupNotifier&) = delete;

    std::string begin(const StartupNotice& notice) override;
    void end(const std::string& id) override;

private:
    bool connect();
    void send(const std::string& message);

    _XDisplay* m_display = nullptr;
    unsigned long m_window = 0; // the sender's window, which the messages name
    unsigned long m_begin = 0;
    unsigned long m_more = 0;
    unsigned long m_sequence = 0;
};

} // namespace loftbar
