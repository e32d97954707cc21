/*
 * Finds the running executable through the /proc/self/exe link and joins its path with
 * XDG_CONFIG_HOME and HOME, unset variables becoming empty texts.
 */
#include "platform/program_file.h"

#include <cstdlib>

namespace loftbar {

std::filesystem::path programFile()
{
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // An unreadable link gives the bare relative name, not an exception.
    return error ? std::filesystem::path("loftbar") : path;
}

SettingsLocation currentSettingsLocation()
{
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    return {programFile(), config ? config : "", home ? home : ""};
}

} // namespace loftbar
