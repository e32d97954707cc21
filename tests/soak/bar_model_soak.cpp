// The bar's model through a day of one-second ticks on a fake clock, with the
// pointer passing over the panels and the menu opening every minute. The heap
// (every operator new of the process) and the descriptors must not grow.
#include "core/bar_model.h"
#include "core/clock.h"
#include "core/settings.h"
#include "core/system_info.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <malloc.h>
#include <memory>
#include <new>
#include <string>

namespace {

std::atomic<std::int64_t> liveBytes{0};
std::atomic<std::int64_t> liveBlocks{0};

void* allocate(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    liveBytes += static_cast<std::int64_t>(malloc_usable_size(block));
    ++liveBlocks;
    return block;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    liveBytes -= static_cast<std::int64_t>(malloc_usable_size(block));
    --liveBlocks;
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return allocate(size);
}
void* operator new[](std::size_t size)
{
    return allocate(size);
}
void operator delete(void* block) noexcept
{
    release(block);
}
void operator delete[](void* block) noexcept
{
    release(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

namespace loftbar {
namespace {

using namespace std::chrono;

std::string twoDigits(long long value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Time moves by the test; the texts follow it as the real clock's do.
class SteppedClock : public Clock
{
public:
    system_clock::time_point now() const override { return at; }
    CalendarDate localDate() const override { return {2026, 12, static_cast<int>(day() % 28 + 1)}; }
    std::string dateText() const override { return "12/" + twoDigits(day() % 28 + 1) + "/26"; }
    std::string timeText() const override
    {
        const long long s = duration_cast<seconds>(at.time_since_epoch()).count();
        return twoDigits(s / 3600 % 24) + ":" + twoDigits(s / 60 % 60) + ":" + twoDigits(s % 60);
    }
    system_clock::time_point at{};

private:
    long long day() const { return duration_cast<hours>(at.time_since_epoch()).count() / 24; }
};

// Figures that change every call, long enough to leave the short-string buffer.
class ChangingSystem : public SystemInfo
{
public:
    std::uint64_t freeMemoryBytes() override { return next() % (64ull << 30); }
    bool freeLinearSpacePages(std::uint64_t& pages) override
    {
        pages = next() % 100'000'000'000ull;
        return pages % 7 != 0;
    }
    SystemVersion version() override { return {6, static_cast<unsigned>(next() % 20)}; }

private:
    std::uint64_t next()
    {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return m_state >> 11;
    }
    std::uint64_t m_state = 1;
};

// Keeps what a window keeps: the latest caption and title.
class KeepingView : public BarView
{
public:
    void setStatusCaption(const std::string& text) override { caption = text; }
    void setDragCursor(bool on) override { dragCursor = on; }
    void moveBar(int left, int top) override { position = {left, top}; }
    void setApplicationTitle(const std::string& text) override { title = text; }
    void showRunDialog() override { dialogVisible = true; }
    void hideRunDialog() override { dialogVisible = false; }
    bool runDialogVisible() const override { return dialogVisible; }

    std::string caption;
    std::string title;
    bool dragCursor = false;
    std::pair<int, int> position;
    bool dialogVisible = false;
};

std::size_t openDescriptors()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

long hoursToRun()
{
    const char* text = std::getenv("LOFTBAR_SOAK_HOURS");
    return text ? std::strtol(text, nullptr, 10) : 24;
}

struct Usage
{
    std::int64_t bytes;
    std::int64_t blocks;
    std::size_t descriptors;
};

Usage usage()
{
    return {liveBytes.load(), liveBlocks.load(), openDescriptors()};
}

TEST(BarModelSoak, ADayOfTicksLeavesHeapAndDescriptorsAsTheyWere)
{
    const long hours = hoursToRun();
    ASSERT_GE(hours, 2);
    {
        // The count sees the process's allocations.
        const std::int64_t before = liveBlocks;
        const auto probe = std::make_unique<std::string>(100, 'x');
        ASSERT_EQ(liveBlocks, before + 2);
    }
    TBarSettings settings;
    settings.Moveable = true;
    ChangingSystem system;
    SteppedClock clock;
    KeepingView view;
    BarModel model(settings, system, clock, view);
    model.FormCreate(1024, 768);

    // One minute: sixty ticks, the pointer over every panel, the menu, a
    // click that opens the run dialog and a drag of the bar.
    const auto minute = [&](long index) {
        for (int s = 0; s < 60; ++s) {
            clock.at += seconds(1);
            model.Timer1Timer();
        }
        model.spanelMouseMove();
        model.cdpanMouseMove();
        model.bpanelMouseMove(10, 8);
        model.pmenu1Popup();
        model.bpanelMouseDown(10, 8);
        model.bpanelClick();
        model.bpanelMouseUp();
        view.dialogVisible = false;
        model.bpanelDblClick();
        model.bpanelMouseDown(10, 8);
        model.bpanelMouseMove(10 + static_cast<int>(index % 50), 8);
        model.bpanelMouseUp();
    };

    // The first hour fills whatever the process keeps for good.
    for (long m = 0; m < 60; ++m)
        minute(m);
    const Usage start = usage();
    Usage highest = start;
    for (long m = 60; m < hours * 60; ++m) {
        minute(m);
        if (m % 60 == 59) {
            const Usage now = usage();
            highest.bytes = std::max(highest.bytes, now.bytes);
            highest.blocks = std::max(highest.blocks, now.blocks);
            highest.descriptors = std::max(highest.descriptors, now.descriptors);
        }
    }
    const Usage end = usage();
    std::printf("after hour 1: %lld bytes in %lld blocks, %zu descriptors\n"
                "after hour %ld: %lld bytes in %lld blocks, %zu descriptors\n"
                "highest at an hour: %lld bytes, %lld blocks, %zu descriptors\n",
                static_cast<long long>(start.bytes), static_cast<long long>(start.blocks),
                start.descriptors, hours, static_cast<long long>(end.bytes),
                static_cast<long long>(end.blocks), end.descriptors,
                static_cast<long long>(highest.bytes), static_cast<long long>(highest.blocks),
                highest.descriptors);

    // The captions' lengths vary, so their buffers may differ by a few bytes;
    // one block a tick would be tens of thousands.
    EXPECT_EQ(end.blocks, start.blocks);
    EXPECT_LE(highest.bytes, start.bytes + 256);
    EXPECT_EQ(highest.descriptors, start.descriptors);
}

} // namespace
} // namespace loftbar
