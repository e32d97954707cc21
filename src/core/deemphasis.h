#pragma once

#include <cstddef>
#include <cstdint>

namespace loftbar {

// The CD's 50/15 us de-emphasis at 44.1 kHz, for tracks recorded
// pre-emphasised: a first-order shelf fitted to the analog curve, within
// 0.1 dB of it from 20 Hz to 20 kHz. Each channel keeps its state across
// calls, so that a track filtered piece by piece sounds as one.
class Deemphasis
{
public:
    // Filters interleaved stereo 16-bit samples in place.
    void apply(std::int16_t* samples, std::size_t frames);
    // Forgets the past: where the sound is not the one before it.
    void reset();

private:
    double m_in[2] = {0, 0};
    double m_out[2] = {0, 0};
};

} // namespace loftbar
