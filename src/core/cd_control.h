#pragma once

#include "core/cd_player.h"
#include "core/cd_remote.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace loftbar {

// `[CD] Device` as a path: a relative one is taken against the settings
// file's folder; empty stays empty (the default drive).
std::string cdDevicePath(const std::string& device, const std::filesystem::path& settingsFile);

// A position as tracks, minutes, seconds and frames: the track in the low
// byte, the minutes, seconds and frames within the track above it.
using TmsfPosition = std::uint32_t;
constexpr TmsfPosition makeTmsf(int track, int minutes, int seconds, int frames)
{
    return static_cast<TmsfPosition>(track & 0xFF) |
           static_cast<TmsfPosition>(minutes & 0xFF) << 8 |
           static_cast<TmsfPosition>(seconds & 0xFF) << 16 |
           static_cast<TmsfPosition>(frames & 0xFF) << 24;
}
constexpr int tmsfTrack(TmsfPosition p)
{
    return static_cast<int>(p & 0xFF);
}
constexpr int tmsfMinutes(TmsfPosition p)
{
    return static_cast<int>(p >> 8 & 0xFF);
}
constexpr int tmsfSeconds(TmsfPosition p)
{
    return static_cast<int>(p >> 16 & 0xFF);
}

// The CD commands' codes. Any other code only opens the device.
enum class CdCommandCode : std::uint8_t
{
    Play = 1,
    Stop = 2,
    NextTrack = 3,
    PreviousTrack = 4,
    Eject = 7,
};

// `at` on `disc` as its audio track and the time into it; data tracks
// count for neither. Track 0 when the disc has no audio track.
TmsfPosition tmsfOn(const CdDisc& disc, CdFrame at);

// The hidden media player: the steps of play, pause, next, previous and
// eject over the drive. A failed step gives the device error's text.
class CdMediaPlayer
{
public:
    explicit CdMediaPlayer(CdPlayer& device) : m_device(device) {}
    // A device still open at the end is closed; nothing is stopped.
    ~CdMediaPlayer();
    CdMediaPlayer(const CdMediaPlayer&) = delete;
    CdMediaPlayer& operator=(const CdMediaPlayer&) = delete;

    CdResult Open();
    void Close();
    CdMode Mode();
    // Rewinds first when the disc stands at its end.
    CdResult Play();
    CdResult Pause();
    CdResult Stop();
    CdResult Next();
    CdResult Previous();
    // Sends the eject only to a device that said at open that it can.
    CdResult Eject();

    bool isOpen() const { return m_open; }
    TmsfPosition Position();
    TmsfPosition TrackPosition(int track);

private:
    CdResult requireOpen() const;
    CdResult playOrSeek(CdFrame target);

    CdPlayer& m_device;
    bool m_open = false;
    bool m_canEject = false;
};

// What the CD panel shows, and the device error box.
class CdPanelView
{
public:
    virtual ~CdPanelView() = default;
    virtual void setCdCaption(const std::string& caption) = 0;
    virtual void setCdHint(const std::string& hint) = 0;
    // "Error in MCI", captioned "Warning", an OK button and the stop icon;
    // `reason` says what failed ("album.cue: track 3: ...").
    virtual void showDeviceError(const std::string& reason) = 0;
};

// The program's side of the CD: the panel's probe, toggle and commands.
class CdControl final : public CdRemote
{
public:
    CdControl(CdPlayer& device, CdPanelView& view)
        : m_device(device), m_cdplay(device), m_view(view)
    {
    }

    // At the bar's creation: the panel's first state. Silent whatever fails.
    void CdProbe();
    void CdPauseToggle();
    // A code of CdCommandCode, or any other, which only opens the device.
    void CdCommand(std::uint8_t code);
    void CdCommand(CdCommandCode code) { CdCommand(static_cast<std::uint8_t>(code)); }

    void cdpanClick() { CdPauseToggle(); }
    void play1Click() { CdCommand(CdCommandCode::Play); }
    void Stop1Click() { CdCommand(CdCommandCode::Stop); }
    void Next1Click() { CdCommand(CdCommandCode::NextTrack); }
    void Prev1Click() { CdCommand(CdCommandCode::PreviousTrack); }
    void Eject1Click();

    bool CdOpened() const { return m_CdOpened; }

    // CdRemote. A command that comes while another is under way (its error
    // box showing) is dropped, as the bar's own controls are then out of
    // reach; so is every command while the device did not open at the last try.
    CdNowPlaying nowPlaying() override;
    void playPause() override;
    void play() override;
    void pause() override;
    void stop() override;
    void next() override;
    void previous() override;
    double volume() override;
    void setVolume(double volume) override;
    void setChangedListener(std::function<void()> changed) override;

private:
    // Runs one command of the bar's and tells the listener afterwards.
    void act(const std::function<void()>& command);
    void probeSteps();
    void pauseToggleSteps();
    void commandSteps(std::uint8_t code);
    // Play, counting a jump unless it goes on from where the listener was.
    bool playSteps();

    // False, after the device error box, when the step failed.
    bool guard(const CdResult& result);
    bool openOnce();
    void setCaption(const std::string& caption);
    void setHint(const std::string& hint);

    CdPlayer& m_device;
    CdMediaPlayer m_cdplay;
    CdPanelView& m_view;
    bool m_CdOpened = false;
    // What the panel shows, as set here: the design's state at first.
    std::string m_caption = ">";
    std::string m_hint = "play CD [p]";
    // Whether the device opened at the last try (the probe's first).
    bool m_deviceOpens = true;
    // Stopped by our own pause, not at a track start after a Next.
    bool m_paused = false;
    std::uint32_t m_jumps = 0;
    double m_volume = 1.0;
    bool m_acting = false;
    std::function<void()> m_changed;
};

} // namespace loftbar
