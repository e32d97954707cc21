#pragma once

#include <cstdint>
#include <string_view>

namespace loftbar {

// The sentence the "Execute error" box shows for a failed shell start
// (a result value below 32).
std::string_view executeErrorText(std::uint16_t result);

inline constexpr std::string_view ExecuteErrorCaption = "Execute error";

} // namespace loftbar
