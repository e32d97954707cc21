/*
 * Plays the part of a CD drive for tests: commands append a line of text to `calls`, while the
 * public fields both script the answers and show the state the commands leave behind. A test sets
 * fields such as `starts`, `dataTracks` or `playError` first, drives its code through the CdPlayer
 * interface, then looks at `calls`, `current` and `at`. No clock runs, so the position stands
 * still between commands even while playing.
 */
#pragma once

#include "core/cd_player.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace loftbar::testing_support {

// A drive with a disc of `starts.size()` tracks ending at `leadout`, which
// records every command sent to it. Play and pause act at once.
class FakeCdPlayer : public CdPlayer
{
public:
    CdResult open() override
    {
        // Recorded before the error is looked at, so a refused open shows up in `calls` too;
        // `isOpen` then keeps its former value.
        calls.push_back("open");
        if (!openError.empty())
            return {openError};
        isOpen = true;
        return {};
    }
    void close() override
    {
        calls.push_back("close");
        isOpen = false;
    }
    CdMode mode() override
    {
        if (modeThrows)
            throw std::runtime_error("mode");
        return current;
    }
    CdFrame position() override { return at; }
    CdDisc disc() override
    {
        CdDisc disc;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Index 0 is track 1, hence the + 1: `dataTracks` {5} marks the track that starts at
            // 54'000.
            const bool data = std::find(dataTracks.begin(), dataTracks.end(),
                                        static_cast<int>(i) + 1) != dataTracks.end();
            disc.tracks.push_back({starts[i], data ? CdTrackKind::Data : CdTrackKind::Audio});
        }
        disc.end = starts.empty() ? 0 : leadout;
        disc.text = discText;
        return disc;
    }
    void seek(CdFrame to) override
    {
        calls.push_back("seek " + std::to_string(to));
        at = to;
        // A seek ends playback, so a caller that wants to go on playing must call play() again.
        if (current == CdMode::Playing)
            current = CdMode::Stopped;
    }
    CdResult play(std::optional<CdFrame> from) override
    {
        calls.push_back(from ? "play " + std::to_string(*from) : "play");
        if (!playError.empty())
            return {playError};
        if (from)
            at = *from;
        // With no tracks the call still succeeds, but the mode stays as it was.
        if (!starts.empty())
            current = CdMode::Playing;
        return {};
    }
    void pause() override
    {
        calls.push_back("pause");
        // `at` is kept, so a later play() without a frame goes on from here.
        current = CdMode::Stopped;
    }
    void stop() override
    {
        calls.push_back("stop");
        if (current == CdMode::Playing)
            current = CdMode::Stopped;
    }
    bool canEject() override { return ejectable; }
    void openDoor() override
    {
        calls.push_back("eject");
        current = CdMode::Open;
    }
    // Leaves no entry in `calls`; the last value is read from `gain`.
    void setGain(double value) override { gain = value; }

    // Five tracks of three minutes each.
    std::vector<CdFrame> starts{0, 13'500, 27'000, 40'500, 54'000};
    // The end of the last audio track.
    CdFrame leadout = 67'500;
    // Track numbers, 1 first.
    std::vector<int> dataTracks;
    double gain = 1.0;
    CdFrame at = 0;
    CdMode current = CdMode::Stopped;
    std::string openError;
    std::string playError;
    bool modeThrows = false;
    bool ejectable = true;
    bool isOpen = false;
    CdDiscText discText;
    std::vector<std::string> calls;
};

} // namespace loftbar::testing_support
