#pragma once

#include "core/launcher.h"

namespace loftbar {

// The box a second start shows before it gives way.
void showOneInstanceMessage();

// The "Execute error" box: exclamation icon, OK, owned by the active window.
class QtExecuteErrorBox final : public ExecuteErrorBox
{
public:
    void showExecuteError(std::string_view text) override;
};

} // namespace loftbar
