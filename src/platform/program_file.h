#pragma once

#include "core/settings.h"

namespace loftbar {

// The running program's own file, symbolic links resolved.
std::filesystem::path programFile();

// Where to look for the settings file of this run.
SettingsLocation currentSettingsLocation();

} // namespace loftbar
