/*
 * Polls conditions against the steady clock, so a change to the system time can neither stretch
 * nor cut a wait.
 */
#include "support/wait.h"

#include <thread>

namespace loftbar::testing_support {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // One last look after the deadline counts a condition that came true during the final
        // sleep.
        if (std::chrono::steady_clock::now() >= deadline)
            return condition();
        std::this_thread::sleep_for(interval);
    }
    return true;
}

bool waitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return std::filesystem::exists(path); }, timeout);
}

} // namespace loftbar::testing_support
