#pragma once

#include "platform/disc_source.h"

#include <filesystem>
#include <memory>
#include <string>

namespace loftbar {

// Whether the name is a disc image's (.cue, .toc, .nrg).
bool isDiscImageName(const std::filesystem::path& path);

// A disc image: a BIN/CUE, TOC or NRG image through libcdio, or a rip (a
// cue sheet naming WAV or FLAC files, a TOC naming WAV files) through
// libsndfile. Fails with the reason, the image's name first
// ("album.cue: track 3: FILE \"03.ogg\": format not supported").
CdResult openDiscImage(const std::filesystem::path& path, std::unique_ptr<DiscSource>& source);

} // namespace loftbar
