#pragma once

#include "core/disc_layout.h"
#include "platform/disc_source.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace loftbar {

// One file of a rip, as its sheet names it.
struct RipFile
{
    std::filesystem::path path;
    // WAV or FLAC, read with libsndfile; else raw sectors in `order`.
    bool sound = true;
    ByteOrder order = ByteOrder::Little;
    // How a fault names it: "track 3: FILE \"03.ogg\"".
    std::string name;
};

// A disc laid out from the files of a rip. Sound files must be WAV or FLAC,
// 44.1 kHz, 16-bit, stereo; each is opened without waiting, and only when it
// is a regular file. `layOut` is given the files' lengths in samples.
CdResult
openRip(const std::vector<RipFile>& files,
        const std::function<std::string(const std::vector<std::int64_t>&, DiscLayout&)>& layOut,
        CdDiscText text, std::unique_ptr<DiscSource>& source);

// Opens a data file for reading without waiting on it (a FIFO, a device):
// only a regular file is taken. -1 with the reason otherwise.
int openDataFile(const std::filesystem::path& path, std::string& error);

} // namespace loftbar
