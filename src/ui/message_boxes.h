#pragma once

#include "core/launcher.h"

#include <QString>

namespace loftbar {

// The box a second start shows before it gives way.
void showOneInstanceMessage();

// A session end or reboot that could not be done: stop icon, OK, caption
// "Loftbar", owned by the active window.
void showSessionFailure(const QString& text);

// The CD device error: "Error in MCI", captioned "Warning", with OK and the
// stop icon, and the reason as its details. The application's other windows
// wait while it shows, and the window active before it is active again
// afterwards.
void showMciErrorBox(const QString& reason);

// The "Execute error" box: exclamation icon, OK, owned by the active window,
// the command line that was tried under its text.
class QtExecuteErrorBox final : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view text, std::string_view tried) override;
};

} // namespace loftbar
