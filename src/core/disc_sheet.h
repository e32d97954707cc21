#pragma once

#include "core/cd_player.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace loftbar {

// Cue sheets and cdrdao TOC files read as text, before and beside libcdio.
// Every reader here walks the text once, a line or a word at a time: a line
// of any length costs its length, never a recursion.

// Stereo frames of 16-bit samples in a sector (1/75 s at 44.1 kHz).
inline constexpr std::int64_t SamplesPerSector = 588;

// The text as it stands, trimmed of blanks, or nothing where it would show
// as garbage: not UTF-8, control characters, characters that could not be
// converted.
std::string readableCdText(std::string text);

// "MM:SS:FF" (minutes may pass 99) in frames; nothing when malformed.
std::optional<CdFrame> sheetTime(std::string_view text);

// A cue sheet's FILE line: the data file's name and its type (BINARY, WAVE...).
struct CueFile
{
    std::string name;
    std::string type;
    bool operator==(const CueFile&) const = default;
};

struct CueTrack
{
    int number = 0;
    std::string mode; // AUDIO, MODE1/2352...
    // The FILE it is in, an index into CueSheet::files.
    std::size_t file = 0;
    // Frames from the start of its file.
    std::optional<CdFrame> index0;
    std::size_t index0File = 0; // a pregap may end the file before
    std::optional<CdFrame> index1;
    // Silence before the track's data (PREGAP), in frames.
    CdFrame pregap = 0;
    bool preEmphasis = false; // FLAGS PRE
    CdText text;
    bool audio() const { return mode == "AUDIO"; }
};

struct CueSheet
{
    std::vector<CueFile> files;
    std::vector<CueTrack> tracks;
    CdText album;
    // The first fault that keeps the sheet from being played, with its line.
    std::string error;
};

// A cue sheet, with or without a byte-order mark, in any line ends and any
// letter case. Titles are UTF-8 when valid, else Windows' own character set.
CueSheet readCueSheet(std::string_view text);

// The copy libcdio is given: no byte-order mark, LF line ends, keywords in
// capitals; quoted text is kept as it is.
std::string normalisedCueSheet(std::string_view text);

// A cue sheet's TITLE and PERFORMER lines: before the first TRACK the
// album's, then each track's.
CdDiscText cueSheetText(std::string_view sheet);

// A piece of a TOC track: `samples` from `from` of a file, or silence.
struct TocPiece
{
    // An index into TocSheet::files; none for silence.
    std::optional<std::size_t> file;
    std::int64_t from = 0;
    // To the file's end when unset.
    std::optional<std::int64_t> samples;
};

struct TocTrack
{
    bool audio = true;
    bool preEmphasis = false;
    // Where index 1 lies after the track's first sample (START).
    std::int64_t start = 0;
    std::vector<TocPiece> pieces;
    CdText text;
};

struct TocSheet
{
    std::vector<std::string> files;
    std::vector<TocTrack> tracks;
    CdText album;
    // Raw data is little-endian (SWAP after a file's name, which libcdio
    // cannot read); big-endian otherwise.
    bool swap = false;
    std::string error;
};

// A cdrdao TOC. CD-Text strings have their octal escapes decoded and are
// read as UTF-8 when valid, else as Latin-1.
TocSheet readTocSheet(std::string_view text);

// The TOC's CD-Text in the player's form.
CdDiscText tocSheetText(const TocSheet& toc);

// The TOC with each FILE, AUDIOFILE and DATAFILE name replaced by what
// `resolve` makes of it.
std::string tocWithFileNames(std::string_view toc,
                             const std::function<std::string(const std::string&)>& resolve);

} // namespace loftbar
