#include "platform/malloc_arenas.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <string>
#include <thread>

namespace loftbar {
namespace {

int mallocArenas()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (!stream)
        return -1;
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string info(text, size);
    std::free(text);
    int count = 0;
    for (auto at = info.find("<heap nr="); at != std::string::npos;
         at = info.find("<heap nr=", at + 1))
        ++count;
    return count;
}

// A thread that allocates, while it holds what it allocated, must not have
// brought an arena of its own.
TEST(MallocArenasTest, AThreadAllocatesFromTheMainHeap)
{
    shareOneMallocArena();
    const int before = mallocArenas();
    ASSERT_GT(before, 0);
    int during = 0;
    std::thread([&during] {
        const auto held = std::make_unique<char[]>(4096);
        held[0] = 1;
        during = mallocArenas();
    }).join();
    EXPECT_EQ(during, before);
}

} // namespace
} // namespace loftbar
