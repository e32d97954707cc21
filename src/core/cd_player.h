#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loftbar {

// The drive's state, numbered as the CD audio device numbers it.
enum class CdMode : int
{
    NotReady = 1, // no disc, or the drive is not ready
    Stopped = 2,
    Playing = 3,
    Recording = 4,
    Seeking = 5,
    Paused = 6, // paused by another program
    Open = 7,   // the tray is open
};

// A place on the disc in frames (sectors, 75 a second) from its start.
using CdFrame = std::int32_t;
inline constexpr CdFrame CdFramesPerSecond = 75;

// Empty when the operation worked; else what failed, in words.
struct [[nodiscard]] CdResult
{
    std::string error;
    bool ok() const { return error.empty(); }
};

// A title and a performer as the disc names them, in UTF-8; empty where
// the disc says nothing readable.
struct CdText
{
    std::string title;
    std::string performer;
    bool operator==(const CdText&) const = default;
};

// What a disc says of itself (CD-Text, or a cue sheet's lines).
struct CdDiscText
{
    CdText album;
    // Track 1 first; shorter than the disc where the rest say nothing.
    std::vector<CdText> tracks;
    bool operator==(const CdDiscText&) const = default;
};

enum class CdTrackKind
{
    Audio,
    Data
};

struct CdTrack
{
    CdFrame start = 0;
    CdTrackKind kind = CdTrackKind::Audio;
    bool operator==(const CdTrack&) const = default;
};

// The disc's table of contents and what it says of itself, as read once.
struct CdDisc
{
    // Track 1 first; empty when there is no table of contents.
    std::vector<CdTrack> tracks;
    // The end of the last audio track: where play ends.
    CdFrame end = 0;
    CdDiscText text;
    bool operator==(const CdDisc&) const = default;
};

// A CD drive or a disc image with a sound output behind it. Every operation
// but play returns once its effect is in place; play returns once playing
// has begun (mode reads 3, the position reads the start).
class CdPlayer
{
public:
    virtual ~CdPlayer() = default;

    // Fails only when there is no usable device. An open device is closed first.
    virtual CdResult open() = 0;
    virtual void close() = 0;
    // Read from the drive at each call. Only called while open.
    virtual CdMode mode() = 0;
    virtual CdFrame position() = 0;
    // Read with the table of contents, never at the call once read.
    virtual CdDisc disc() = 0;
    // Stops any play and moves to `to`.
    virtual void seek(CdFrame to) = 0;
    // Plays on from the position, or from `from`. Fails when the sound output
    // cannot open.
    virtual CdResult play(std::optional<CdFrame> from) = 0;
    // Stops playing and keeps the position; mode then reads 2.
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual bool canEject() = 0;
    // Opens the tray; a refusal is silent.
    virtual void openDoor() = 0;
    // The software volume of what is played, 0 to 1; kept across open and close.
    virtual void setGain(double gain) = 0;
};

} // namespace loftbar
