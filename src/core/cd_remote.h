#pragma once

#include "core/cd_player.h"

#include <cstdint>
#include <functional>
#include <string>

namespace loftbar {

enum class CdPlayback
{
    Stopped,
    Paused,
    Playing
};

// What a desktop's media controls show of the CD.
struct CdNowPlaying
{
    CdPlayback playback = CdPlayback::Stopped;
    // 0 when no track stands ready (stopped, no disc).
    int track = 0;
    CdFrame trackLength = 0;
    CdFrame intoTrack = 0;
    // The track's; its performer is the album's where the track names none.
    CdText text;
    CdText album;
    // Whether the device opened at the last try: without it, commands do nothing.
    bool available = true;
    // Counts every jump that is not the run of time (a track command, a
    // rewind, a play after a stop): when it moves, the position is news.
    std::uint32_t jumps = 0;
};

// The CD as a desktop's media keys and sound applets drive it: every
// command does what the bar's own control does, panel and error box included.
class CdRemote
{
public:
    virtual ~CdRemote() = default;
    virtual CdNowPlaying nowPlaying() = 0;
    virtual void playPause() = 0;
    // Nothing while playing.
    virtual void play() = 0;
    // Nothing unless playing.
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual void next() = 0;
    // One track back, or to the start of this one past its first second.
    virtual void previous() = 0;
    // The software volume, 0 to 1; kept for the next disc too.
    virtual double volume() = 0;
    virtual void setVolume(double volume) = 0;
    // Told after anything the bar did to the CD, on the bar's thread.
    virtual void setChangedListener(std::function<void()> changed) = 0;
};

} // namespace loftbar
