/*
 * Decides from plain values alone, without calling the window manager, whether the bar bypasses it
 * and whether the first showing needs a correction.
 */
#include "core/window_manager_rules.h"

namespace loftbar {

BarManagement barManagementFor(std::string_view windowManagerName, bool managedWanted)
{
    const bool bypassed = windowManagerName == "i3" || windowManagerName == "wlroots wm";
    return bypassed && !managedWanted ? BarManagement::Unmanaged : BarManagement::Managed;
}

FirstMapStep firstMapStep(const WindowRect& asked, const WindowRect& shown, int screenWidth,
                          int screenHeight, bool managedWanted)
{
    // Size is compared before place, so a resized bar is never asked to move.
    if (shown.width != asked.width || shown.height != asked.height)
        return managedWanted ? FirstMapStep::None : FirstMapStep::Unmanage;
    if (shown.left == asked.left && shown.top == asked.top)
        return FirstMapStep::None;
    // Edges may touch: on a screen 1920 wide, a bar 100 wide fits at 1820, not at 1821.
    const bool onScreen = asked.left >= 0 && asked.top >= 0 &&
                          asked.left + asked.width <= screenWidth &&
                          asked.top + asked.height <= screenHeight;
    return onScreen ? FirstMapStep::AskPlaceAgain : FirstMapStep::None;
}

} // namespace loftbar
