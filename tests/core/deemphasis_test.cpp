#include "core/deemphasis.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace loftbar {
namespace {

// The gain of a steady sine through the filter, in decibels.
double gainAt(double hertz)
{
    constexpr int Frames = 44100;
    constexpr double Amplitude = 16000;
    std::vector<std::int16_t> samples(Frames * 2);
    for (int n = 0; n < Frames; ++n) {
        const double s = Amplitude * std::sin(2 * M_PI * hertz * n / 44100.0);
        samples[2 * n] = static_cast<std::int16_t>(std::lround(s));
        samples[2 * n + 1] = static_cast<std::int16_t>(std::lround(-s));
    }
    Deemphasis filter;
    // In pieces, as sectors come: the state carries over.
    for (int at = 0; at < Frames; at += 588)
        filter.apply(samples.data() + 2 * at, std::min(588, Frames - at));
    // The second half, once the filter has settled; both channels alike.
    double left = 0;
    double right = 0;
    for (int n = Frames / 2; n < Frames; ++n) {
        left += double(samples[2 * n]) * samples[2 * n];
        right += double(samples[2 * n + 1]) * samples[2 * n + 1];
    }
    EXPECT_NEAR(left, right, left * 0.01) << hertz;
    const double rms = std::sqrt(left / (Frames / 2));
    return 20 * std::log10(rms * std::sqrt(2.0) / Amplitude);
}

// The standard curve: |1 + jw 15us| / |1 + jw 50us|.
double standardAt(double hertz)
{
    const double w = 2 * M_PI * hertz;
    return 20 * std::log10(std::hypot(1, w * 15e-6) / std::hypot(1, w * 50e-6));
}

TEST(Deemphasis, FollowsTheStandardCurve)
{
    for (const double hertz : {50.0, 1000.0, 3183.0, 5000.0, 10000.0, 16000.0, 20000.0})
        EXPECT_NEAR(gainAt(hertz), standardAt(hertz), 0.15) << hertz << " Hz";
    // The treble a pre-emphasised track has too much of without it.
    EXPECT_NEAR(gainAt(10000.0), -7.6, 0.15);
}

// A new place on the disc starts without the old sound's tail.
TEST(Deemphasis, ResetForgetsThePast)
{
    std::int16_t loud[8] = {30000, 30000, 30000, 30000, 30000, 30000, 30000, 30000};
    Deemphasis filter;
    filter.apply(loud, 4);
    std::int16_t silence[4] = {0, 0, 0, 0};
    Deemphasis carried = filter;
    carried.apply(silence, 2);
    EXPECT_NE(silence[0], 0);
    filter.reset();
    std::int16_t after[4] = {0, 0, 0, 0};
    filter.apply(after, 2);
    EXPECT_EQ(after[0], 0);
    EXPECT_EQ(after[3], 0);
}

} // namespace
} // namespace loftbar
