#pragma once

#include "platform/cdio_alsa_player.h"
#include "platform/disc_source.h"

#include <alsa/asoundlib.h>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace loftbar {

// What one play reads and where it sends it.
struct CdPlaybackRun
{
    DiscSource* disc;
    snd_pcm_t* pcm;
    Toc toc;
    CdFrame from;
    // Asked for a quiet speed: a drive, never an image.
    CdDrive* drive;
};

// The thread that plays: reads the disc, feeds the output at the audio's
// pace and keeps `at` where the listener is.
class CdPlayback
{
public:
    // `speed`: audio seconds played a second where the output does not pace itself.
    CdPlayback(double speed, std::atomic<CdFrame>& at) : m_speed(speed), m_at(at) {}
    ~CdPlayback() { stop(); }
    CdPlayback(const CdPlayback&) = delete;
    CdPlayback& operator=(const CdPlayback&) = delete;

    void start(CdPlaybackRun run);
    // Ends the play and waits for its thread.
    void stop();
    bool running() const { return m_thread.joinable(); }
    bool playing() const { return m_playing; }
    // The software volume, 0 to 1, from the next period on.
    void setGain(double gain) { m_gain = gain; }

private:
    void playback(CdPlaybackRun run);
    bool stopRequested()
    {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }

    double m_speed;
    std::atomic<CdFrame>& m_at;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::atomic<bool> m_playing{false};
    std::atomic<double> m_gain{1.0};
};

} // namespace loftbar
