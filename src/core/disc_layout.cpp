/*
 * Lays the files that a sheet names on one time line of samples, with silence where the sheet asks
 * for it. Both functions walk the tracks in order with a running position `at`, adding pieces and,
 * for each track, one entry to `starts`, `audio` and `preEmphasis`. The result is built in a local
 * and moved to the caller's `layout` at the very end, so a failure, told by a non-empty message,
 * leaves that untouched.
 */
#include "core/disc_layout.h"

namespace loftbar {

namespace {

std::string trackName(int number)
{
    return "track " + std::to_string(number) + ": ";
}

// Rounds up: a single sample past a frame's end takes one more whole frame.
CdFrame framesOf(std::int64_t samples)
{
    return static_cast<CdFrame>((samples + SamplesPerSector - 1) / SamplesPerSector);
}

} // namespace

std::string cueLayout(const CueSheet& sheet, const std::vector<std::int64_t>& fileSamples,
                      DiscLayout& layout)
{
    DiscLayout made;
    std::int64_t at = 0;
    const auto add = [&made, &at](std::optional<std::size_t> file, std::int64_t from,
                                  std::int64_t samples) {
        if (samples > 0)
            made.pieces.push_back({file, from, samples});
        at += samples;
    };
    std::size_t next = 0;
    for (std::size_t f = 0; f < sheet.files.size() && f < fileSamples.size(); ++f) {
        std::int64_t cut = 0;
        for (; next < sheet.tracks.size() && sheet.tracks[next].file == f; ++next) {
            const CueTrack& track = sheet.tracks[next];
            // Needs a sheet that readCueSheet returned without an error: then INDEX 01 is there
            // and rises within a file, so no length below is negative.
            const std::int64_t index1 = *track.index1 * SamplesPerSector;
            if (index1 > fileSamples[f])
                return trackName(track.number) + "INDEX 01 past the end of FILE \"" +
                       sheet.files[f].name + "\"";
            // With tracks at frames 0 and 1000 of a 1500-frame file and a PREGAP of 150 on the
            // second, the pieces are 1000 frames, 150 of silence and 500; the starts are 0 and
            // 1150.
            add(f, cut, index1 - cut);
            add(std::nullopt, 0, track.pregap * SamplesPerSector);
            made.starts.push_back(static_cast<CdFrame>(at / SamplesPerSector));
            made.audio.push_back(track.audio());
            made.preEmphasis.push_back(track.preEmphasis);
            cut = index1;
        }
        add(f, cut, fileSamples[f] - cut);
        // The next file starts on a frame of its own.
        add(std::nullopt, 0, framesOf(at) * SamplesPerSector - at);
    }
    made.end = framesOf(at);
    layout = std::move(made);
    return {};
}

std::string tocLayout(const TocSheet& sheet, const std::vector<std::int64_t>& fileSamples,
                      DiscLayout& layout)
{
    DiscLayout made;
    std::int64_t at = 0;
    for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
        const TocTrack& track = sheet.tracks[t];
        const std::int64_t begin = at;
        for (const TocPiece& piece : track.pieces) {
            std::int64_t samples = piece.samples.value_or(0);
            if (piece.file) {
                const std::int64_t length =
                    *piece.file < fileSamples.size() ? fileSamples[*piece.file] : 0;
                if (!piece.samples)
                    samples = length - piece.from;
                // The second test catches a start past the file's end when no length is given:
                // from 10 in a file of 8 gives -2 samples, whose sum still equals the length.
                if (piece.from + samples > length || samples < 0)
                    return trackName(static_cast<int>(t) + 1) + "FILE \"" +
                           sheet.files[*piece.file] + "\" ends before the track";
            }
            if (samples > 0)
                made.pieces.push_back({piece.file, piece.from, samples});
            at += samples;
        }
        if (track.start > at - begin)
            return trackName(static_cast<int>(t) + 1) + "START past the track's end";
        made.starts.push_back(static_cast<CdFrame>((begin + track.start) / SamplesPerSector));
        made.audio.push_back(track.audio);
        made.preEmphasis.push_back(track.preEmphasis);
    }
    made.end = framesOf(at);
    layout = std::move(made);
    return {};
}

} // namespace loftbar
