#include "platform/cdio_disc_source.h"

#include "core/disc_sheet.h"

#include <bit>
#include <cctype>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxSheetBytes = 1 << 20;

std::string errnoText(const std::string& what, int error)
{
    return what + ": " + std::strerror(error);
}

void silentCdio(cdio_log_level_t, const char[]) {}

void silenceCdio()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(silentCdio); });
}

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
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
        return value ? readableCdText(value) : std::string();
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
    const std::vector<CueFile> files = cueFiles(text);
    const std::string cannot = "cannot open disc image " + path.string();
    if (files.size() != 1)
        return {cannot + (files.empty() ? ": no data file" : ": more than one data file")};
    const std::string type = lower(files[0].type);
    if (type == "motorola")
        image.order = ByteOrder::Big;
    else if (type == "binary")
        image.order = ByteOrder::Little;
    else
        return {cannot + ": data of type " + files[0].type + " cannot be played"};

    const fs::path data = againstFolderOf(path, files[0].name);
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
    image.text = cueSheetText(text);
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
    const std::string rewritten = tocWithFileNames(
        text, [&path](const std::string& name) { return againstFolderOf(path, name).string(); });
    image.order = tocSwapsBytes(text) ? ByteOrder::Little : ByteOrder::Big;
    if (CdResult made = PrivateFolder::create(image.folder); !made.ok())
        return made;
    const fs::path toc = image.folder.path() / "disc.toc";
    std::ofstream(toc, std::ios::binary) << rewritten;
    image.cdio.reset(cdio_open(toc.c_str(), DRIVER_CDRDAO));
    return {};
}

class CdioDiscSource final : public DiscSource
{
public:
    CdioDiscSource(CdioHandle cdio, PrivateFolder folder, ByteOrder order, Toc toc, CdDiscText text,
                   bool drive)
        : m_cdio(std::move(cdio)), m_folder(std::move(folder)),
          m_swap((order == ByteOrder::Big) != (std::endian::native == std::endian::big)),
          m_toc(std::move(toc)), m_text(std::move(text)), m_drive(drive)
    {
    }

    const Toc& toc() const override { return m_toc; }
    const CdDiscText& text() const override { return m_text; }
    bool read(CdFrame at, CdFrame count, std::uint8_t* out) override
    {
        if (cdio_read_audio_sectors(m_cdio.get(), out, at, static_cast<std::uint32_t>(count)) !=
            DRIVER_OP_SUCCESS)
            return false;
        if (m_swap) {
            const std::size_t bytes = static_cast<std::size_t>(count) * CdSectorBytes;
            for (std::size_t i = 0; i + 1 < bytes; i += 2)
                std::swap(out[i], out[i + 1]);
        }
        return true;
    }
    void requestSpeed(int times) override
    {
        if (m_drive)
            cdio_set_speed(m_cdio.get(), times);
    }

private:
    CdioHandle m_cdio;
    PrivateFolder m_folder;
    bool m_swap;
    Toc m_toc;
    CdDiscText m_text;
    bool m_drive;
};

} // namespace

bool isDiscImageName(const fs::path& path)
{
    const std::string ext = lower(path.extension().string());
    return ext == ".cue" || ext == ".toc" || ext == ".nrg";
}

CdResult openCdioImage(const std::string& path, std::unique_ptr<DiscSource>& source)
{
    silenceCdio();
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
    Toc toc;
    if (!image.cdio || !readToc(image.cdio.get(), toc))
        return {"cannot read disc image " + path};
    CdDiscText text = image.text ? std::move(*image.text) : readCdText(image.cdio.get());
    source = std::make_unique<CdioDiscSource>(std::move(image.cdio), std::move(image.folder),
                                              image.order, std::move(toc), std::move(text), false);
    return {};
}

std::string defaultCdioDrive()
{
    silenceCdio();
    driver_id_t driver = DRIVER_LINUX;
    char* found = cdio_get_default_device_driver(&driver);
    if (!found)
        return {};
    std::string path = found;
    cdio_free(found);
    return path;
}

std::unique_ptr<DiscSource> openCdioDrive(const std::string& device)
{
    silenceCdio();
    CdioHandle cdio(cdio_open(device.c_str(), DRIVER_LINUX));
    Toc toc;
    if (!cdio || !readToc(cdio.get(), toc))
        return nullptr;
    CdDiscText text = readCdText(cdio.get());
    const ByteOrder host =
        std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
    return std::make_unique<CdioDiscSource>(std::move(cdio), PrivateFolder(), host, std::move(toc),
                                            std::move(text), true);
}

} // namespace loftbar
