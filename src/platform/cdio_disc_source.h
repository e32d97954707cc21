#pragma once

#include "platform/disc_source.h"

#include <filesystem>
#include <memory>
#include <string>

namespace loftbar {

// libcdio's default drive; empty when there is none.
std::string defaultCdioDrive();

// The disc in a drive; null while it has no readable table.
std::unique_ptr<DiscSource> openCdioDrive(const std::string& device);

// Images libcdio reads. Each fails with the reason, without the image's name.
// A cue sheet of one data file: `sheet` is the copy libcdio is given.
// `text` and `preEmphasis` as the sheet says.
CdResult openCdioCue(const std::string& sheet, const std::filesystem::path& data, ByteOrder order,
                     CdDiscText text, std::vector<bool> preEmphasis,
                     std::unique_ptr<DiscSource>& source);
// A TOC whose file names are absolute.
CdResult openCdioToc(const std::string& sheet, ByteOrder order, CdDiscText text,
                     std::vector<bool> preEmphasis, std::unique_ptr<DiscSource>& source);
CdResult openCdioNrg(const std::filesystem::path& image, std::unique_ptr<DiscSource>& source);

} // namespace loftbar
