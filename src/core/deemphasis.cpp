#include "core/deemphasis.h"

#include <algorithm>
#include <cmath>

namespace loftbar {

namespace {

// y[n] = b0 x[n] + b1 x[n-1] - a1 y[n-1], least-squares and then minimax
// fitted to |1 + jw 15us| / |1 + jw 50us| in decibels; unity gain at DC.
constexpr double A1 = -0.6258973885208399;
constexpr double RawB0 = 0.46079603838075794;
constexpr double RawB1 = -0.087080142452258;
constexpr double Dc = (RawB0 + RawB1) / (1 + A1);
constexpr double B0 = RawB0 / Dc;
constexpr double B1 = RawB1 / Dc;

} // namespace

void Deemphasis::apply(std::int16_t* samples, std::size_t frames)
{
    for (std::size_t i = 0; i < frames * 2; ++i) {
        const std::size_t c = i % 2;
        const double in = samples[i];
        const double out = B0 * in + B1 * m_in[c] - A1 * m_out[c];
        m_in[c] = in;
        m_out[c] = out;
        samples[i] = static_cast<std::int16_t>(std::clamp(std::lround(out), -32768L, 32767L));
    }
}

void Deemphasis::reset()
{
    m_in[0] = m_in[1] = m_out[0] = m_out[1] = 0;
}

} // namespace loftbar
