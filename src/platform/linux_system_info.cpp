/*
 * Reads the memory figures from /proc/meminfo and the version from the kernel release. Both memory
 * queries go through readMeminfo, which fills one buffer kept between calls, so the view it
 * returns holds only until the next read.
 */
#include "platform/linux_system_info.h"

#include "core/system_figures.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace loftbar {

LinuxSystemInfo::~LinuxSystemInfo()
{
    if (m_meminfo >= 0)
        close(m_meminfo);
}

std::string_view LinuxSystemInfo::readMeminfo()
{
    // A failed open leaves m_meminfo negative, so the next call tries again.
    if (m_meminfo < 0)
        m_meminfo = open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (m_meminfo < 0)
        return {};
    if (m_text.empty())
        m_text.resize(4096);
    // A read from the start has the kernel write the figures anew; one that
    // leaves room in the buffer has had them all.
    std::size_t length = 0;
    for (;;) {
        const std::size_t room = m_text.size() - length;
        const ssize_t got =
            pread(m_meminfo, m_text.data() + length, room, static_cast<off_t>(length));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        length += static_cast<std::size_t>(got);
        if (static_cast<std::size_t>(got) < room)
            break;
        // With 5000 bytes of text, the first read fills all 4096; the buffer grows to 8192 and the
        // read at offset 4096 brings the last 904.
        m_text.resize(m_text.size() * 2);
    }
    return std::string_view(m_text.data(), length);
}

std::uint64_t LinuxSystemInfo::freeMemoryBytes()
{
    return meminfoBytes(readMeminfo(), "MemAvailable").value_or(0);
}

bool LinuxSystemInfo::freeLinearSpacePages(std::uint64_t& pages)
{
    const std::string_view meminfo = readMeminfo();
    const auto memFree = meminfoBytes(meminfo, "MemFree");
    const auto swapFree = meminfoBytes(meminfo, "SwapFree");
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (!memFree || !swapFree || pageSize <= 0)
        return false;
    // RAM and swap count together: 8 GiB free without swap, at 4096 bytes a page, gives 2097152.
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
