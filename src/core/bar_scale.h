#pragma once

#include <cstdint>

namespace loftbar {

// The largest `[Position] Scale`.
inline constexpr int LargestScale = 4;

// The factor the bar and the run dialog are drawn at, from `[Position] Scale`:
// 1 to 4 as given; 0 takes the desktop's font resolution over 96, rounded,
// from 1 to 4; anything else gives 1.
int barScale(std::int32_t setting, double fontDpi);

// The factor every other window is drawn at (menus, hints, boxes, the
// calendar, the font preview, the help): at least the bar's own, and never
// below the desktop's font resolution over 96, which the desktop's fonts
// already follow. With Scale 1 (or none) it is that resolution alone.
double windowScale(std::int32_t setting, double fontDpi);

} // namespace loftbar
