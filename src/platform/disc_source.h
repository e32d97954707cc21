#pragma once

#include "platform/cd_toc.h"

#include <cstdint>
#include <vector>

namespace loftbar {

// Where a disc's sectors come from: a drive's disc or an image. Its table
// and text are read once, as it opens.
class DiscSource
{
public:
    virtual ~DiscSource() = default;
    virtual const Toc& toc() const = 0;
    virtual const CdDiscText& text() const = 0;
    // Each track's flag: recorded pre-emphasised, to be played de-emphasised.
    virtual const std::vector<bool>& preEmphasis() const = 0;
    // Reads `count` sectors from `at` into `out` (count * CdSectorBytes),
    // samples in the host's byte order. Never asked past the track's end.
    virtual bool read(CdFrame at, CdFrame count, std::uint8_t* out) = 0;
    // Asks a drive to read at `times` the audio rate; an image has no speed.
    virtual void requestSpeed(int times) = 0;
};

} // namespace loftbar
