#include "platform/alsa_output.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <poll.h>

namespace loftbar {

namespace {

constexpr unsigned Rate = 44100;
constexpr unsigned BufferMicroseconds = 250'000;
constexpr int MaxDescriptors = 8;
constexpr int MaxRecoveries = 3;

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

} // namespace

CdResult AlsaOutput::open(const std::string& name, std::unique_ptr<AlsaOutput>& output)
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silentAlsa); });
    snd_pcm_t* opened = nullptr;
    // Non-blocking: a busy output is an error, never a wait.
    int error = snd_pcm_open(&opened, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0)
        return {"cannot open sound output " + name + ": " + snd_strerror(error)};
    std::unique_ptr<AlsaOutput> owned(new AlsaOutput(opened));
    error = snd_pcm_set_params(opened, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2, Rate,
                               1, BufferMicroseconds);
    if (error < 0)
        return {"cannot set up sound output " + name + ": " + snd_strerror(error)};
    snd_pcm_uframes_t period = 0;
    snd_pcm_get_params(opened, &owned->m_bufferSize, &period);
    // A stream starts once half the buffer is filled (the default waits for
    // all of it); a shorter one is started by hand at its end.
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(opened, sw) == 0 &&
        snd_pcm_sw_params_set_start_threshold(opened, sw,
                                              std::max(period, owned->m_bufferSize / 2)) == 0)
        snd_pcm_sw_params(opened, sw);
    output = std::move(owned);
    return {};
}

AlsaOutput::~AlsaOutput()
{
    snd_pcm_close(m_pcm);
}

AlsaOutput::Written AlsaOutput::write(const std::uint8_t* data, snd_pcm_uframes_t frames, int wake,
                                      snd_pcm_uframes_t& done)
{
    done = 0;
    int recoveries = 0;
    while (frames > 0) {
        const snd_pcm_sframes_t wrote = snd_pcm_writei(m_pcm, data, frames);
        if (wrote == -EAGAIN) {
            pollfd fds[MaxDescriptors + 1];
            fds[0] = {wake, POLLIN, 0};
            const int count = std::min(snd_pcm_poll_descriptors_count(m_pcm), MaxDescriptors);
            if (count <= 0 ||
                snd_pcm_poll_descriptors(m_pcm, fds + 1, static_cast<unsigned>(count)) < 0) {
                m_broken = true;
                return Written::Failed;
            }
            // The descriptors can wake without room (a plugin's own events):
            // the write is simply tried again. The timeout only guards
            // against a plugin that never signals.
            ::poll(fds, static_cast<nfds_t>(count + 1), 100);
            if (fds[0].revents & POLLIN)
                return Written::Interrupted;
            continue;
        }
        if (wrote < 0) {
            // An output whose server went away can fail every write and
            // recover from each: a few in a row without a frame taken mean
            // it is gone.
            if (++recoveries > MaxRecoveries ||
                snd_pcm_recover(m_pcm, static_cast<int>(wrote), 1) < 0) {
                m_broken = true;
                return Written::Failed;
            }
            continue;
        }
        recoveries = 0;
        data += static_cast<std::size_t>(wrote) * 4;
        frames -= static_cast<snd_pcm_uframes_t>(wrote);
        done += static_cast<snd_pcm_uframes_t>(wrote);
    }
    return Written::All;
}

std::optional<snd_pcm_sframes_t> AlsaOutput::queued()
{
    switch (snd_pcm_state(m_pcm)) {
    case SND_PCM_STATE_XRUN:
    case SND_PCM_STATE_SETUP:
        // Ran dry: all that was written has been heard, whatever the delay
        // says (the pulse and pipewire plugins keep a stale one).
        return 0;
    case SND_PCM_STATE_DISCONNECTED:
        return std::nullopt;
    default:
        break;
    }
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(m_pcm, &delay) == 0)
        return std::max<snd_pcm_sframes_t>(delay, 0);
    // The pulse plugin answers -EIO after a drop and prepare: what waits in
    // the buffer is what has not been played.
    const snd_pcm_sframes_t avail = snd_pcm_avail(m_pcm);
    if (avail >= 0 && m_bufferSize > 0)
        return std::max<snd_pcm_sframes_t>(static_cast<snd_pcm_sframes_t>(m_bufferSize) - avail, 0);
    return std::nullopt;
}

bool AlsaOutput::prepare()
{
    if (m_broken || snd_pcm_state(m_pcm) == SND_PCM_STATE_DISCONNECTED)
        return false;
    if (snd_pcm_prepare(m_pcm) < 0) {
        m_broken = true;
        return false;
    }
    return true;
}

void AlsaOutput::start()
{
    if (snd_pcm_state(m_pcm) == SND_PCM_STATE_PREPARED)
        snd_pcm_start(m_pcm);
}

void AlsaOutput::drop()
{
    snd_pcm_drop(m_pcm);
}

void AlsaOutput::drain()
{
    snd_pcm_nonblock(m_pcm, 0);
    snd_pcm_drain(m_pcm);
    snd_pcm_nonblock(m_pcm, 1);
}

} // namespace loftbar
