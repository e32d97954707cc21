#pragma once

#include <cstdint>
#include <span>

namespace loftbar {

// Scales 16-bit samples in host byte order by `gain`, 0 to 1; at 1 they
// stay as they are, bit for bit.
void scaleSamples(std::span<std::uint8_t> bytes, double gain);

} // namespace loftbar
