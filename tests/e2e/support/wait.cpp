/*
 * Polls for conditions with a time limit, and reads and writes whole files as unconverted bytes.
 */
#include "support/wait.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace loftbar::e2e {

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        // The condition gets one last check after the deadline, as it may have come true since the
        // previous one. Even a zero timeout therefore tests it twice before giving up.
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(interval);
    }
    return true;
}

bool waitForFile(const std::filesystem::path& path, std::chrono::milliseconds timeout)
{
    return waitUntil([&] { return std::filesystem::exists(path); }, timeout);
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so the check below also catches errors that appear only then,
    // such as a full disk.
    out.close();
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

} // namespace loftbar::e2e
