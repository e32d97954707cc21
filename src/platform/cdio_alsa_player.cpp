/*
 * Plays a CD drive or a disc image through one set of calls. CdioAlsaPlayer hands its work to
 * Impl, which holds the disc's data, the drive's tray and own play, and the playback thread.
 * open() must come first; an image has its table from then on, while a drive's is read by toc()
 * when first needed with a disc in. Sound can come from m_playback or from the drive itself, so
 * play and seek first settle which one is running and carry its place over. close() remembers the
 * position for the next open() of the same disc.
 */
#include "platform/cdio_alsa_player.h"

#include "platform/cd_playback.h"
#include "platform/cdio_disc_source.h"
#include "platform/disc_images.h"
#include "platform/errno_text.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <linux/cdrom.h> // after <climits>, which it needs
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace {

void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(silentAlsa); });
}

// The kernel's CD drive, asked on a descriptor of its own that never waits
// for a disc and never closes an open tray.
class LinuxCdDrive final : public CdDrive
{
public:
    // `disc`: the player's source of the drive's disc, once it has one.
    static std::unique_ptr<CdDrive>
    open(const std::string& device, const std::shared_ptr<DiscSource>& disc, std::string& error)
    {
        // O_NONBLOCK lets the open succeed on an empty or open drive; O_CLOEXEC keeps the
        // descriptor out of programs started later.
        UniqueFd fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            error = errnoText("cannot open CD device " + device, errno);
            return nullptr;
        }
        // Doubles as the test for a CD drive: other devices do not know this request and answer
        // -1. The mask it returns is kept for canEject().
        const int capability = ::ioctl(fd.get(), CDROM_GET_CAPABILITY, 0);
        if (capability < 0) {
            error = "cannot open CD device " + device + ": not a CD drive";
            return nullptr;
        }
        return std::unique_ptr<CdDrive>(new LinuxCdDrive(std::move(fd), capability, disc));
    }

    Status status() override
    {
        // A failed request (-1) ends up in the default too, as NoInfo, which discIn() counts as a
        // disc being there.
        switch (::ioctl(m_fd.get(), CDROM_DRIVE_STATUS, CDSL_CURRENT)) {
        case CDS_NO_DISC:
            return Status::NoDisc;
        case CDS_TRAY_OPEN:
            return Status::TrayOpen;
        case CDS_DRIVE_NOT_READY:
            return Status::NotReady;
        case CDS_DISC_OK:
            return Status::DiscOk;
        default:
            return Status::NoInfo;
        }
    }
    Audio audio(CdFrame& at) override
    {
        cdrom_subchnl sub{};
        sub.cdsc_format = CDROM_LBA;
        if (::ioctl(m_fd.get(), CDROMSUBCHNL, &sub) != 0)
            return Audio::None;
        at = sub.cdsc_absaddr.lba;
        if (sub.cdsc_audiostatus == CDROM_AUDIO_PLAY)
            return Audio::Playing;
        if (sub.cdsc_audiostatus == CDROM_AUDIO_PAUSED)
            return Audio::Paused;
        return Audio::None;
    }
    void stopAudio() override { ::ioctl(m_fd.get(), CDROMSTOP, 0); }
    bool discChanged() override
    {
        return ::ioctl(m_fd.get(), CDROM_MEDIA_CHANGED, CDSL_CURRENT) == 1;
    }
    bool canEject() override { return (m_capability & CDC_OPEN_TRAY) != 0; }
    void eject() override { ::ioctl(m_fd.get(), CDROMEJECT, 0); }
    void requestSpeed(int times) override
    {
        if (m_disc)
            m_disc->requestSpeed(times);
    }

private:
    LinuxCdDrive(UniqueFd fd, int capability, const std::shared_ptr<DiscSource>& disc)
        : m_fd(std::move(fd)), m_capability(capability), m_disc(disc)
    {
    }
    UniqueFd m_fd;
    int m_capability;
    // A reference to Impl's own m_disc and not a copy: the drive is opened while that pointer is
    // still null and must see the source toc() puts there later. Until then requestSpeed() does
    // nothing.
    const std::shared_ptr<DiscSource>& m_disc;
};

// Drives that cannot tell are taken to hold a disc.
bool discIn(CdDrive::Status status)
{
    return status == CdDrive::Status::DiscOk || status == CdDrive::Status::NoInfo;
}

} // namespace

class CdioAlsaPlayer::Impl
{
public:
    Impl(std::string device, std::string output, CdioAlsaPlayerOptions options)
        : m_device(std::move(device)), m_output(std::move(output)), m_options(std::move(options))
    {
        silenceLibraries();
    }
    ~Impl() { close(); }

    CdResult open();
    void close();
    CdMode mode();
    CdFrame position();
    const Toc* toc();
    void seek(CdFrame to);
    CdResult play(std::optional<CdFrame> from);
    void halt();
    bool canEject() { return m_drive && m_drive->canEject(); }
    void openDoor();
    // mode() and close() drop m_toc but leave m_text as it was, so the table decides whether the
    // text still belongs to a disc.
    CdDiscText text() { return m_toc ? m_text : CdDiscText{}; }
    void setGain(double gain) { m_playback.setGain(gain); }

private:
    void stopThread();
    // Ends the drive's own play, taking its place as ours.
    void takeOverDrive();

    std::string m_device;
    std::string m_output;
    CdioAlsaPlayerOptions m_options;

    bool m_open = false;
    std::string m_path; // the device opened
    // A drive's is opened once a disc is in.
    std::shared_ptr<DiscSource> m_disc;
    bool m_image = false;
    std::shared_ptr<CdDrive> m_drive;
    std::optional<Toc> m_toc;
    // Read with the table of contents.
    CdDiscText m_text;

    // Where the disc stood at the last close, kept for the same disc.
    std::string m_keptPath;
    std::optional<Toc> m_keptToc;
    CdFrame m_keptAt = 0;

    // Must stay below m_output and m_options, which its initialiser reads. As the last member it
    // is also destroyed first, before the source and the drive that a run shares.
    CdPlaybackThread m_playback{m_output, m_options.speed, m_options.stopBound,
                                m_options.playBound};
};

CdResult CdioAlsaPlayer::Impl::open()
{
    close();
    std::string path = m_device;
    if (path.empty()) {
        path = defaultCdioDrive();
        if (path.empty())
            return {"cannot open CD device: no CD drive found"};
    }
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return {errnoText("cannot open CD device " + path, errno)};

    std::string error;
    if (isDiscImageName(path)) {
        std::unique_ptr<DiscSource> image;
        if (CdResult r = openDiscImage(path, image); !r.ok())
            return r;
        if (m_options.drive) {
            m_drive = m_options.drive(path, error);
            if (!m_drive)
                return {error};
        }
        m_disc = std::shared_ptr<DiscSource>(std::move(image));
        m_toc = m_disc->toc();
        m_text = m_disc->text();
        m_image = true;
    } else {
        if (!S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode) && !m_options.drive)
            return {"cannot open CD device " + path + ": not a CD drive or a disc image"};
        m_drive = m_options.drive ? m_options.drive(path, error)
                                  : LinuxCdDrive::open(path, m_disc, error);
        if (!m_drive)
            return {error};
        // libcdio and the table of contents wait until a disc is in and
        // they are needed: an empty drive opens all the same.
        m_image = false;
    }
    m_open = true;
    m_path = path;
    CdFrame at = m_toc ? m_toc->starts.front() : 0;
    // Two empty tables compare equal, so m_toc is tested first: a drive's table is not read yet
    // here, and its position stays 0 until toc() sets it.
    if (m_toc && m_keptToc == m_toc && m_keptPath == m_path)
        at = m_keptAt;
    m_playback.setPosition(at);
    return {};
}

void CdioAlsaPlayer::Impl::close()
{
    m_playback.release();
    // Only an open player updates the kept values. open() and the destructor may call close() a
    // second time, and without this test that call would overwrite the kept table with the one
    // already reset.
    if (m_open) {
        m_keptPath = m_path;
        m_keptToc = m_toc;
        m_keptAt = m_playback.position();
    }
    m_open = false;
    m_disc.reset();
    m_drive.reset();
    m_toc.reset();
}

// Reads the table on first need and returns null while there is no readable disc, so a later call
// tries again. The pointer leads into m_toc and is good only until mode(), close() or openDoor()
// resets that.
const Toc* CdioAlsaPlayer::Impl::toc()
{
    if (m_toc)
        return &*m_toc;
    if (!m_open || (m_drive && !discIn(m_drive->status())))
        return nullptr;
    if (!m_disc && !m_image && m_options.driveDisc.empty())
        m_disc = openCdioDrive(m_path);
    if (!m_disc && !m_image && !m_options.driveDisc.empty()) {
        std::unique_ptr<DiscSource> image;
        if (!openDiscImage(m_options.driveDisc, image).ok())
            return nullptr;
        m_disc = std::move(image);
    }
    if (!m_disc)
        return nullptr;
    m_toc = m_disc->toc();
    m_text = m_disc->text();
    // The first moment a drive's disc is known. If the last close left this same table and path at
    // frame 4500 (one minute in), the position is 4500 again; another disc starts at its first
    // track.
    m_playback.setPosition(m_keptToc == m_toc && m_keptPath == m_path ? m_keptAt
                                                                      : m_toc->starts.front());
    return &*m_toc;
}

CdMode CdioAlsaPlayer::Impl::mode()
{
    if (!m_open)
        return CdMode::NotReady;
    if (m_playback.playing())
        return CdMode::Playing;
    if (!m_drive)
        return CdMode::Stopped;
    // With no disc in, discChanged() is left unasked, so its one true answer is still there when
    // the next disc arrives and the old handle has to go.
    const CdDrive::Status status = m_drive->status();
    if (!discIn(status)) {
        // Read again once a disc is in.
        m_toc.reset();
    } else if (m_drive->discChanged() && !m_image) {
        // libcdio keeps the old disc's table in its handle: open it afresh.
        stopThread();
        m_toc.reset();
        m_disc.reset();
    }
    CdFrame at = 0;
    return cdModeOf(false, status, m_drive->audio(at));
}

CdFrame CdioAlsaPlayer::Impl::position()
{
    if (!m_playback.playing() && m_drive) {
        CdFrame at = 0;
        if (m_drive->audio(at) != CdDrive::Audio::None)
            return at;
    }
    return m_playback.position();
}

void CdioAlsaPlayer::Impl::takeOverDrive()
{
    if (!m_drive)
        return;
    CdFrame at = 0;
    if (m_drive->audio(at) == CdDrive::Audio::None)
        return;
    // The place was read above, since a stopped drive no longer reports one.
    m_drive->stopAudio();
    m_playback.setPosition(at);
}

void CdioAlsaPlayer::Impl::stopThread()
{
    m_playback.stop();
}

void CdioAlsaPlayer::Impl::halt()
{
    if (m_playback.playing())
        stopThread();
    else
        takeOverDrive();
}

void CdioAlsaPlayer::Impl::seek(CdFrame to)
{
    halt();
    const Toc* disc = toc();
    if (!disc)
        return;
    // Comes after toc(), which sets a position itself when it reads the table. With audio from 0
    // to 300000, a seek to 400000 ends at 300000.
    m_playback.setPosition(std::clamp(to, disc->starts.front(), disc->audioEnd));
}

// With nothing to play the result is the same empty one as on success: a missing disc is not
// reported as an error. While already playing, it acts only when `from` is given.
CdResult CdioAlsaPlayer::Impl::play(std::optional<CdFrame> from)
{
    if (!m_open)
        return {};
    if (m_playback.playing() && !from)
        return {};
    if (m_drive && !discIn(m_drive->status()))
        return {};
    const Toc* disc = toc();
    if (!disc || !m_disc)
        return {};
    // Must precede the use of position(): if the drive itself stands at 12000, that becomes
    // m_playback's position and so `at` below.
    if (!m_playback.playing())
        takeOverDrive();
    // On from the sample last heard, unless that lies off the disc's audio.
    const CdFrame at = from.value_or(m_playback.position());
    // `from` is filled in only if clamping moved the place. Left empty, it lets m_playback go on
    // from inside a frame, where a frame number could only name the frame's start, up to 587
    // samples earlier.
    const CdFrame start = std::clamp(at, disc->starts.front(), disc->audioEnd);
    if (start != at)
        from = start;
    return m_playback.play(CdPlaybackRun{m_disc, m_image ? nullptr : m_drive}, from);
}

void CdioAlsaPlayer::Impl::openDoor()
{
    m_playback.release();
    // Our own handle goes first, so the drive is ours to open; an image is
    // never asked (libcdio frees its data and then crashes).
    if (m_drive && m_drive->canEject()) {
        m_disc.reset();
        m_toc.reset();
        m_drive->eject();
    }
}

CdioAlsaPlayer::CdioAlsaPlayer(std::string device, std::string output,
                               CdioAlsaPlayerOptions options)
    : m_impl(std::make_unique<Impl>(std::move(device), std::move(output), std::move(options)))
{
}

// Defined here, where Impl is complete, as unique_ptr needs for deleting it.
CdioAlsaPlayer::~CdioAlsaPlayer() = default;

CdResult CdioAlsaPlayer::open()
{
    return m_impl->open();
}

void CdioAlsaPlayer::close()
{
    m_impl->close();
}

CdMode CdioAlsaPlayer::mode()
{
    return m_impl->mode();
}

CdFrame CdioAlsaPlayer::position()
{
    return m_impl->position();
}

CdDisc CdioAlsaPlayer::disc()
{
    const Toc* toc = m_impl->toc();
    if (!toc)
        return {};
    CdDisc disc;
    for (std::size_t i = 0; i < toc->starts.size(); ++i)
        disc.tracks.push_back(
            {toc->starts[i], toc->audio[i] ? CdTrackKind::Audio : CdTrackKind::Data});
    disc.end = toc->audioEnd;
    // Taken after toc(), which is what reads the text of a drive's disc.
    disc.text = m_impl->text();
    return disc;
}

void CdioAlsaPlayer::seek(CdFrame to)
{
    m_impl->seek(to);
}

CdResult CdioAlsaPlayer::play(std::optional<CdFrame> from)
{
    return m_impl->play(from);
}

void CdioAlsaPlayer::pause()
{
    m_impl->halt();
}

// Same path as pause(): nothing is rewound here, so going back to the start takes a seek().
void CdioAlsaPlayer::stop()
{
    m_impl->halt();
}

bool CdioAlsaPlayer::canEject()
{
    return m_impl->canEject();
}

void CdioAlsaPlayer::openDoor()
{
    m_impl->openDoor();
}

void CdioAlsaPlayer::setGain(double gain)
{
    m_impl->setGain(gain);
}

} // namespace loftbar
