#pragma once

#include "core/disc_sheet.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loftbar {

// A disc made of files, as a rip's sheet lays it out: pieces of files and
// silence one after another, counted in samples (stereo frames).
struct DiscPiece
{
    // An index into the sheet's files; none for silence.
    std::optional<std::size_t> file;
    std::int64_t from = 0;
    std::int64_t samples = 0;
    bool operator==(const DiscPiece&) const = default;
};

struct DiscLayout
{
    std::vector<DiscPiece> pieces;
    std::vector<CdFrame> starts;
    std::vector<bool> audio;
    std::vector<bool> preEmphasis;
    // The disc's end, in frames.
    CdFrame end = 0;
};

// Each FILE one after the other, each from a new frame; a track starts at
// its INDEX 01, its pregap (INDEX 00) playing as the end of the track before.
// `fileSamples`: each FILE's length. Fails with the track at fault.
std::string cueLayout(const CueSheet& sheet, const std::vector<std::int64_t>& fileSamples,
                      DiscLayout& layout);

// The tracks one after the other, each of its pieces in turn.
std::string tocLayout(const TocSheet& sheet, const std::vector<std::int64_t>& fileSamples,
                      DiscLayout& layout);

// Calls `each(piece, offset, samples)` for the parts of the pieces that
// hold `samples` samples from `at`; past the end nothing is called.
template <typename Each>
void forEachPart(const DiscLayout& layout, std::int64_t at, std::int64_t samples, Each each)
{
    std::int64_t pieceStart = 0;
    for (const DiscPiece& piece : layout.pieces) {
        if (samples <= 0)
            return;
        const std::int64_t pieceEnd = pieceStart + piece.samples;
        if (at < pieceEnd) {
            const std::int64_t offset = at - pieceStart;
            const std::int64_t n = std::min(samples, piece.samples - offset);
            each(piece, offset, n);
            at += n;
            samples -= n;
        }
        pieceStart = pieceEnd;
    }
}

} // namespace loftbar
