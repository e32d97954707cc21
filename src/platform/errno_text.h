#pragma once

#include <cstring>
#include <string>

namespace loftbar {

// What was being done, then the system's word for why it failed:
// "cannot open CD device /dev/sr0: No medium found".
inline std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

} // namespace loftbar
