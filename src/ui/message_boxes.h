#pragma once

#include "core/launcher.h"

#include <QString>

namespace loftbar {

// The box a second start shows before it gives way.
void showOneInstanceMessage();

// A session end or reboot that could not be done: stop icon, OK, caption
// "Loftbar", owned by the active window.
void showSessionFailure(const QString& text);

// The "Execute error" box: exclamation icon, OK, owned by the active window.
class QtExecuteErrorBox final : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view text) override;
};

} // namespace loftbar
