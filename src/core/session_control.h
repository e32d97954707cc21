#pragma once

#include <functional>
#include <string>

namespace loftbar {

enum class SessionRequest
{
    Logout,  // end the desktop session
    Restart, // end it so that a new one starts
    Reboot,  // restart the computer
};

enum class SessionResult
{
    Accepted, // under way: the session ends or the computer restarts
    Refused,  // another program said no; nothing else changes
    Failed,   // it could not be asked: no bus, an error reply, no session
};

struct SessionOutcome
{
    SessionResult result = SessionResult::Failed;
    // Why, when not accepted: the windows that stayed, or the error.
    std::string reason;
};

// What a request tells its caller, always on the caller's thread.
struct SessionReport
{
    // True while the other windows are being asked to close, false once
    // that is over; the bar takes no input meanwhile.
    std::function<void(bool waiting)> waitingForWindows;
    // Exactly once, possibly before request() returns.
    std::function<void(const SessionOutcome&)> finished;
};

// Ends the session or restarts the computer, asking every running program
// first: one refusal stops it, and then nothing changes.
class SessionControl
{
public:
    virtual ~SessionControl() = default;
    // Starts `what` and returns without waiting for the outside world.
    // Returns false and reports nothing while an earlier request is under way.
    virtual bool request(SessionRequest what, SessionReport report) = 0;
};

// The sentence that says what could not be done and why (a Failed outcome).
std::string sessionFailureText(SessionRequest what, const std::string& reason);

} // namespace loftbar
