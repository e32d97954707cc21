#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace loftbar {

// What one write of the history file did.
struct HistoryWrite
{
    std::vector<std::string> lines; // the lines as they are now, written or not
    bool written = false;
    // Why the file was neither read nor written: it or its folder is not
    // the user's alone. Empty otherwise.
    std::string foreign;
};

// The kept lines of the file at `path`; none when it is missing, unreadable
// or not a regular file. Reads no more than the kept lines can fill. None
// either when the file or its folder belongs to another user or may be
// written by others, who could have put lines there; `foreign` says why.
std::vector<std::string> readHistoryFile(const std::filesystem::path& path,
                                         std::string* foreign = nullptr);

// Puts `line` in front of the file's lines, taking the file's lock so that
// two bars writing at once both keep their line, and replaces the file whole
// (a temporary file renamed over it, mode 0600, in a folder of mode 0700).
// A file that exists but cannot be read is left as it is, and so is one
// that readHistoryFile finds foreign.
HistoryWrite addToHistoryFile(const std::filesystem::path& path, const std::string& line);

} // namespace loftbar
