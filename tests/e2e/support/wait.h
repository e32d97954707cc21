#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace loftbar::e2e {

// Long enough for a loaded machine; waits end as soon as their condition holds.
inline constexpr std::chrono::milliseconds defaultTimeout{10000};

// Polls `condition` until it holds or `timeout` has passed; returns its last result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = defaultTimeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(20));

// Waits for a marker file to exist.
bool waitForFile(const std::filesystem::path& path,
                 std::chrono::milliseconds timeout = defaultTimeout);

// The whole file, or an empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Writes `text` to `path`, replacing it; throws when it cannot.
void writeFile(const std::filesystem::path& path, std::string_view text);

} // namespace loftbar::e2e
