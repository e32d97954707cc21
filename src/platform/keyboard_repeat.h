#pragma once

#include <string>

namespace loftbar {

// Sets the keyboard's auto-repeat for the whole X server through XKB, on
// Qt's X connection where the application has one.
// Returns an empty text on success, else what went wrong.
std::string setKeyboardAutoRepeat(unsigned delayMs, unsigned intervalMs);

} // namespace loftbar
