#pragma once

#include "core/system_info.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace loftbar {

// A "Key:   1234 kB" line of /proc/meminfo, in bytes.
std::optional<std::uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key);

// Major and minor number of a kernel release such as "6.1.0-18-amd64".
SystemVersion versionOfRelease(std::string_view release);

} // namespace loftbar
