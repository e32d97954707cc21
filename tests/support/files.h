#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace loftbar::testing_support {

// The whole file, or an empty text when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// Writes `text` to `path`, replacing it; throws when it cannot.
void writeFile(const std::filesystem::path& path, std::string_view text);

} // namespace loftbar::testing_support
