/*
 * Checks the scaling of 16-bit samples, handed over as raw bytes, against samples scaled by hand.
 */
#include "core/cd_gain.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace loftbar {
namespace {

std::vector<std::uint8_t> bytesOf(const std::vector<std::int16_t>& samples)
{
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

TEST(ScaleSamples, ScalesEachSampleInHostOrder)
{
    const std::vector<std::int16_t> full{0, 1, -1, 1000, -1000, 32767, -32768};
    // Results are cut towards zero: 0.5 turns -1 into 0 and 32767 into 16383. A gain below 0
    // silences and one above 1 leaves the samples as they are, so nothing overflows.
    const struct
    {
        double gain;
        std::vector<std::int16_t> wanted;
    } rows[] = {
        {1.0, full},
        {0.5, {0, 0, 0, 500, -500, 16383, -16384}},
        {0.0, {0, 0, 0, 0, 0, 0, 0}},
        {-3.0, {0, 0, 0, 0, 0, 0, 0}},
        {2.0, full},
    };
    for (const auto& row : rows) {
        std::vector<std::uint8_t> bytes = bytesOf(full);
        scaleSamples(bytes, row.gain);
        EXPECT_EQ(bytes, bytesOf(row.wanted)) << row.gain;
    }
}

} // namespace
} // namespace loftbar
