#pragma once

#include "core/cd_drive_state.h"
#include "core/cd_player.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace loftbar {

// What a drive tells beside the disc's data: its tray and its own play.
class CdDrive
{
public:
    using Status = CdDriveStatus;
    using Audio = CdDriveAudio;

    virtual ~CdDrive() = default;
    virtual Status status() = 0;
    // The drive's own play, and where it stands (frames from the disc start).
    virtual Audio audio(CdFrame& at) = 0;
    // Ends the drive's own play where it is.
    virtual void stopAudio() = 0;
    // True once after another disc was put in.
    virtual bool discChanged() = 0;
    virtual bool canEject() = 0;
    // Sent only once nothing of ours holds the drive; a refusal is silent.
    virtual void eject() = 0;
    // Asks the drive to read at `times` the audio rate, so that it need not
    // spin at full speed; a refusal is silent. Asked on the player's thread.
    virtual void requestSpeed(int times) = 0;
};

struct CdioAlsaPlayerOptions
{
    // Audio seconds played a second where the output does not pace itself.
    double speed = 1.0;
    // The drive beside `device`; fails with the reason when it is no CD
    // drive. Unset: none for disc images, the kernel's drive otherwise.
    std::function<std::unique_ptr<CdDrive>(const std::string& device, std::string& error)> drive =
        {};
    // Where a drive's disc is read from. Unset: the drive itself; a cue
    // sheet lets a test play an image as the disc in `drive`.
    std::string driveDisc = {};
    // How long a stop, a pause and a play wait for the player's thread
    // when the sound output holds it up.
    std::chrono::milliseconds stopBound = std::chrono::milliseconds(50);
    std::chrono::milliseconds playBound = std::chrono::milliseconds(500);
};

// A CD drive or a disc image (.cue, .toc, .nrg) read with libcdio and played
// digitally to an ALSA output by a thread of its own. The drive is opened
// shareable, without waiting for the disc; images are read through a private
// folder, never by changing the working folder.
class CdioAlsaPlayer final : public CdPlayer
{
public:
    // `device` empty: the first drive. `output`: an ALSA PCM name.
    CdioAlsaPlayer(std::string device, std::string output, CdioAlsaPlayerOptions options = {});
    ~CdioAlsaPlayer() override;
    CdioAlsaPlayer(const CdioAlsaPlayer&) = delete;
    CdioAlsaPlayer& operator=(const CdioAlsaPlayer&) = delete;

    CdResult open() override;
    void close() override;
    CdMode mode() override;
    CdFrame position() override;
    CdDisc disc() override;
    void seek(CdFrame to) override;
    CdResult play(std::optional<CdFrame> from) override;
    void pause() override;
    void stop() override;
    bool canEject() override;
    void openDoor() override;
    void setGain(double gain) override;

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace loftbar
