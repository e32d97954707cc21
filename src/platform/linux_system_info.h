#pragma once

#include "core/system_info.h"

namespace loftbar {

// Memory figures from /proc/meminfo, the version from the kernel release.
class LinuxSystemInfo final : public SystemInfo
{
public:
    std::uint64_t freeMemoryBytes() override;
    bool freeLinearSpacePages(std::uint64_t& pages) override;
    SystemVersion version() override;
};

} // namespace loftbar
