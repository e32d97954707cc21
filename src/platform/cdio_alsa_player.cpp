#include "platform/cdio_alsa_player.h"

#include "core/text.h"
#include "platform/alsa_output.h"
#include "platform/cd_playback.h"
#include "platform/cd_toc.h"
#include "platform/unique_fd.h"

#include <algorithm>
#include <alsa/asoundlib.h>
#include <atomic>
#include <bit>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/cdrom.h> // after <climits>, which it needs
#include <mutex>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace loftbar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxSheetBytes = 1 << 20;

std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

void silentCdio(cdio_log_level_t, const char[]) {}
void silentAlsa(const char*, int, const char*, int, const char*, ...) {}

void silenceLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cdio_log_set_handler(silentCdio);
        snd_lib_error_set_handler(silentAlsa);
    });
}

struct CdioClose
{
    void operator()(CdIo_t* cdio) const { cdio_destroy(cdio); }
};
using CdioHandle = std::unique_ptr<CdIo_t, CdioClose>;

// A 0700 folder of our own, removed with what it holds.
class PrivateFolder
{
public:
    PrivateFolder() = default;
    PrivateFolder(PrivateFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}
    PrivateFolder& operator=(PrivateFolder&& other) noexcept
    {
        std::swap(m_path, other.m_path);
        return *this;
    }
    ~PrivateFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }

    static CdResult create(PrivateFolder& folder)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/loftbar-cd-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return {errnoText("cannot make a folder for the disc image", errno)};
        folder = PrivateFolder();
        folder.m_path = pattern;
        return {};
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

bool readToc(CdIo_t* cdio, Toc& toc)
{
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    // A handle on a file that is no disc can claim 255 tracks.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count < 1 || count > 99 ||
        first + count - 1 > 99)
        return false;
    Toc read;
    for (int t = first; t < first + count; ++t) {
        const lsn_t start = cdio_get_track_lsn(cdio, static_cast<track_t>(t));
        if (start == CDIO_INVALID_LSN || (!read.starts.empty() && start < read.starts.back()))
            return false;
        read.starts.push_back(start);
        read.audio.push_back(cdio_get_track_format(cdio, static_cast<track_t>(t)) ==
                             TRACK_FORMAT_AUDIO);
    }
    read.leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (read.leadout == CDIO_INVALID_LSN || read.leadout < read.starts.back())
        return false;
    for (std::size_t i = 0; i < read.starts.size(); ++i) {
        if (read.audio[i])
            read.audioEnd = read.trackEnd(i);
    }
    if (read.audioEnd == 0)
        read.audioEnd = read.starts.front();
    toc = std::move(read);
    return true;
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The text as it stands, or nothing where it would show as garbage: not
// UTF-8, control characters, characters that could not be converted.
std::string readable(std::string text)
{
    if (!isValidUtf8(text))
        return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        const bool c0 = byte < 0x20 || byte == 0x7F;
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool replacement = byte == 0xEF && next == 0xBF && third == 0xBD;
        if (c0 || c1 || replacement)
            return {};
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// libcdio gives CD-Text in UTF-8, converted from the disc's character set;
// the album's fields are at track 0.
CdDiscText readCdText(CdIo_t* cdio)
{
    CdDiscText text;
    cdtext_t* cdtext = cdio_get_cdtext(cdio);
    if (!cdtext)
        return text;
    const auto field = [cdtext](cdtext_field_t which, track_t track) {
        const char* value = cdtext_get_const(cdtext, which, track);
        return value ? readable(value) : std::string();
    };
    const auto entry = [&](track_t track) {
        return CdText{field(CDTEXT_FIELD_TITLE, track), field(CDTEXT_FIELD_PERFORMER, track)};
    };
    text.album = entry(0);
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    for (int t = first; t < first + count; ++t)
        text.tracks.push_back(entry(static_cast<track_t>(t)));
    while (!text.tracks.empty() && text.tracks.back() == CdText{})
        text.tracks.pop_back();
    return text;
}

// A cue sheet's TITLE and PERFORMER lines: before the first TRACK the
// album's, then each track's. libcdio would read them as ISO-8859-1 only;
// sheets are written in UTF-8 or in Windows' own character set.
CdDiscText cueText(const std::string& sheet)
{
    static const std::regex line(
        R"re(^\s*(TITLE|PERFORMER|TRACK)\s+(?:"([^"\r\n]*)"|(\S+))[^\r\n]*$)re",
        std::regex::icase | std::regex::multiline);
    const bool utf8 = isValidUtf8(sheet);
    CdDiscText text;
    CdText* current = &text.album;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string keyword = lower((*it)[1].str());
        if (keyword == "track") {
            text.tracks.emplace_back();
            current = &text.tracks.back();
            continue;
        }
        const std::string raw = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
        std::string value = readable(utf8 ? raw : windows1252ToUtf8(raw));
        (keyword == "title" ? current->title : current->performer) = std::move(value);
    }
    while (!text.tracks.empty() && text.tracks.back() == CdText{})
        text.tracks.pop_back();
    return text;
}

bool readSheet(const fs::path& path, std::string& text, std::string& error)
{
    std::error_code failed;
    const auto size = fs::file_size(path, failed);
    if (failed) {
        error = "cannot open disc image " + path.string() + ": " + failed.message();
        return false;
    }
    if (size > MaxSheetBytes) {
        error = "cannot read disc image " + path.string() + ": not a cue sheet or TOC file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    if (!in) {
        error = errnoText("cannot read disc image " + path.string(), errno);
        return false;
    }
    text = content.str();
    return true;
}

fs::path againstFolderOf(const fs::path& sheet, const fs::path& name)
{
    return name.is_absolute() ? name : fs::absolute(sheet.parent_path() / name).lexically_normal();
}

// A disc image opened through a private copy of its sheet.
struct Image
{
    CdioHandle cdio;
    PrivateFolder folder;
    ByteOrder order = ByteOrder::Little;
    std::optional<CdDiscText> text;
};

// libcdio's cue reader takes its data from the cue's own name with ".bin",
// ignoring the FILE line: the copy sits beside a link of that name.
CdResult openCue(const fs::path& path, Image& image)
{
    std::string text;
    std::string error;
    if (!readSheet(path, text, error))
        return {error};
    static const std::regex fileLine(R"re(^\s*FILE\s+(?:"([^"]*)"|(\S+))\s+(\S+)\s*$)re",
                                     std::regex::icase | std::regex::multiline);
    std::vector<std::pair<std::string, std::string>> files;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fileLine);
         it != std::sregex_iterator(); ++it)
        files.emplace_back((*it)[1].matched ? (*it)[1].str() : (*it)[2].str(), (*it)[3].str());
    const std::string cannot = "cannot open disc image " + path.string();
    if (files.size() != 1)
        return {cannot + (files.empty() ? ": no data file" : ": more than one data file")};
    const std::string type = lower(files[0].second);
    if (type == "motorola")
        image.order = ByteOrder::Big;
    else if (type == "binary")
        image.order = ByteOrder::Little;
    else
        return {cannot + ": data of type " + files[0].second + " cannot be played"};

    const fs::path data = againstFolderOf(path, files[0].first);
    struct stat info
    {
    };
    if (::stat(data.c_str(), &info) != 0)
        return {errnoText(cannot + ": " + data.string(), errno)};
    if (CdResult made = PrivateFolder::create(image.folder); !made.ok())
        return made;
    const fs::path cue = image.folder.path() / "disc.cue";
    std::ofstream(cue, std::ios::binary) << text;
    std::error_code failed;
    fs::create_symlink(data, image.folder.path() / "disc.bin", failed);
    if (failed)
        return {cannot + ": " + failed.message()};
    image.cdio.reset(cdio_open(cue.c_str(), DRIVER_BINCUE));
    image.text = cueText(text);
    return {};
}

// cdrdao resolves a TOC's file names against the working folder, which is
// the whole process's: the copy names them absolutely. Raw TOC data is
// big-endian unless the TOC says SWAP.
CdResult openToc(const fs::path& path, Image& image)
{
    std::string text;
    std::string error;
    if (!readSheet(path, text, error))
        return {error};
    static const std::regex fileName(R"re(\b(FILE|AUDIOFILE|DATAFILE)(\s+)"([^"]*)")re");
    std::string rewritten;
    auto last = text.cbegin();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), fileName);
         it != std::sregex_iterator(); ++it) {
        rewritten.append(last, (*it)[0].first);
        rewritten += (*it)[1].str() + (*it)[2].str() + '"' +
                     againstFolderOf(path, (*it)[3].str()).string() + '"';
        last = (*it)[0].second;
    }
    rewritten.append(last, text.cend());
    static const std::regex swap(R"re(\bSWAP\b)re");
    image.order = std::regex_search(text, swap) ? ByteOrder::Little : ByteOrder::Big;
    if (CdResult made = PrivateFolder::create(image.folder); !made.ok())
        return made;
    const fs::path toc = image.folder.path() / "disc.toc";
    std::ofstream(toc, std::ios::binary) << rewritten;
    image.cdio.reset(cdio_open(toc.c_str(), DRIVER_CDRDAO));
    return {};
}

bool isImageName(const fs::path& path)
{
    const std::string ext = lower(path.extension().string());
    return ext == ".cue" || ext == ".toc" || ext == ".nrg";
}

// The kernel's CD drive, asked on a descriptor of its own that never waits
// for a disc and never closes an open tray.
class LinuxCdDrive final : public CdDrive
{
public:
    // `cdio`: the player's libcdio handle on the drive, once it has one.
    static std::unique_ptr<CdDrive> open(const std::string& device, const CdioHandle& cdio,
                                         std::string& error)
    {
        UniqueFd fd(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        if (fd.get() < 0) {
            error = errnoText("cannot open CD device " + device, errno);
            return nullptr;
        }
        const int capability = ::ioctl(fd.get(), CDROM_GET_CAPABILITY, 0);
        if (capability < 0) {
            error = "cannot open CD device " + device + ": not a CD drive";
            return nullptr;
        }
        return std::unique_ptr<CdDrive>(new LinuxCdDrive(std::move(fd), capability, cdio));
    }

    Status status() override
    {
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
        if (m_cdio)
            cdio_set_speed(m_cdio.get(), times);
    }

private:
    LinuxCdDrive(UniqueFd fd, int capability, const CdioHandle& cdio)
        : m_fd(std::move(fd)), m_capability(capability), m_cdio(cdio)
    {
    }
    UniqueFd m_fd;
    int m_capability;
    const CdioHandle& m_cdio;
};

// Drives that cannot tell are taken to hold a disc.
bool discIn(CdDrive::Status status)
{
    return status == CdDrive::Status::DiscOk || status == CdDrive::Status::NoInfo;
}

} // namespace

CdMode cdModeOf(bool ownPlay, CdDrive::Status status, CdDrive::Audio audio)
{
    if (ownPlay)
        return CdMode::Playing;
    switch (status) {
    case CdDrive::Status::TrayOpen:
        return CdMode::Open;
    case CdDrive::Status::NoDisc:
    case CdDrive::Status::NotReady:
        return CdMode::NotReady;
    case CdDrive::Status::NoInfo:
    case CdDrive::Status::DiscOk:
        break;
    }
    switch (audio) {
    case CdDrive::Audio::Playing:
        return CdMode::Playing;
    case CdDrive::Audio::Paused:
        return CdMode::Paused;
    case CdDrive::Audio::None:
        break;
    }
    return CdMode::Stopped;
}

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
    CdDiscText text() { return m_toc ? m_text : CdDiscText{}; }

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
    CdioHandle m_cdio;
    PrivateFolder m_folder;
    ByteOrder m_order = ByteOrder::Little;
    bool m_image = false;
    std::unique_ptr<CdDrive> m_drive;
    std::optional<Toc> m_toc;
    // Read with the table of contents.
    CdDiscText m_text;
    PcmHandle m_pcm;

    // Where the disc stood at the last close, kept for the same disc.
    std::string m_keptPath;
    std::optional<Toc> m_keptToc;
    CdFrame m_keptAt = 0;

    std::atomic<CdFrame> m_at{0};
    CdPlayback m_playback{m_options.speed, m_at};
};

CdResult CdioAlsaPlayer::Impl::open()
{
    close();
    std::string path = m_device;
    if (path.empty()) {
        driver_id_t driver = DRIVER_LINUX;
        char* found = cdio_get_default_device_driver(&driver);
        if (!found)
            return {"cannot open CD device: no CD drive found"};
        path = found;
        cdio_free(found);
    }
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return {errnoText("cannot open CD device " + path, errno)};

    std::string error;
    if (isImageName(path)) {
        Image image;
        const std::string ext = lower(fs::path(path).extension().string());
        if (ext == ".cue") {
            if (CdResult r = openCue(path, image); !r.ok())
                return r;
        } else if (ext == ".toc") {
            if (CdResult r = openToc(path, image); !r.ok())
                return r;
        } else {
            image.cdio.reset(cdio_open(path.c_str(), DRIVER_NRG));
        }
        Toc read;
        if (!image.cdio || !readToc(image.cdio.get(), read))
            return {"cannot read disc image " + path};
        if (m_options.drive) {
            m_drive = m_options.drive(path, error);
            if (!m_drive)
                return {error};
        }
        m_cdio = std::move(image.cdio);
        m_folder = std::move(image.folder);
        m_order = image.order;
        m_toc = std::move(read);
        m_text = image.text ? std::move(*image.text) : readCdText(m_cdio.get());
        m_image = true;
    } else {
        if (!S_ISBLK(info.st_mode) && !S_ISCHR(info.st_mode) && !m_options.drive)
            return {"cannot open CD device " + path + ": not a CD drive or a disc image"};
        m_drive = m_options.drive ? m_options.drive(path, error)
                                  : LinuxCdDrive::open(path, m_cdio, error);
        if (!m_drive)
            return {error};
        // libcdio and the table of contents wait until a disc is in and
        // they are needed: an empty drive opens all the same.
        m_order = std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
        m_image = false;
    }
    m_open = true;
    m_path = path;
    m_at = m_toc ? m_toc->starts.front() : 0;
    if (m_toc && m_keptToc == m_toc && m_keptPath == m_path)
        m_at = m_keptAt;
    return {};
}

void CdioAlsaPlayer::Impl::close()
{
    stopThread();
    m_pcm.reset();
    if (m_open) {
        m_keptPath = m_path;
        m_keptToc = m_toc;
        m_keptAt = m_at;
    }
    m_open = false;
    m_cdio.reset();
    m_drive.reset();
    m_toc.reset();
    m_folder = PrivateFolder();
}

const Toc* CdioAlsaPlayer::Impl::toc()
{
    if (m_toc)
        return &*m_toc;
    if (!m_open || (m_drive && !discIn(m_drive->status())))
        return nullptr;
    if (!m_cdio && !m_image && m_options.driveDisc.empty())
        m_cdio.reset(cdio_open(m_path.c_str(), DRIVER_LINUX));
    if (!m_cdio && !m_image && !m_options.driveDisc.empty()) {
        Image image;
        if (!openCue(m_options.driveDisc, image).ok())
            return nullptr;
        m_cdio = std::move(image.cdio);
        m_folder = std::move(image.folder);
        m_order = image.order;
    }
    Toc read;
    if (!m_cdio)
        return nullptr;
    if (!readToc(m_cdio.get(), read))
        return nullptr;
    m_toc = std::move(read);
    m_text = readCdText(m_cdio.get());
    m_at = m_keptToc == m_toc && m_keptPath == m_path ? m_keptAt : m_toc->starts.front();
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
    const CdDrive::Status status = m_drive->status();
    if (!discIn(status)) {
        // Read again once a disc is in.
        m_toc.reset();
    } else if (m_drive->discChanged() && !m_image) {
        // libcdio keeps the old disc's table in its handle: open it afresh.
        stopThread();
        m_toc.reset();
        m_cdio.reset();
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
    return m_at;
}

void CdioAlsaPlayer::Impl::takeOverDrive()
{
    if (!m_drive)
        return;
    CdFrame at = 0;
    if (m_drive->audio(at) == CdDrive::Audio::None)
        return;
    m_drive->stopAudio();
    m_at = at;
}

void CdioAlsaPlayer::Impl::stopThread()
{
    m_playback.stop();
}

void CdioAlsaPlayer::Impl::halt()
{
    if (m_playback.running())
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
    m_at = std::clamp(to, disc->starts.front(), disc->audioEnd);
}

CdResult CdioAlsaPlayer::Impl::play(std::optional<CdFrame> from)
{
    if (!m_open)
        return {};
    if (m_playback.running() && m_playback.playing() && !from)
        return {};
    if (m_drive && !discIn(m_drive->status()))
        return {};
    const Toc* disc = toc();
    if (!disc || !m_cdio)
        return {};
    stopThread();
    takeOverDrive();
    if (!m_pcm) {
        if (CdResult r = openOutput(m_output, m_pcm); !r.ok())
            return r;
    }
    const CdFrame start = std::clamp(from.value_or(m_at), disc->starts.front(), disc->audioEnd);
    m_at = start;
    m_playback.start(CdPlaybackRun{m_cdio.get(), m_pcm.get(), *disc, m_order, start,
                                   m_image ? nullptr : m_drive.get()});
    return {};
}

void CdioAlsaPlayer::Impl::openDoor()
{
    stopThread();
    m_pcm.reset();
    // Our own handle goes first, so the drive is ours to open; an image is
    // never asked (libcdio frees its data and then crashes).
    if (m_drive && m_drive->canEject()) {
        m_cdio.reset();
        m_toc.reset();
        m_drive->eject();
    }
}

CdioAlsaPlayer::CdioAlsaPlayer(std::string device, std::string output,
                               CdioAlsaPlayerOptions options)
    : m_impl(std::make_unique<Impl>(std::move(device), std::move(output), std::move(options)))
{
}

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

CdFrame CdioAlsaPlayer::length()
{
    const Toc* toc = m_impl->toc();
    return toc ? toc->audioEnd : 0;
}

int CdioAlsaPlayer::trackCount()
{
    const Toc* toc = m_impl->toc();
    return toc ? static_cast<int>(toc->starts.size()) : 0;
}

CdFrame CdioAlsaPlayer::trackStart(int track)
{
    const Toc* toc = m_impl->toc();
    if (!toc || track < 1 || track > static_cast<int>(toc->starts.size()))
        return 0;
    return toc->starts[static_cast<std::size_t>(track - 1)];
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

CdDiscText CdioAlsaPlayer::text()
{
    return m_impl->text();
}

} // namespace loftbar
