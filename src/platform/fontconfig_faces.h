#pragma once

#include <string>

namespace loftbar {

// The families fontconfig gives for the generic faces. Qt resolves a generic
// name such as "Sans Serif" by sorting every installed font, which with
// thousands of fonts costs tens of milliseconds for each face asked for; one
// fontconfig match costs well under one. Empty where nothing matches.
struct GenericFaces
{
    std::string sansSerif;
    std::string monospace;
    std::string serif;
};
GenericFaces genericFaces();

} // namespace loftbar
