/*
 * Words the message for a session request that failed, with the reason after a colon when there is
 * one.
 */
#include "core/session_control.h"

namespace loftbar {

std::string sessionFailureText(SessionRequest what, const std::string& reason)
{
    const char* done = what == SessionRequest::Reboot    ? "restart the computer"
                       : what == SessionRequest::Restart ? "restart the session"
                                                         : "end the session";
    std::string text = std::string("Loftbar could not ") + done;
    if (reason.empty())
        return text + ".";
    text += ": " + reason;
    // A reason with its own full stop gets no second one: "no bus." ends as it is.
    if (text.back() != '.')
        text += '.';
    return text;
}

} // namespace loftbar
