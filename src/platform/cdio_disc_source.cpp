/*
 * Opens discs and disc images through libcdio and hands them out as DiscSource objects. An open
 * function silences libcdio's log, gets a handle, has readToc check its table and wraps both in a
 * CdioDiscSource, which owns the handle from then on. Cue sheets and TOC files first go through a
 * private folder that holds the sheet under a fixed name and is removed when the function returns.
 * Later reads need only the handle and give sectors in host byte order; table, text and
 * pre-emphasis are fixed at opening.
 */
#include "platform/cdio_disc_source.h"

#include "core/disc_sheet.h"
#include "platform/disc_source.h"
#include "platform/errno_text.h"

#include <bit>
#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>
#include <cdio/memory.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace loftbar {

namespace fs = std::filesystem;

namespace {

void silentCdio(cdio_log_level_t, const char[]) {}

void silenceCdio()
{
    static std::once_flag once;
    // libcdio has one log handler for the whole process, so it is set once; the functions that
    // open or look for a disc ask for this before their first libcdio call.
    std::call_once(once, [] { cdio_log_set_handler(silentCdio); });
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
        // Swallows a failed removal, as a destructor must not throw. A link inside is removed as a
        // link; the data it leads to stays.
        std::error_code ignored;
        if (!m_path.empty())
            fs::remove_all(m_path, ignored);
    }

    static CdResult create(PrivateFolder& folder)
    {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset. mkdtemp writes its letters over the X's in place, so
        // the string must be our own: the result is, say, /tmp/loftbar-cd-a1B2c3.
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/loftbar-cd-XXXXXX";
        if (!::mkdtemp(pattern.data()))
            return {errnoText("cannot make a folder for the disc image", errno)};
        // Assigning an empty folder removes one that `folder` held before, ahead of taking on the
        // new path.
        folder = PrivateFolder();
        folder.m_path = pattern;
        return {};
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// Fills `toc` only on success; a failure leaves it as it was.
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
    // The last audio track wins: audio at 0 and 20000, data at 50000 and the leadout at 90000 give
    // an audioEnd of 50000.
    for (std::size_t i = 0; i < read.starts.size(); ++i) {
        if (read.audio[i])
            read.audioEnd = read.trackEnd(i);
    }
    // No audio: play ends where it starts, and the player's clamp still has a lower bound no
    // higher than its upper one.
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
        // A missing field is null and becomes an empty text, so the entries stay in step with the
        // tracks.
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
    // Only trailing blanks go: of five tracks with text for 1 and 3, three entries remain, the
    // second empty. The list can thus be shorter than the disc's tracks.
    while (!text.tracks.empty() && text.tracks.back() == CdText{})
        text.tracks.pop_back();
    return text;
}

class CdioDiscSource final : public DiscSource
{
public:
    // `preEmphasis` empty: as libcdio reads the tracks' flags.
    CdioDiscSource(CdioHandle cdio, ByteOrder order, Toc toc, CdDiscText text,
                   std::vector<bool> preEmphasis, bool drive)
        : m_cdio(std::move(cdio)),
          m_swap((order == ByteOrder::Big) != (std::endian::native == std::endian::big)),
          m_toc(std::move(toc)), m_text(std::move(text)), m_preEmphasis(std::move(preEmphasis)),
          m_drive(drive)
    {
        if (m_preEmphasis.empty()) {
            // Index i is track first + i, as a disc need not begin at track 1. Anything but a
            // clear yes from libcdio counts as no pre-emphasis.
            const track_t first = cdio_get_first_track_num(m_cdio.get());
            for (std::size_t i = 0; i < m_toc.starts.size(); ++i)
                m_preEmphasis.push_back(
                    cdio_get_track_preemphasis(m_cdio.get(), static_cast<track_t>(first + i)) ==
                    CDIO_TRACK_FLAG_TRUE);
        }
        // A given list may be shorter or longer than the table; tracks it lacks count as without
        // pre-emphasis, so each track index of m_toc is valid here too.
        m_preEmphasis.resize(m_toc.starts.size());
    }

    const Toc& toc() const override { return m_toc; }
    const CdDiscText& text() const override { return m_text; }
    const std::vector<bool>& preEmphasis() const override { return m_preEmphasis; }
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
    // True when the data's order differs from the host's: big-endian data on a little-endian host
    // is swapped, while matching orders leave the bytes alone.
    bool m_swap;
    Toc m_toc;
    CdDiscText m_text;
    std::vector<bool> m_preEmphasis;
    bool m_drive;
};

// libcdio reads its sheet as it opens and the data at the first read, by
// name: that read is made here, and the folder with the names goes at once,
// so that no way of ending the program leaves it behind.
CdResult openThroughFolder(const PrivateFolder& folder, const char* name, driver_id_t driver,
                           ByteOrder order, CdDiscText text, std::vector<bool> preEmphasis,
                           std::unique_ptr<DiscSource>& source)
{
    CdioHandle cdio(cdio_open((folder.path() / name).c_str(), driver));
    Toc toc;
    if (!cdio || !readToc(cdio.get(), toc))
        return {"cannot be read as a disc image"};
    std::vector<std::uint8_t> sector(CdSectorBytes);
    // The result is ignored, as the call is made for its opening of the data file. An open file
    // stays readable once its name is gone, and a sector that will not read is met again in
    // read().
    cdio_read_audio_sectors(cdio.get(), sector.data(), toc.starts.front(), 1);
    source = std::make_unique<CdioDiscSource>(std::move(cdio), order, std::move(toc),
                                              std::move(text), std::move(preEmphasis), false);
    return {};
}

} // namespace

std::string defaultCdioDrive()
{
    silenceCdio();
    driver_id_t driver = DRIVER_LINUX;
    char* found = cdio_get_default_device_driver(&driver);
    if (!found)
        return {};
    std::string path = found;
    // The string was allocated by libcdio, so it is copied first and then given back to it.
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
    // Naming the host's order leaves m_swap false, so a drive's samples pass through as libcdio
    // gives them.
    const ByteOrder host =
        std::endian::native == std::endian::little ? ByteOrder::Little : ByteOrder::Big;
    return std::make_unique<CdioDiscSource>(std::move(cdio), host, std::move(toc), std::move(text),
                                            std::vector<bool>(), true);
}

// libcdio's cue reader takes its data from the cue's own name with ".bin",
// ignoring the FILE line: the copy sits beside a link of that name.
CdResult openCdioCue(const std::string& sheet, const fs::path& data, ByteOrder order,
                     CdDiscText text, std::vector<bool> preEmphasis,
                     std::unique_ptr<DiscSource>& source)
{
    silenceCdio();
    PrivateFolder folder;
    if (CdResult made = PrivateFolder::create(folder); !made.ok())
        return made;
    // The temporary stream is flushed and closed at the end of the statement, before libcdio opens
    // the sheet.
    std::ofstream(folder.path() / "disc.cue", std::ios::binary) << sheet;
    std::error_code failed;
    // A link spares copying the data. A relative `data` would be looked up from the private
    // folder, so it has to be an absolute path.
    fs::create_symlink(data, folder.path() / "disc.bin", failed);
    if (failed)
        return {failed.message()};
    return openThroughFolder(folder, "disc.cue", DRIVER_BINCUE, order, std::move(text),
                             std::move(preEmphasis), source);
}

// cdrdao resolves a TOC's file names against the working folder, which is
// the whole process's: the copy names them absolutely.
CdResult openCdioToc(const std::string& sheet, ByteOrder order, CdDiscText text,
                     std::vector<bool> preEmphasis, std::unique_ptr<DiscSource>& source)
{
    silenceCdio();
    PrivateFolder folder;
    if (CdResult made = PrivateFolder::create(folder); !made.ok())
        return made;
    std::ofstream(folder.path() / "disc.toc", std::ios::binary) << sheet;
    return openThroughFolder(folder, "disc.toc", DRIVER_CDRDAO, order, std::move(text),
                             std::move(preEmphasis), source);
}

CdResult openCdioNrg(const fs::path& image, std::unique_ptr<DiscSource>& source)
{
    silenceCdio();
    CdioHandle cdio(cdio_open(image.c_str(), DRIVER_NRG));
    Toc toc;
    if (!cdio || !readToc(cdio.get(), toc))
        return {"cannot be read as a disc image"};
    CdDiscText text = readCdText(cdio.get());
    // Opened under its own name, with no folder. The empty pre-emphasis list makes the source ask
    // libcdio, and Little has bytes swapped only on a big-endian host.
    source = std::make_unique<CdioDiscSource>(std::move(cdio), ByteOrder::Little, std::move(toc),
                                              std::move(text), std::vector<bool>(), false);
    return {};
}

} // namespace loftbar
