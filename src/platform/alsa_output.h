#pragma once

#include "core/cd_player.h"

#include <alsa/asoundlib.h>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace loftbar {

// An ALSA PCM set up for CD audio: 44.1 kHz, 16-bit stereo, non-blocking.
// Every call may wait on a sound server: only the player's own thread
// makes them.
class AlsaOutput
{
public:
    static CdResult open(const std::string& name, std::unique_ptr<AlsaOutput>& output);
    ~AlsaOutput();
    AlsaOutput(const AlsaOutput&) = delete;
    AlsaOutput& operator=(const AlsaOutput&) = delete;

    enum class Written
    {
        All,
        Interrupted, // `wake` became readable
        Failed,      // the output is gone: open it again
    };
    // Writes all of `frames`, waiting on the PCM and on the descriptor
    // `wake` while the output is full; `done` counts what was written.
    Written write(const std::uint8_t* data, snd_pcm_uframes_t frames, int wake,
                  snd_pcm_uframes_t& done);

    // Frames written and not yet heard. Nothing when the output cannot tell.
    std::optional<snd_pcm_sframes_t> queued();
    // Ready for a new stream; false when the output is gone.
    bool prepare();
    // Starts a stream that never reached the start threshold.
    void start();
    // Ends the stream at once, or once all written has been heard.
    void drop();
    void drain();
    // True once writes failed for good.
    bool broken() const { return m_broken; }

private:
    explicit AlsaOutput(snd_pcm_t* pcm) : m_pcm(pcm) {}
    snd_pcm_t* m_pcm;
    snd_pcm_uframes_t m_bufferSize = 0;
    bool m_broken = false;
};

} // namespace loftbar
