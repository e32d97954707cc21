#pragma once

#include <cstdint>

namespace loftbar {

struct SystemVersion
{
    unsigned major = 0;
    unsigned minor = 0;
};

// Figures the bar reads out on demand.
class SystemInfo
{
public:
    virtual ~SystemInfo() = default;
    // Memory available to new programs, in bytes; 0 when it cannot be read.
    virtual std::uint64_t freeMemoryBytes() = 0;
    // Free memory and free swap, in pages; false when it cannot be read.
    virtual bool freeLinearSpacePages(std::uint64_t& pages) = 0;
    virtual SystemVersion version() = 0;
};

} // namespace loftbar
