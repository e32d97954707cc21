/*
 * Works a CD device in two layers: CdMediaPlayer turns play, pause, skip and eject into device
 * calls, and CdControl runs these for the panel and for remote controls, setting caption and hint
 * to match. Commands run inside act, which marks them as under way and tells the listener when
 * they end. The device is opened by the first command that needs it and stays open until a stop or
 * an eject. m_open is the player's own record of that, m_CdOpened is CdControl's.
 */
#include "core/cd_control.h"

#include <algorithm>

namespace loftbar {

namespace {

const char* const NotOpenError = "The device is not open";
// The multiplication sign, in UTF-8.
const char* const NoDeviceCaption = "\xC3\x97";

} // namespace

std::string cdDevicePath(const std::string& device, const std::filesystem::path& settingsFile)
{
    const std::filesystem::path path(device);
    if (device.empty() || path.is_absolute())
        return device;
    // Resolved by text alone, without looking at the disk: images/../a.cue beside
    // /etc/bar/settings.ini becomes /etc/bar/a.cue.
    return (settingsFile.parent_path() / path).lexically_normal().string();
}

CdMediaPlayer::~CdMediaPlayer()
{
    Close();
}

CdResult CdMediaPlayer::Open()
{
    // Closing first makes a repeated Open start afresh. m_open is set only once the device has
    // opened, so a failed open leaves the player closed.
    Close();
    CdResult result = m_device.open();
    if (!result.ok())
        return result;
    m_open = true;
    m_canEject = m_device.canEject();
    return {};
}

void CdMediaPlayer::Close()
{
    if (!m_open)
        return;
    // Cleared before the device call: should that throw, the second Close in the handler of
    // probeSteps returns at once.
    m_open = false;
    m_device.close();
}

CdMode CdMediaPlayer::Mode()
{
    return m_open ? m_device.mode() : CdMode::NotReady;
}

CdResult CdMediaPlayer::requireOpen() const
{
    return {m_open ? std::string() : std::string(NotOpenError)};
}

TmsfPosition CdMediaPlayer::Position()
{
    const CdFrame at = m_device.position();
    const int tracks = m_device.trackCount();
    int track = 1;
    // Finds the last track that starts at or before the position. With starts at 0, 15000 and
    // 30000, position 19575 lies in track 2, 4575 frames in; that is 61 seconds, so 1 minute, 1
    // second and 0 frames. A place ahead of track 1 counts as its start, and a disc without tracks
    // gives track 0.
    while (track < tracks && m_device.trackStart(track + 1) <= at)
        ++track;
    const CdFrame start = tracks > 0 ? m_device.trackStart(track) : 0;
    const CdFrame into = at > start ? at - start : 0;
    const CdFrame seconds = into / CdFramesPerSecond;
    return makeTmsf(tracks > 0 ? track : 0, seconds / 60, seconds % 60, into % CdFramesPerSecond);
}

TmsfPosition CdMediaPlayer::TrackPosition(int track)
{
    return makeTmsf(track, 0, 0, 0);
}

CdResult CdMediaPlayer::Play()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    // At the end of the disc, play starts again from its beginning.
    if (m_device.position() == m_device.length())
        m_device.seek(m_device.trackCount() > 0 ? m_device.trackStart(1) : 0);
    return m_device.play(std::nullopt);
}

CdResult CdMediaPlayer::Pause()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    switch (m_device.mode()) {
    case CdMode::Playing:
        m_device.pause();
        return {};
    case CdMode::Paused:
        // Another program's pause: play on from there.
        return Play();
    default:
        return {};
    }
}

CdResult CdMediaPlayer::Stop()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    m_device.stop();
    return {};
}

CdResult CdMediaPlayer::playOrSeek(CdFrame target)
{
    // While playing, the device jumps to the target and plays on. Otherwise it only moves there,
    // so a skip on a stopped disc does not start it.
    if (m_device.mode() == CdMode::Playing)
        return m_device.play(target);
    m_device.seek(target);
    return {};
}

CdResult CdMediaPlayer::Next()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    const int tracks = m_device.trackCount();
    if (tracks == 0)
        return {};
    const int track = tmsfTrack(Position());
    // On the last track, back to its start.
    const int target = track >= tracks ? tracks : track + 1;
    return playOrSeek(m_device.trackStart(target));
}

CdResult CdMediaPlayer::Previous()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    if (m_device.trackCount() == 0)
        return {};
    const TmsfPosition at = Position();
    const int track = tmsfTrack(at);
    const TmsfPosition start = TrackPosition(track);
    // Within the first second of a track, one track further back; frames
    // are not compared.
    const bool firstSecond =
        tmsfMinutes(at) == tmsfMinutes(start) && tmsfSeconds(at) == tmsfSeconds(start);
    // Track 3 at 0 seconds and 74 frames goes back to track 2; at 1 second it goes to the start of
    // track 3. Track 1 has none before it and restarts.
    const int target = track != 1 && firstSecond ? track - 1 : track;
    return playOrSeek(m_device.trackStart(target));
}

CdResult CdMediaPlayer::Eject()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    // A device that cannot eject still gives success, so commandSteps goes on to its caption and
    // closes the device.
    if (m_canEject)
        m_device.openDoor();
    return {};
}

void CdControl::setCaption(const std::string& caption)
{
    if (m_view.cdCaption() != caption)
        m_view.setCdCaption(caption);
}

bool CdControl::guard(const CdResult& result)
{
    if (result.ok())
        return true;
    m_view.showDeviceError();
    return false;
}

bool CdControl::openOnce()
{
    if (m_CdOpened)
        return true;
    if (!guard(m_cdplay.Open()))
        return false;
    m_CdOpened = true;
    return true;
}

void CdControl::act(const std::function<void()>& command)
{
    // A command started while another runs joins it, so the listener is told once, by the outer
    // one. The flag stays set while an error box shows, which is what makes the remote commands do
    // nothing then.
    if (m_acting) {
        command();
        return;
    }
    m_acting = true;
    try {
        command();
    } catch (...) {
        m_acting = false;
        if (m_changed)
            m_changed();
        throw;
    }
    // Cleared before the listener is called, so that a remote command it gives in answer is not
    // dropped.
    m_acting = false;
    if (m_changed)
        m_changed();
}

void CdControl::CdProbe()
{
    act([this] { probeSteps(); });
}

void CdControl::probeSteps()
{
    bool failed = false;
    try {
        if (m_cdplay.Open().ok()) {
            if (m_cdplay.Mode() == CdMode::Playing)
                setCaption("=");
            // The probe keeps nothing open; openOnce opens the device again for the first command.
            m_cdplay.Close();
        } else {
            failed = true;
        }
    } catch (...) {
        // A throw counts as a failed open and stays in here, so the bar's creation goes on. Close
        // matters when the throw came after the open and does nothing otherwise.
        failed = true;
        m_cdplay.Close();
    }
    if (failed) {
        setCaption(NoDeviceCaption);
        m_view.setCdHint("insert audio CD");
    }
    if (m_view.cdCaption() == "=")
        m_view.setCdHint("pause CD [p]");
}

void CdControl::CdPauseToggle()
{
    act([this] { pauseToggleSteps(); });
}

void CdControl::pauseToggleSteps()
{
    if (!openOnce())
        return;
    switch (m_cdplay.Mode()) {
    // Our own pause also reads as Stopped and keeps the position, so this case both starts a disc
    // and resumes it.
    case CdMode::Stopped:
        if (!guard(m_cdplay.Play()))
            return;
        setCaption("=");
        m_view.setCdHint("pause CD");
        break;
    case CdMode::Playing:
        if (!guard(m_cdplay.Pause()))
            return;
        setCaption(">");
        m_view.setCdHint("play CD");
        break;
    default:
        break;
    }
}

void CdControl::CdCommand(std::uint8_t code)
{
    act([this, code] { commandSteps(code); });
}

void CdControl::commandSteps(std::uint8_t code)
{
    if (!openOnce())
        return;
    switch (code) {
    case 1:
        if (!guard(m_cdplay.Play()))
            return;
        setCaption("=");
        m_view.setCdHint("pause CD [p]");
        break;
    case 2:
        if (!guard(m_cdplay.Stop()))
            return;
        setCaption(">");
        m_view.setCdHint("play CD [p]");
        // The flag and the player must change together: with the flag left true, openOnce would
        // skip the open and the next command would fail as not open.
        m_CdOpened = false;
        m_cdplay.Close();
        break;
    case 3:
        guard(m_cdplay.Next());
        break;
    case 4:
        // Inside a track the first call only returns to its start; the second then finds itself in
        // the first second and steps back. Track 5 at 30 seconds ends on track 4, while from its
        // first second both calls step back, to track 3.
        if (guard(m_cdplay.Previous()))
            guard(m_cdplay.Previous());
        break;
    case 7:
        if (!guard(m_cdplay.Eject()))
            return;
        setCaption(":");
        m_CdOpened = false;
        m_cdplay.Close();
        break;
    default:
        break;
    }
}

void CdControl::Eject1Click()
{
    // The steps are called directly, within one act, so the listener is told once and after the
    // hint is set.
    act([this] {
        commandSteps(7);
        m_view.setCdHint("insert audio CD ");
    });
}

CdNowPlaying CdControl::nowPlaying()
{
    // The defaults mean stopped with no track; every early return below hands them out unchanged.
    CdNowPlaying now;
    if (!m_cdplay.isOpen())
        return now;
    const int tracks = m_device.trackCount();
    if (tracks == 0)
        return now;
    const CdMode mode = m_cdplay.Mode();
    const CdFrame at = m_device.position();
    const CdFrame end = m_device.length();
    if (mode == CdMode::Playing)
        now.playback = CdPlayback::Playing;
    // Our pause, or a Next or Prev on a stopped disc, leaves it inside.
    else if ((mode == CdMode::Stopped || mode == CdMode::Paused) && at < end)
        now.playback = CdPlayback::Paused;
    else
        return now;
    const int track = std::clamp(tmsfTrack(m_cdplay.Position()), 1, tracks);
    const CdFrame start = m_device.trackStart(track);
    const CdFrame trackEnd = track < tracks ? m_device.trackStart(track + 1) : end;
    now.track = track;
    now.trackLength = std::max<CdFrame>(0, trackEnd - start);
    // Held within the track, as the position can lie ahead of the first track's start.
    now.intoTrack = std::clamp<CdFrame>(at - start, 0, now.trackLength);
    const CdDiscText text = m_device.text();
    // The disc's text may cover fewer tracks than it has: with 3 entries, track 5 keeps an empty
    // title and takes the album's performer.
    if (static_cast<std::size_t>(track) <= text.tracks.size())
        now.text = text.tracks[static_cast<std::size_t>(track - 1)];
    if (now.text.performer.empty())
        now.text.performer = text.album.performer;
    now.album = text.album;
    return now;
}

void CdControl::playPause()
{
    if (!m_acting)
        cdpanClick();
}

void CdControl::play()
{
    // The flag is tested first, so the device is not asked for its state in the middle of a
    // command.
    if (!m_acting && nowPlaying().playback != CdPlayback::Playing)
        play1Click();
}

void CdControl::pause()
{
    // The toggle would start a stopped disc, so it is reached only while playing.
    if (!m_acting && nowPlaying().playback == CdPlayback::Playing)
        CdPauseToggle();
}

void CdControl::stop()
{
    if (!m_acting)
        Stop1Click();
}

void CdControl::next()
{
    if (!m_acting)
        Next1Click();
}

void CdControl::previous()
{
    if (!m_acting)
        Prev1Click();
}

void CdControl::setChangedListener(std::function<void()> changed)
{
    m_changed = std::move(changed);
}

} // namespace loftbar
