#pragma once

#include "core/window_manager.h"

#include <string_view>

namespace loftbar {

enum class BarManagement
{
    // Placed and kept above by the window manager.
    Managed,
    // Bypasses the window manager: the bar keeps its place, size and
    // stacking itself.
    Unmanaged,
};

// How the bar lives under the window manager of that name, unless the user
// asked for it to be managed. i3 grows every floating window to its minimum
// of 75 x 50 and stretches docks across the screen, so the bar bypasses it;
// so does sway ("wlroots wm", its X window manager), which also centres it.
BarManagement barManagementFor(std::string_view windowManagerName, bool managedWanted);

enum class FirstMapStep
{
    None,
    // The manager ignored the place: ask for it once more.
    AskPlaceAgain,
    // The manager resized or tiled the bar: bypass it.
    Unmanage,
};

// What to do once the managed bar is first shown at `shown`, when `asked`
// was requested on a screen of that size. A place only partly on the screen
// is the manager's to pull in; a bar the user wants managed is never bypassed.
FirstMapStep firstMapStep(const WindowRect& asked, const WindowRect& shown, int screenWidth,
                          int screenHeight, bool managedWanted);

} // namespace loftbar
