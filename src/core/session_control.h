#pragma once

#include <string>

namespace loftbar {

enum class SessionRequest
{
    Logout,  // end the desktop session
    Restart, // end it so that a new one starts
    Reboot,  // restart the computer
};

struct SessionOutcome
{
    bool accepted = false;
    // Why nothing happened: a refusal, an error reply, no bus.
    std::string reason;
};

// Ends the session or restarts the computer, asking every running program
// first: one refusal stops it, and then nothing changes.
class SessionControl
{
public:
    virtual ~SessionControl() = default;
    virtual SessionOutcome request(SessionRequest what) = 0;
};

} // namespace loftbar
