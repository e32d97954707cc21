#pragma once

#include <string_view>

namespace loftbar {

// Whether `program` names an executable file in one of PATH's folders.
bool programOnPath(std::string_view program);

} // namespace loftbar
