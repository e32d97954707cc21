#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace loftbar {

// The sentence the "Execute error" box shows for a failed shell start
// (a result value below 32).
std::string_view executeErrorText(std::uint16_t result);

// What the box says was tried, under its sentence: the program and its
// parameters as they were handed over.
std::string executeErrorTried(std::string_view program, std::string_view params);

inline constexpr std::string_view ExecuteErrorCaption = "Execute error";

} // namespace loftbar
