/*
 * Picks numbers out of system text: an amount from a meminfo listing and the version from a kernel
 * release. Both go through leadingNumber, which takes the digits off the front of the caller's
 * view so that the caller can look at what follows.
 */
#include "core/system_figures.h"

#include <charconv>

namespace loftbar {

namespace {

std::optional<std::uint64_t> leadingNumber(std::string_view& text)
{
    std::uint64_t value = 0;
    // Accepts neither blanks nor a sign in front; on failure or overflow the view stays as it was.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

} // namespace

std::optional<std::uint64_t> meminfoBytes(std::string_view meminfo, std::string_view key)
{
    std::size_t pos = 0;
    while (pos < meminfo.size()) {
        auto end = meminfo.find('\n', pos);
        if (end == std::string_view::npos)
            end = meminfo.size();
        std::string_view line = meminfo.substr(pos, end - pos);
        pos = end + 1;
        // The colon must follow at once, so the key "Swap" does not match "SwapFree:".
        if (!line.starts_with(key) || line.substr(key.size(), 1) != ":")
            continue;
        line.remove_prefix(key.size() + 1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        const auto value = leadingNumber(line);
        if (!value)
            return std::nullopt;
        const bool kilobytes = line.find("kB") != std::string_view::npos;
        // "1234 kB" gives 1234 * 1024 = 1263616.
        return kilobytes ? *value * 1024 : *value;
    }
    return std::nullopt;
}

SystemVersion versionOfRelease(std::string_view release)
{
    // "6.1.0-18-amd64" gives 6, leaves ".1.0-18-amd64", then gives 1; a part without a number
    // stays 0.
    SystemVersion version;
    if (const auto major = leadingNumber(release))
        version.major = static_cast<unsigned>(*major);
    if (release.starts_with('.')) {
        release.remove_prefix(1);
        if (const auto minor = leadingNumber(release))
            version.minor = static_cast<unsigned>(*minor);
    }
    return version;
}

} // namespace loftbar
