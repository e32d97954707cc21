/*
 * Builds a small fixture disc in the constructor: it lays out the tracks, writes their sectors to
 * one data file and then writes the sheet that names it. After that the object changes no more,
 * and its accessors report what was laid out. Sectors are counted from 0 across the whole disc,
 * and that one running count gives both a track's start and the times in the sheet. The samples
 * kept for comparison stay little-endian whatever the byte order of the data file, so a test can
 * hold them against what it heard.
 */
#pragma once

#include "support/indexed_audio.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace loftbar::testing_support {

// Writes small disc images: a data file of raw 2352-byte sectors and a cue
// sheet or cdrdao TOC naming it. Audio tracks hold a tone of their own.
class DiscImage
{
public:
    enum class Sheet
    {
        Cue,         // little-endian data, FILE ... BINARY
        CueMotorola, // big-endian data, FILE ... MOTOROLA
        Toc,         // big-endian data, as cdrdao keeps it
    };
    struct Track
    {
        bool audio = true;
        // 75 sectors play for one second, so a default track holds 44100 stereo frames.
        int sectors = 75;
        // CD-Text: TITLE and PERFORMER lines, left out where empty.
        std::string title = {};
        std::string performer = {};
        // Each frame carries its place on the disc (support/indexed_audio.h)
        // in place of the track's tone.
        bool indexed = false;
    };
    struct Album
    {
        std::string title;
        std::string performer;
    };
    static constexpr int SectorBytes = 2352;

    DiscImage(const std::filesystem::path& folder, const std::string& name,
              const std::vector<Track>& tracks, Sheet sheet = Sheet::Cue,
              const std::string& dataName = {}, const Album& album = {})
    {
        const std::string data = dataName.empty() ? name + ".bin" : dataName;
        std::string bytes;
        int at = 0;
        for (std::size_t i = 0; i < tracks.size(); ++i) {
            m_starts.push_back(at);
            // A sector is 588 stereo frames of 4 bytes, 2352 in all, so a track at sector 75
            // starts its index at frame 44100. `indexed` has no effect on a data track.
            std::string track =
                tracks[i].audio && tracks[i].indexed
                    ? indexedFrames(std::int64_t{at} * 588, std::int64_t{tracks[i].sectors} * 588)
                : tracks[i].audio
                    ? tone(static_cast<int>(i) + 1, tracks[i].sectors)
                    : std::string(static_cast<std::size_t>(tracks[i].sectors) * SectorBytes,
                                  '\xAA');
            // Kept before the swap below, so that track() stays little-endian. A data track still
            // adds an empty string, which keeps the list in step with the track numbers.
            m_tracks.push_back(tracks[i].audio ? track : std::string());
            if (tracks[i].audio && sheet != Sheet::Cue) {
                for (std::size_t b = 0; b + 1 < track.size(); b += 2)
                    std::swap(track[b], track[b + 1]);
            }
            bytes += track;
            at += tracks[i].sectors;
        }
        m_end = at;
        // The temporary stream is closed at the end of the statement, so the data is on disk
        // before the sheet is written.
        std::ofstream(folder / data, std::ios::binary) << bytes;

        std::string text;
        if (sheet == Sheet::Toc) {
            m_sheet = folder / (name + ".toc");
            text = "CD_DA\n";
            // The album's text decides for the whole TOC: with neither album field set, track
            // titles are not written either.
            const bool cdText = !album.title.empty() || !album.performer.empty();
            if (cdText)
                text += "CD_TEXT {\n LANGUAGE_MAP { 0 : EN }\n" +
                        tocText(album.title, album.performer) + "}\n";
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                text += tracks[i].audio ? "TRACK AUDIO\n" : "TRACK MODE1_RAW\n";
                if (cdText)
                    text += "CD_TEXT {\n" + tocText(tracks[i].title, tracks[i].performer) + "}\n";
                text += std::string(tracks[i].audio ? "AUDIOFILE" : "DATAFILE") + " \"" + data +
                        "\" " + msf(m_starts[i]) + " " + msf(tracks[i].sectors) + "\n";
            }
        } else {
            m_sheet = folder / (name + ".cue");
            text = line("TITLE", album.title) + line("PERFORMER", album.performer) + "FILE \"" +
                   data + "\" " + (sheet == Sheet::Cue ? "BINARY" : "MOTOROLA") + "\n";
            for (std::size_t i = 0; i < tracks.size(); ++i) {
                text += "  TRACK " + two(static_cast<int>(i) + 1) +
                        (tracks[i].audio ? " AUDIO\n" : " MODE1/2352\n");
                text +=
                    line("    TITLE", tracks[i].title) + line("    PERFORMER", tracks[i].performer);
                // Times count from the start of the shared file: after tracks of 30 and 20
                // sectors, track 3 gets 00:00:50.
                text += "    INDEX 01 " + msf(m_starts[i]) + "\n";
            }
        }
        std::ofstream(m_sheet, std::ios::binary) << text;
    }

    const std::filesystem::path& sheet() const { return m_sheet; }
    // What track k (1-based) plays: little-endian 16-bit samples; empty
    // for a data track.
    const std::string& track(int k) const { return m_tracks.at(static_cast<std::size_t>(k - 1)); }
    // k counts from 1; 0 wraps round to a huge index, and at() throws.
    int start(int k) const { return m_starts.at(static_cast<std::size_t>(k - 1)); }
    int end() const { return m_end; }

    // Track k's tone: its own pitch, left and right apart, never repeating
    // within a sector.
    static std::string tone(int k, int sectors)
    {
        std::string out;
        const int frames = sectors * 588;
        out.reserve(static_cast<std::size_t>(frames) * 4);
        for (int n = 0; n < frames; ++n) {
            const double t = n / 44100.0;
            // The small sawtooth added to the sine has a prime period. The peak is 8060, well
            // inside 16 bits.
            const auto left =
                static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 220 * k * t) + n % 61);
            const auto right =
                static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 331 * k * t) - n % 53);
            for (const std::int16_t s : {left, right}) {
                // Low byte first by arithmetic, so the result does not depend on the host's byte
                // order.
                out += static_cast<char>(s & 0xFF);
                out += static_cast<char>((s >> 8) & 0xFF);
            }
        }
        return out;
    }

private:
    static std::string line(const std::string& keyword, const std::string& value)
    {
        return value.empty() ? std::string() : keyword + " \"" + value + "\"\n";
    }
    static std::string tocText(const std::string& title, const std::string& performer)
    {
        return " LANGUAGE 0 {\n  TITLE \"" + title + "\"\n  PERFORMER \"" + performer + "\"\n }\n";
    }
    static std::string two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }
    // Minutes, seconds and sectors: 4530 becomes 01:00:30, as 4530 / 75 is 60 seconds with 30
    // sectors left over.
    static std::string msf(int sectors)
    {
        return two(sectors / 75 / 60) + ":" + two(sectors / 75 % 60) + ":" + two(sectors % 75);
    }

    std::filesystem::path m_sheet;
    std::vector<std::string> m_tracks;
    std::vector<int> m_starts;
    // One past the last sector, which is also the total number of sectors.
    int m_end = 0;
};

} // namespace loftbar::testing_support
