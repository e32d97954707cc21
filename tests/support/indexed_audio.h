#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loftbar::testing_support {

// Audio whose every stereo frame carries its own number (its place on the
// disc, 588 frames to the sector), so that a recording of what a listener
// heard maps back to the disc: a gap, a repeat or a late end is a number.
// Both channels hold 14 bits of the number above 0x4000; silence is zero.

inline constexpr std::int64_t Silence = -1;
inline constexpr std::int64_t Noise = -2;

// Frames `first` to `first + count`, as little-endian 16-bit samples.
inline std::string indexedFrames(std::int64_t first, std::int64_t count)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 4);
    for (std::int64_t frame = first; frame < first + count; ++frame) {
        const auto left = static_cast<std::uint16_t>(0x4000 | (frame & 0x3FFF));
        const auto right = static_cast<std::uint16_t>(0x4000 | ((frame >> 14) & 0x3FFF));
        for (const std::uint16_t s : {left, right}) {
            out += static_cast<char>(s & 0xFF);
            out += static_cast<char>(s >> 8);
        }
    }
    return out;
}

// Each recorded frame's number, Silence, or Noise for anything else.
inline std::vector<std::int64_t> heardFrames(const std::string& bytes)
{
    std::vector<std::int64_t> out;
    out.reserve(bytes.size() / 4);
    const auto sample = [&](std::size_t at) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                          static_cast<unsigned char>(bytes[at + 1]) << 8);
    };
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        const std::uint16_t left = sample(i);
        const std::uint16_t right = sample(i + 2);
        if (left == 0 && right == 0)
            out.push_back(Silence);
        else if ((left & 0xC000) == 0x4000 && (right & 0xC000) == 0x4000)
            out.push_back(static_cast<std::int64_t>(right & 0x3FFF) << 14 | (left & 0x3FFF));
        else
            out.push_back(Noise);
    }
    return out;
}

} // namespace loftbar::testing_support
