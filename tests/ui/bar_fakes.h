#pragma once

#include "core/clock.h"
#include "core/system_info.h"

namespace loftbar {

// Fixed figures and clock texts, so read-outs can be compared exactly.
class FixedSystemInfo : public SystemInfo
{
public:
    std::uint64_t freeMemoryBytes() override { return freeBytes; }
    bool freeLinearSpacePages(std::uint64_t& pages) override
    {
        pages = linearPages;
        return true;
    }
    SystemVersion version() override { return {6, 1}; }

    std::uint64_t freeBytes = 4'194'303;
    std::uint64_t linearPages = 1234;
};

class FixedClock : public Clock
{
public:
    std::chrono::system_clock::time_point now() const override
    {
        return std::chrono::system_clock::now();
    }
    std::string dateText() const override { return "12/22/26"; }
    std::string timeText() const override { return "15:04:05"; }
};

} // namespace loftbar
