#pragma once

#include "core/session_control.h"

namespace loftbar {

// Starts `what` on `session` and shows what comes of it: a failure in a box
// that says what could not be done and why; a refusal by another program
// stays silent. While the other windows are asked to close, the pointer
// shows the wait cursor and keys and clicks are dropped, not kept for later.
// A request made while one is under way is refused.
void startSessionRequest(SessionControl& session, SessionRequest what);

} // namespace loftbar
