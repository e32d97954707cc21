#pragma once

#include <string>
#include <string_view>

namespace loftbar {

// The one PATH search of the program: the first executable regular file
// named `program` in PATH's folders (or, with PATH unset, the C library's
// default folders), as an absolute path; empty when there is none or when
// `program` holds a '/'.
std::string findProgramOnPath(std::string_view program);

// Whether findProgramOnPath finds `program`.
bool programOnPath(std::string_view program);

} // namespace loftbar
