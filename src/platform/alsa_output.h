#pragma once

#include "core/cd_player.h"

#include <alsa/asoundlib.h>
#include <functional>
#include <memory>
#include <string>

namespace loftbar {

struct PcmClose
{
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmClose>;

// An ALSA PCM set up for CD audio: 44.1 kHz, 16-bit stereo, non-blocking.
CdResult openOutput(const std::string& name, PcmHandle& pcm);

// Writes all of `frames`, waiting on the PCM's descriptors while it is full.
// False when `stopping` says so or the output failed.
bool writeOutput(snd_pcm_t* pcm, const std::uint8_t* data, snd_pcm_uframes_t frames,
                 const std::function<bool()>& stopping);

} // namespace loftbar
