#include "core/cd_gain.h"

#include <algorithm>
#include <cstring>

namespace loftbar {

void scaleSamples(std::span<std::uint8_t> bytes, double gain)
{
    if (!(gain < 1.0))
        return;
    // In 1/65536ths, so a sector costs no floating point.
    const std::int32_t factor = static_cast<std::int32_t>(std::max(0.0, gain) * 65536.0 + 0.5);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::int16_t sample;
        std::memcpy(&sample, &bytes[i], 2);
        sample = static_cast<std::int16_t>(sample * factor / 65536);
        std::memcpy(&bytes[i], &sample, 2);
    }
}

} // namespace loftbar
