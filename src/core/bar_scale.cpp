#include "core/bar_scale.h"

#include <algorithm>
#include <cmath>

namespace loftbar {

int barScale(std::int32_t setting, double fontDpi)
{
    if (setting >= 1 && setting <= LargestScale)
        return setting;
    if (setting != 0 || !std::isfinite(fontDpi))
        return 1;
    // A mistyped resolution (9600) must not make the bar wider than any
    // screen; the key itself stops at 4 too.
    return static_cast<int>(std::lround(std::clamp(fontDpi / 96.0, 1.0, double{LargestScale})));
}

double windowScale(std::int32_t setting, double fontDpi)
{
    const double desktop = std::isfinite(fontDpi) && fontDpi > 0
                               ? std::min(fontDpi / 96.0, double{LargestScale})
                               : 1.0;
    const int bar = barScale(setting, fontDpi);
    return bar == 1 ? desktop : std::max(double(bar), desktop);
}

} // namespace loftbar
