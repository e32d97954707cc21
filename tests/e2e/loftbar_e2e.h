#pragma once

#include "support/common.h"
#include "support/x_connection.h"

#include <filesystem>
#include <string>

namespace loftbar::e2e {

// The bar and the run dialog, as scripts find them.
inline const WindowQuery barQuery{.className = "Tsmalf", .title = std::string("stay buttons")};
inline const WindowQuery runDialogQuery{.className = "Tbigf",
                                        .title = std::string("Quilmark Loftbar")};

// A program that writes its arguments, one a line, to <folder>/<name>.args,
// so a test sees that it ran and what it got.
inline std::filesystem::path writeMarkerProgram(const std::filesystem::path& folder,
                                                const std::string& name)
{
    const auto program = folder / name;
    const auto marker = folder / (name + ".args");
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + marker.string() +
                           ".part'\n"
                           "mv '" +
                           marker.string() + ".part' '" + marker.string() + "'\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    return marker;
}

} // namespace loftbar::e2e
