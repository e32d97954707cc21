#include "platform/linux_system_info.h"

#include <gtest/gtest.h>

namespace loftbar {
namespace {

// /proc/meminfo stays open between reads: each must see the figures again,
// not the end of what the first read left.
TEST(LinuxSystemInfoTest, EveryReadSeesTheFigures)
{
    LinuxSystemInfo info;
    for (int read = 0; read < 3; ++read)
        EXPECT_GT(info.freeMemoryBytes(), 0u) << "read " << read;
    std::uint64_t pages = 0;
    EXPECT_TRUE(info.freeLinearSpacePages(pages));
    EXPECT_GT(pages, 0u);
    EXPECT_GT(info.freeMemoryBytes(), 0u);
}

} // namespace
} // namespace loftbar
