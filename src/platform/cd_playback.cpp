#include "platform/cd_playback.h"

#include "core/cd_gain.h"
#include "platform/alsa_output.h"
#include "platform/cd_sector_reader.h"

#include <chrono>
#include <optional>

namespace loftbar {

namespace {

// Audio needs 1x; a little more keeps ahead of it while the drive stays quiet.
constexpr int QuietSpeed = 4;

} // namespace

void CdPlayback::start(CdPlaybackRun run)
{
    m_playing = true;
    m_thread = std::thread(&CdPlayback::playback, this, std::move(run));
}

void CdPlayback::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
    m_stop = false;
    m_playing = false;
}

void CdPlayback::playback(CdPlaybackRun run)
{
    using Clock = std::chrono::steady_clock;
    const auto sectorTime = std::chrono::duration<double>(1.0 / CdFramesPerSecond / m_speed);
    const auto stopping = [this] { return stopRequested(); };
    snd_pcm_prepare(run.pcm);
    if (run.drive)
        run.drive->requestSpeed(QuietSpeed);
    SectorReader reader(*run.disc, run.from, stopping);
    // A drive reads ahead in bursts and may rest between them; an image is
    // read as it plays.
    std::optional<ReadAhead> ahead;
    if (run.drive)
        ahead.emplace(reader, stopping);

    // Where the output keeps no buffer of its own (a file, the null
    // device), the clock sets the pace and what was written counts as played.
    std::optional<bool> paced;
    const Clock::time_point began = Clock::now();
    CdFrame fed = 0;
    CdFrame at = run.from;
    bool ended = false;
    const auto waitUntil = [this](Clock::time_point when) {
        std::unique_lock lock(m_mutex);
        return !m_wake.wait_until(lock, when, [this] { return m_stop; });
    };

    while (!stopRequested()) {
        Chunk chunk = ahead ? ahead->next() : reader.next();
        if (chunk.kind == Chunk::End) {
            ended = true;
            break;
        }
        if (chunk.kind == Chunk::GaveUp || chunk.kind == Chunk::Stopped)
            break;
        if (chunk.kind == Chunk::Skipped) {
            if (paced != true)
                m_at = chunk.at;
            continue;
        }
        const CdFrame count = chunk.count;
        // Once written, this period may be at most one period ahead of the clock.
        if (paced != true && fed + count > SectorsPerPeriod &&
            !waitUntil(began + std::chrono::duration_cast<Clock::duration>(
                                   sectorTime * (fed + count - SectorsPerPeriod))))
            break;
        scaleSamples(chunk.bytes, m_gain);
        if (!writeOutput(run.pcm, chunk.bytes.data(),
                         static_cast<snd_pcm_uframes_t>(count) * CdFramesPerSector, stopping))
            break;
        fed += count;
        at = chunk.at + count;
        snd_pcm_sframes_t delay = 0;
        if (snd_pcm_delay(run.pcm, &delay) < 0)
            delay = 0;
        if (!paced)
            paced = delay > 0;
        m_at =
            *paced ? std::max(run.from, at - static_cast<CdFrame>(delay / CdFramesPerSector)) : at;
    }
    ahead.reset();

    if (ended) {
        // Let the end play out, then stand at the end: the next play rewinds.
        if (paced == true) {
            snd_pcm_sframes_t delay = 1;
            while (!stopRequested() && snd_pcm_delay(run.pcm, &delay) == 0 && delay > 0)
                waitUntil(Clock::now() + std::chrono::milliseconds(20));
        } else {
            waitUntil(began + std::chrono::duration_cast<Clock::duration>(sectorTime * fed));
        }
    }
    if (paced == true) {
        // A sound card keeps what it has not played yet: drop it, and stand
        // where the listener is.
        snd_pcm_sframes_t delay = 0;
        if (!ended && snd_pcm_delay(run.pcm, &delay) == 0)
            m_at = std::max(run.from, at - static_cast<CdFrame>(delay / CdFramesPerSector));
        snd_pcm_drop(run.pcm);
    } else {
        // What was written counts as played: let it all out.
        snd_pcm_nonblock(run.pcm, 0);
        snd_pcm_drain(run.pcm);
        snd_pcm_nonblock(run.pcm, 1);
    }
    if (ended && !stopRequested())
        m_at = run.toc.audioEnd;
    m_playing = false;
}

} // namespace loftbar
