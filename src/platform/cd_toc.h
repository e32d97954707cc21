#pragma once

#include "core/cd_player.h"

#include <algorithm>
#include <cstddef>
#include <vector>

namespace loftbar {

inline constexpr int CdSectorBytes = 2352;
inline constexpr int CdFramesPerSector = 588; // stereo frames of 16-bit samples

enum class ByteOrder
{
    Little,
    Big
};

// The table of contents, in frames from the disc start.
struct Toc
{
    std::vector<CdFrame> starts;
    std::vector<bool> audio;
    CdFrame leadout = 0;
    // The end of the last audio track: where play ends.
    CdFrame audioEnd = 0;
    bool operator==(const Toc&) const = default;

    CdFrame trackEnd(std::size_t i) const
    {
        return i + 1 < starts.size() ? starts[i + 1] : leadout;
    }
    // The first audio frame at or after `at`, or audioEnd.
    CdFrame audioFrom(CdFrame at) const
    {
        for (std::size_t i = 0; i < starts.size(); ++i) {
            if (audio[i] && at < trackEnd(i))
                return std::max(at, starts[i]);
        }
        return audioEnd;
    }
};

} // namespace loftbar
