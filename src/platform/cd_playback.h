#pragma once

#include "platform/cdio_alsa_player.h"
#include "platform/disc_source.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace loftbar {

// What one play reads. Shared, so that a thread held up by its sound
// output never reads a disc the player has let go of.
struct CdPlaybackRun
{
    std::shared_ptr<DiscSource> disc;
    // Asked for a quiet speed and read ahead of the play: a drive, never an
    // image.
    std::shared_ptr<CdDrive> drive;
};

// The player's own thread: it opens the sound output, reads the disc, feeds
// the output at the audio's pace and keeps the place the listener has
// heard, to the sample. Every call into ALSA is made there; the calls below
// hand over a command and wait a bounded time for its answer, never for the
// sound server. Nothing runs while nothing plays.
class CdPlaybackThread
{
public:
    // `output`: an ALSA PCM name. `speed`: audio seconds played a second
    // where the output does not pace itself. `stopBound`, `playBound`: how
    // long a stop and a play wait for the thread's answer.
    CdPlaybackThread(std::string output, double speed, std::chrono::milliseconds stopBound,
                     std::chrono::milliseconds playBound);
    ~CdPlaybackThread();
    CdPlaybackThread(const CdPlaybackThread&) = delete;
    CdPlaybackThread& operator=(const CdPlaybackThread&) = delete;

    // Plays from the start of sector `from`, or on from the sample last
    // heard. Fails when the output cannot open or does not answer in time.
    CdResult play(CdPlaybackRun run, std::optional<CdFrame> from);
    // Ends the play where the listener is.
    void stop();
    // Ends the play and lets go of the sound output and the disc.
    void release();
    bool playing() const;
    // The sector being heard.
    CdFrame position() const;
    // A place to play on from, set while stopped.
    void setPosition(CdFrame at);
    // The software volume, 0 to 1, from the next period on.
    void setGain(double gain);

    // What the caller and the thread share; the thread keeps it alive.
    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace loftbar
