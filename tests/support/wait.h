#pragma once

#include <chrono>
#include <filesystem>
#include <functional>

namespace loftbar::testing_support {

// Long enough for a loaded machine; waits end as soon as their condition holds.
inline constexpr std::chrono::milliseconds defaultTimeout{20000};

// Polls `condition` until it holds or `timeout` has passed; returns its last result.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = defaultTimeout,
               std::chrono::milliseconds interval = std::chrono::milliseconds(10));

// Waits for a marker file to exist.
bool waitForFile(const std::filesystem::path& path,
                 std::chrono::milliseconds timeout = defaultTimeout);

} // namespace loftbar::testing_support
