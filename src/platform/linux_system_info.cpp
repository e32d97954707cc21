#include "platform/linux_system_info.h"

#include "core/system_figures.h"

#include <fstream>
#include <sstream>
#include <sys/utsname.h>
#include <unistd.h>

namespace loftbar {

namespace {

std::string readMeminfo()
{
    std::ifstream in("/proc/meminfo");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

std::uint64_t LinuxSystemInfo::freeMemoryBytes()
{
    return meminfoBytes(readMeminfo(), "MemAvailable").value_or(0);
}

bool LinuxSystemInfo::freeLinearSpacePages(std::uint64_t& pages)
{
    const std::string meminfo = readMeminfo();
    const auto memFree = meminfoBytes(meminfo, "MemFree");
    const auto swapFree = meminfoBytes(meminfo, "SwapFree");
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!memFree || !swapFree || pageSize <= 0)
        return false;
    pages = (*memFree + *swapFree) / static_cast<std::uint64_t>(pageSize);
    return true;
}

SystemVersion LinuxSystemInfo::version()
{
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return versionOfRelease(names.release);
}

} // namespace loftbar
