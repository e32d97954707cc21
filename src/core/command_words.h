#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// Splits a command text into words as Windows programs split their command
// tail: blanks and tabs separate, double quotes group a word that holds
// blanks and are removed, `\"` is a literal quote and `""` inside quotes is
// one literal quote. Nothing is expanded.
std::vector<std::string> splitCommandWords(std::string_view text);

} // namespace loftbar
