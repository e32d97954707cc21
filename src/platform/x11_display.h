#pragma once

#include <string>

namespace loftbar {

// Whether an X display can be opened; otherwise why not. Checked before the
// application object exists, because Qt aborts when it has no display.
bool x11DisplayAvailable(std::string& whyNot);

// The display the program runs on, for naming per-display resources.
std::string currentDisplayName();

} // namespace loftbar
