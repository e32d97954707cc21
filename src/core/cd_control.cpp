/*
 * Turns the bar's CD commands into device calls and keeps the panel's caption and hint in step
 * with them. CdMediaPlayer guards the device with an open state and works out track positions on
 * audio tracks alone; CdControl sits on top and holds the caption, the hint and the pause flag. A
 * command runs inside act, opens the device through openOnce, passes each result through guard and
 * changes the panel only after success. Stop and Eject close the device again, so the next command
 * reopens it.
 */
#include "core/cd_control.h"

#include <algorithm>

namespace loftbar {

namespace {

const char* const NotOpenError = "The device is not open";
// The multiplication sign, in UTF-8.
const char* const NoDeviceCaption = "\xC3\x97";

bool isAudio(const CdTrack& track)
{
    return track.kind == CdTrackKind::Audio;
}

// Tracks count from 1, so `track` must lie within 1 and the number of tracks; callers rule out the
// 0 that means "no audio track" first.
CdFrame startOf(const CdDisc& disc, int track)
{
    return disc.tracks[static_cast<std::size_t>(track - 1)].start;
}

// The first audio track, or 0 when the disc has none.
int firstAudioTrack(const CdDisc& disc)
{
    const auto found = std::find_if(disc.tracks.begin(), disc.tracks.end(), isAudio);
    return found == disc.tracks.end() ? 0 : static_cast<int>(found - disc.tracks.begin()) + 1;
}

// The next audio track after `track`, or 0.
int nextAudioTrack(const CdDisc& disc, int track)
{
    for (int t = track + 1; t <= static_cast<int>(disc.tracks.size()); ++t) {
        if (isAudio(disc.tracks[static_cast<std::size_t>(t - 1)]))
            return t;
    }
    return 0;
}

// The audio track before `track`, or 0.
int previousAudioTrack(const CdDisc& disc, int track)
{
    for (int t = track - 1; t >= 1; --t) {
        if (isAudio(disc.tracks[static_cast<std::size_t>(t - 1)]))
            return t;
    }
    return 0;
}

// The audio track `at` lies in, or the last one before it: data tracks are
// no place for play to stand. Before the first audio track, that one.
int audioTrackAt(const CdDisc& disc, CdFrame at)
{
    int track = firstAudioTrack(disc);
    // The early end of the loop relies on track starts in rising order. On a disc without audio
    // both searches give 0 and so does the function.
    for (int next = nextAudioTrack(disc, track); next != 0 && startOf(disc, next) <= at;
         next = nextAudioTrack(disc, next))
        track = next;
    return track;
}

} // namespace

// Splits the distance from the track's start into minutes, seconds and frames. At a CD's 75 frames
// a second, 4600 frames into a track are 61 seconds and 25 frames, so 1 minute, 1 second, 25
// frames. Before the first audio track the distance is held at 0, and track 0 tells that the disc
// has no audio.
TmsfPosition tmsfOn(const CdDisc& disc, CdFrame at)
{
    const int track = audioTrackAt(disc, at);
    const CdFrame start = track > 0 ? startOf(disc, track) : 0;
    const CdFrame into = at > start ? at - start : 0;
    const CdFrame seconds = into / CdFramesPerSecond;
    return makeTmsf(track, seconds / 60, seconds % 60, into % CdFramesPerSecond);
}

// A relative device is taken from the settings file's folder, not the working folder: "../d"
// beside /a/b/s.ini gives /a/d. The path is tidied as text only, without looking at the disk, and
// an empty device stays empty.
std::string cdDevicePath(const std::string& device, const std::filesystem::path& settingsFile)
{
    const std::filesystem::path path(device);
    if (device.empty() || path.is_absolute())
        return device;
    return (settingsFile.parent_path() / path).lexically_normal().string();
}

CdMediaPlayer::~CdMediaPlayer()
{
    Close();
}

CdResult CdMediaPlayer::Open()
{
    // An open device is let go first, so opening twice never holds it twice.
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
    // Cleared before the device call, so a close that throws is not tried again by the destructor.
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
    return tmsfOn(m_device.disc(), m_device.position());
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
    const CdDisc disc = m_device.disc();
    if (m_device.position() == disc.end) {
        const int first = firstAudioTrack(disc);
        m_device.seek(first > 0 ? startOf(disc, first) : 0);
    }
    // Without a target the device plays from where it stands, which is why the seek above has to
    // come first.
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

// A playing disc goes on playing from `target`; in any other mode only the position moves, and a
// later play starts there.
CdResult CdMediaPlayer::playOrSeek(CdFrame target)
{
    if (m_device.mode() == CdMode::Playing)
        return m_device.play(target);
    m_device.seek(target);
    return {};
}

CdResult CdMediaPlayer::Next()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    const CdDisc disc = m_device.disc();
    const int track = tmsfTrack(tmsfOn(disc, m_device.position()));
    if (track == 0)
        return {};
    // On the last audio track, back to its start.
    const int next = nextAudioTrack(disc, track);
    return playOrSeek(startOf(disc, next != 0 ? next : track));
}

// Goes to the start of the current track, or one audio track back when already in its first
// second. At 1:12 in track 3 that is the start of track 3, at 0:00 the start of track 2; the first
// audio track just starts over.
CdResult CdMediaPlayer::Previous()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    const CdDisc disc = m_device.disc();
    const TmsfPosition at = tmsfOn(disc, m_device.position());
    const int track = tmsfTrack(at);
    if (track == 0)
        return {};
    const TmsfPosition start = TrackPosition(track);
    // Within the first second of a track, one track further back; frames
    // are not compared.
    const bool firstSecond =
        tmsfMinutes(at) == tmsfMinutes(start) && tmsfSeconds(at) == tmsfSeconds(start);
    const int previous = firstSecond ? previousAudioTrack(disc, track) : 0;
    return playOrSeek(startOf(disc, previous != 0 ? previous : track));
}

CdResult CdMediaPlayer::Eject()
{
    if (CdResult r = requireOpen(); !r.ok())
        return r;
    // A device that cannot eject counts as success, so no error is shown and the caller goes on to
    // close it.
    if (m_canEject)
        m_device.openDoor();
    return {};
}

void CdControl::setCaption(const std::string& caption)
{
    if (m_caption == caption)
        return;
    m_caption = caption;
    m_view.setCdCaption(caption);
}

void CdControl::setHint(const std::string& hint)
{
    m_hint = hint;
    m_view.setCdHint(hint);
}

// Shows a failure to the user and returns false, so that callers leave before they touch the
// caption, the hint or their flags.
bool CdControl::guard(const CdResult& result)
{
    if (result.ok())
        return true;
    m_view.showDeviceError(result.error);
    return false;
}

bool CdControl::openOnce()
{
    if (m_CdOpened)
        return true;
    const CdResult opened = m_cdplay.Open();
    // Noted before guard, so a failed open already counts when nowPlaying fills in `available`.
    m_deviceOpens = opened.ok();
    if (!guard(opened))
        return false;
    m_CdOpened = true;
    return true;
}

// Runs a command and tells the listener once, after the outermost one has ended. While m_acting is
// set, the calls from playPause to previous do nothing.
void CdControl::act(const std::function<void()>& command)
{
    if (m_acting) {
        command();
        return;
    }
    m_acting = true;
    try {
        command();
    } catch (...) {
        // The flag must be cleared before the exception goes on; left set, it would block those
        // calls and silence the listener from then on.
        m_acting = false;
        if (m_changed)
            m_changed();
        throw;
    }
    m_acting = false;
    if (m_changed)
        m_changed();
}

void CdControl::CdProbe()
{
    act([this] { probeSteps(); });
}

// Opens the device just long enough to see whether it plays, then closes it. An error or an
// exception counts as no device and shows no error; a disc that is not playing leaves the caption
// as it was.
void CdControl::probeSteps()
{
    bool failed = false;
    try {
        if (m_cdplay.Open().ok()) {
            if (m_cdplay.Mode() == CdMode::Playing)
                setCaption("=");
            m_cdplay.Close();
        } else {
            failed = true;
        }
    } catch (...) {
        failed = true;
        m_cdplay.Close();
    }
    m_deviceOpens = !failed;
    if (failed) {
        setCaption(NoDeviceCaption);
        setHint("insert audio CD");
    }
    if (m_caption == "=")
        setHint("pause CD [p]");
}

void CdControl::CdPauseToggle()
{
    act([this] { pauseToggleSteps(); });
}

void CdControl::pauseToggleSteps()
{
    if (!openOnce())
        return;
    // Our own pause reads back as Stopped with m_paused set, so a second press lands in the
    // Stopped case and plays on.
    switch (m_cdplay.Mode()) {
    case CdMode::Stopped:
        if (!playSteps())
            return;
        setCaption("=");
        setHint("pause CD");
        break;
    case CdMode::Playing:
        if (!guard(m_cdplay.Pause()))
            return;
        m_paused = true;
        setCaption(">");
        setHint("play CD");
        break;
    default:
        break;
    }
}

// The mode has to be read before Play changes it. A play that does not resume raises m_jumps,
// which nowPlaying hands out as a sign that the position leapt.
bool CdControl::playSteps()
{
    // Only a play on from our own pause goes on where the listener was.
    const CdMode before = m_cdplay.Mode();
    const bool resumes = before == CdMode::Playing || (before == CdMode::Stopped && m_paused);
    if (!guard(m_cdplay.Play()))
        return false;
    m_paused = false;
    if (!resumes)
        ++m_jumps;
    return true;
}

void CdControl::CdCommand(std::uint8_t code)
{
    act([this, code] { commandSteps(code); });
}

void CdControl::commandSteps(std::uint8_t code)
{
    if (!openOnce())
        return;
    switch (static_cast<CdCommandCode>(code)) {
    case CdCommandCode::Play:
        if (!playSteps())
            return;
        setCaption("=");
        setHint("pause CD [p]");
        break;
    case CdCommandCode::Stop:
        if (!guard(m_cdplay.Stop()))
            return;
        // Left set, the flag would make the next play count as a resume and a stopped disc show as
        // paused.
        m_paused = false;
        setCaption(">");
        setHint("play CD [p]");
        m_CdOpened = false;
        m_cdplay.Close();
        break;
    case CdCommandCode::NextTrack:
        if (guard(m_cdplay.Next()))
            ++m_jumps;
        break;
    case CdCommandCode::PreviousTrack:
        // From 1:12 in track 3 the first step reaches that track's start and the second, now in
        // its first second, track 2. A failed first step skips the second, so one error is shown.
        if (guard(m_cdplay.Previous()) && guard(m_cdplay.Previous()))
            ++m_jumps;
        break;
    case CdCommandCode::Eject:
        if (!guard(m_cdplay.Eject()))
            return;
        m_paused = false;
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
    // Both steps share one act, so the listener is told when the hint is already in place.
    act([this] {
        commandSteps(static_cast<std::uint8_t>(CdCommandCode::Eject));
        setHint("insert audio CD ");
    });
}

CdNowPlaying CdControl::nowPlaying()
{
    CdNowPlaying now;
    now.available = m_deviceOpens;
    now.jumps = m_jumps;
    if (!m_cdplay.isOpen())
        return now;
    const CdDisc disc = m_device.disc();
    const CdMode mode = m_cdplay.Mode();
    const CdFrame at = m_device.position();
    const int track = tmsfTrack(tmsfOn(disc, at));
    if (track == 0)
        return now;
    if (mode == CdMode::Playing)
        now.playback = CdPlayback::Playing;
    // Our own pause, or another program's.
    else if ((mode == CdMode::Stopped && m_paused) || mode == CdMode::Paused)
        now.playback = CdPlayback::Paused;
    // Standing inside the disc (after a Next on a stopped disc, say): that
    // track is the one a play starts.
    else if (mode != CdMode::Stopped || at >= disc.end)
        return now;
    const CdFrame start = startOf(disc, track);
    // Ends at the next track of either kind. With starts at 0 and 15000, the second a data track,
    // position 20000 still belongs to track 1 and is held at its length, 15000.
    const CdFrame trackEnd = track < static_cast<int>(disc.tracks.size())
                                 ? std::min(startOf(disc, track + 1), disc.end)
                                 : disc.end;
    now.track = track;
    now.trackLength = std::max<CdFrame>(0, trackEnd - start);
    now.intoTrack = std::clamp<CdFrame>(at - start, 0, now.trackLength);
    // The disc's text may cover fewer tracks than the disc has.
    if (static_cast<std::size_t>(track) <= disc.text.tracks.size())
        now.text = disc.text.tracks[static_cast<std::size_t>(track - 1)];
    if (now.text.performer.empty())
        now.text.performer = disc.text.album.performer;
    now.album = disc.text.album;
    return now;
}

void CdControl::playPause()
{
    if (!m_acting && m_deviceOpens)
        cdpanClick();
}

void CdControl::play()
{
    if (!m_acting && m_deviceOpens && nowPlaying().playback != CdPlayback::Playing)
        play1Click();
}

// The toggle would start a stopped disc, so it is called only while one plays.
void CdControl::pause()
{
    if (!m_acting && m_deviceOpens && nowPlaying().playback == CdPlayback::Playing)
        CdPauseToggle();
}

// The hint tested here must match the one commandSteps sets for Stop letter for letter; a pause
// sets "play CD" without the key, which keeps a paused disc stoppable.
void CdControl::stop()
{
    // Stop closes the device: with it closed and the panel saying so, there
    // is nothing to stop, and opening it again only to close it is work.
    const bool stopped = !m_CdOpened && m_caption == ">" && m_hint == "play CD [p]";
    if (!m_acting && m_deviceOpens && !stopped)
        Stop1Click();
}

void CdControl::next()
{
    if (!m_acting && m_deviceOpens)
        Next1Click();
}

void CdControl::previous()
{
    // One step back, as media keys do elsewhere: the bar's own command takes two.
    if (m_acting || !m_deviceOpens)
        return;
    act([this] {
        if (openOnce() && guard(m_cdplay.Previous()))
            ++m_jumps;
    });
}

double CdControl::volume()
{
    return m_volume;
}

// Values outside 0 to 1 are pulled in, so 1.7 becomes 1; a volume that stays the same reaches
// neither the device nor the listener.
void CdControl::setVolume(double volume)
{
    volume = std::clamp(volume, 0.0, 1.0);
    if (volume == m_volume)
        return;
    m_volume = volume;
    m_device.setGain(volume);
    if (m_changed)
        m_changed();
}

void CdControl::setChangedListener(std::function<void()> changed)
{
    m_changed = std::move(changed);
}

} // namespace loftbar
