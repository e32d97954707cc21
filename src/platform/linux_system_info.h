#pragma once

#include "core/system_info.h"

#include <string>
#include <string_view>

namespace loftbar {

// Memory figures from /proc/meminfo, the version from the kernel release.
class LinuxSystemInfo final : public SystemInfo
{
public:
    LinuxSystemInfo() = default;
    ~LinuxSystemInfo() override;
    LinuxSystemInfo(const LinuxSystemInfo&) = delete;
    LinuxSystemInfo& operator=(const LinuxSystemInfo&) = delete;

    std::uint64_t freeMemoryBytes() override;
    bool freeLinearSpacePages(std::uint64_t& pages) override;
    SystemVersion version() override;

private:
    // The figures as they are now; empty when they cannot be read.
    std::string_view readMeminfo();

    // /proc/meminfo stays open: the bar reads it every other second.
    int m_meminfo = -1;
    std::string m_text;
};

} // namespace loftbar
