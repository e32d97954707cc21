#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>

namespace loftbar {

// Who may have written a file or folder, as OpenSSH asks of its own files:
// why one whose status is `info` is not the user's own (or root's, where
// `rootToo`), or is writable by group or others; nullopt when neither.
std::optional<std::string> foreignWriteAccess(const struct stat& info, bool rootToo);

// Why the settings file `file` must not be read: it, the file a link leads
// to, or the folder of either belongs to someone but the user and root or is
// writable by group or others. nullopt when it may be read.
std::optional<std::string> settingsFileUntrusted(const std::filesystem::path& file);

} // namespace loftbar
