#include "platform/alsa_output.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace loftbar {

CdResult openOutput(const std::string& name, PcmHandle& pcm)
{
    snd_pcm_t* opened = nullptr;
    // Non-blocking: a busy output is an error, never a wait.
    int error = snd_pcm_open(&opened, name.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (error < 0)
        return {"cannot open sound output " + name + ": " + snd_strerror(error)};
    PcmHandle owned(opened);
    error = snd_pcm_set_params(opened, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2, 44100,
                               1, 250'000);
    if (error < 0)
        return {"cannot set up sound output " + name + ": " + snd_strerror(error)};
    pcm = std::move(owned);
    return {};
}

bool writeOutput(snd_pcm_t* pcm, const std::uint8_t* data, snd_pcm_uframes_t frames,
                 const std::function<bool()>& stopping)
{
    while (frames > 0) {
        if (stopping())
            return false;
        const snd_pcm_sframes_t done = snd_pcm_writei(pcm, data, frames);
        if (done == -EAGAIN) {
            pollfd fds[4];
            const int count = std::min(snd_pcm_poll_descriptors_count(pcm), 4);
            if (count <= 0 || snd_pcm_poll_descriptors(pcm, fds, static_cast<unsigned>(count)) < 0)
                return false;
            ::poll(fds, static_cast<nfds_t>(count), 50);
            continue;
        }
        if (done < 0) {
            if (snd_pcm_recover(pcm, static_cast<int>(done), 1) < 0)
                return false;
            continue;
        }
        data += static_cast<std::size_t>(done) * 4;
        frames -= static_cast<snd_pcm_uframes_t>(done);
    }
    return true;
}

} // namespace loftbar
