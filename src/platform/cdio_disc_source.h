#pragma once

#include "platform/disc_source.h"

#include <filesystem>
#include <memory>
#include <string>

namespace loftbar {

// Whether the name is one of a disc image libcdio reads (.cue, .toc, .nrg).
bool isDiscImageName(const std::filesystem::path& path);

// A disc image read with libcdio, through a private copy of its sheet,
// never by changing the working folder. Fails with the reason.
CdResult openCdioImage(const std::string& path, std::unique_ptr<DiscSource>& source);

// libcdio's default drive; empty when there is none.
std::string defaultCdioDrive();

// The disc in a drive; null while it has no readable table.
std::unique_ptr<DiscSource> openCdioDrive(const std::string& device);

} // namespace loftbar
