/*
 * Feeds fixed text to two parsers: one looks up a key in meminfo-style lines and returns its
 * figure in bytes, the other takes the major and minor numbers from a kernel release string. No
 * test reads the running machine, so the results are the same everywhere.
 */
#include "core/system_figures.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

constexpr std::string_view meminfo = "MemTotal:       16314640 kB\n"
                                     "MemFree:         1200000 kB\n"
                                     "MemAvailable:    4095 kB\n"
                                     "SwapFree:        2000000 kB\n"
                                     "HugePages_Total:       0\n";

TEST(SystemFigures, MeminfoLines)
{
    EXPECT_EQ(meminfoBytes(meminfo, "MemAvailable"), 4095u * 1024);
    EXPECT_EQ(meminfoBytes(meminfo, "MemFree"), 1200000u * 1024);
    // A line without a unit is accepted too, and a figure of 0 stays distinct from the nullopt of
    // a missing key.
    EXPECT_EQ(meminfoBytes(meminfo, "HugePages_Total"), 0u);
    // A key is matched whole, not as a prefix of another.
    EXPECT_EQ(meminfoBytes(meminfo, "Mem"), std::nullopt);
    EXPECT_EQ(meminfoBytes("MemAvailable: lots\n", "MemAvailable"), std::nullopt);
    EXPECT_EQ(meminfoBytes("", "MemAvailable"), std::nullopt);
}

TEST(SystemFigures, KernelReleaseVersion)
{
    struct Case
    {
        const char* release;
        unsigned major, minor;
    };
    // Text after the second number is ignored, a missing minor reads as 0, and a release with no
    // leading number gives 0.0.
    for (const auto& c : {Case{"6.1.0-18-amd64", 6, 1}, Case{"5.15.153.1-microsoft", 5, 15},
                          Case{"6", 6, 0}, Case{"garbage", 0, 0}}) {
        const auto v = versionOfRelease(c.release);
        EXPECT_EQ(v.major, c.major) << c.release;
        EXPECT_EQ(v.minor, c.minor) << c.release;
    }
}

} // namespace
} // namespace loftbar
