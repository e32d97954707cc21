#pragma once

#include "core/cd_player.h"

#include <functional>
#include <string>
#include <vector>

namespace loftbar {

// Cue sheets and cdrdao TOC files read as text, before and beside libcdio.

// The text as it stands, trimmed of blanks, or nothing where it would show
// as garbage: not UTF-8, control characters, characters that could not be
// converted.
std::string readableCdText(std::string text);

// A cue sheet's TITLE and PERFORMER lines: before the first TRACK the
// album's, then each track's. Read as UTF-8 when valid, else as Windows'
// own character set.
CdDiscText cueSheetText(const std::string& sheet);

// A cue sheet's FILE line: the data file's name and its type (BINARY, WAVE...).
struct CueFile
{
    std::string name;
    std::string type;
    bool operator==(const CueFile&) const = default;
};
std::vector<CueFile> cueFiles(const std::string& sheet);

// The TOC with each FILE, AUDIOFILE and DATAFILE name replaced by what
// `resolve` makes of it.
std::string tocWithFileNames(const std::string& toc,
                             const std::function<std::string(const std::string&)>& resolve);

// Whether the TOC says its raw data is little-endian (SWAP).
bool tocSwapsBytes(const std::string& toc);

} // namespace loftbar
