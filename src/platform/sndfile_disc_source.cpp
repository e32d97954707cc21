/*
 * Presents a set of WAV, FLAC and raw sector files as one disc that can be read by sector. openRip
 * opens each file, collects the lengths in samples and has the caller's callback lay them out; it
 * builds the source only once the track starts are checked. From then on a read walks the layout's
 * pieces and fills one buffer, from libsndfile for sound files and from the descriptor for raw
 * ones. Both paths deliver 16-bit stereo samples of four bytes in the machine's byte order.
 */
#include "platform/sndfile_disc_source.h"

#include "platform/sndfile_library.h"
#include "platform/unique_fd.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {

namespace {

// A file is only ever opened through the loaded library.
const SndfileLibrary& loadedSndfile()
{
    std::string unused;
    // Needs a library that has loaded: openRip returns early on a null one, so no sound handle
    // exists without it.
    return *sndfileLibrary(unused);
}

struct SndfileClose
{
    void operator()(SNDFILE* file) const { loadedSndfile().close(file); }
};
using SndfileHandle = std::unique_ptr<SNDFILE, SndfileClose>;

struct OpenFile
{
    UniqueFd fd;
    // Closed before its descriptor.
    SndfileHandle sound;
    // Used for raw files only: their byte order differs from the machine's.
    bool swap = false;
    // Where the next read starts: reading on needs no seek, which costs a
    // FLAC file a search for its frame.
    sf_count_t position = 0;
};

std::string formatFault(const SF_INFO& info)
{
    const int type = info.format & SF_FORMAT_TYPEMASK;
    if (type != SF_FORMAT_WAV && type != SF_FORMAT_WAVEX && type != SF_FORMAT_FLAC)
        return "format not supported";
    if (info.samplerate != 44100)
        return std::to_string(info.samplerate) + " Hz, not 44100 Hz";
    if ((info.format & SF_FORMAT_SUBMASK) != SF_FORMAT_PCM_16)
        return "not 16-bit samples";
    if (info.channels != 2)
        return std::to_string(info.channels) + " channels, not stereo";
    return {};
}

class SndfileDiscSource final : public DiscSource
{
public:
    SndfileDiscSource(std::vector<OpenFile> files, DiscLayout layout, CdDiscText text)
        : m_files(std::move(files)), m_layout(std::move(layout)), m_text(std::move(text))
    {
        m_toc.starts = m_layout.starts;
        m_toc.audio = m_layout.audio;
        m_toc.leadout = m_layout.end;
        for (std::size_t i = 0; i < m_toc.starts.size(); ++i) {
            if (m_toc.audio[i])
                m_toc.audioEnd = m_toc.trackEnd(i);
        }
        // With no audio track the audio ends where the first track starts, so its range is empty.
        // front() needs at least one track, which openRip has checked.
        if (m_toc.audioEnd == 0)
            m_toc.audioEnd = m_toc.starts.front();
    }

    const Toc& toc() const override { return m_toc; }
    const CdDiscText& text() const override { return m_text; }
    const std::vector<bool>& preEmphasis() const override { return m_layout.preEmphasis; }
    void requestSpeed(int) override {}

    bool read(CdFrame at, CdFrame count, std::uint8_t* out) override
    {
        const std::int64_t samples = std::int64_t{count} * SamplesPerSector;
        // Pieces without a file, and those after a failed one, stay zero, which is silence.
        std::memset(out, 0, static_cast<std::size_t>(samples) * 4);
        bool ok = true;
        std::uint8_t* into = out;
        forEachPart(m_layout, std::int64_t{at} * SamplesPerSector, samples,
                    [&](const DiscPiece& piece, std::int64_t offset, std::int64_t n) {
                        if (piece.file && ok)
                            ok = readPiece(m_files[*piece.file], piece.from + offset, n, into);
                        // Moves on even for a skipped or silent piece, so that the next one lands
                        // in its own place: 10 samples are 40 bytes.
                        into += n * 4;
                    });
        return ok;
    }

private:
    bool readPiece(OpenFile& file, std::int64_t from, std::int64_t samples, std::uint8_t* into)
    {
        if (file.sound) {
            if (file.position != from &&
                loadedSndfile().seek(file.sound.get(), from, SEEK_SET) != from)
                return false;
            // Unknown until the read has succeeded: after a short read, -1 matches no wanted
            // position and forces a seek.
            file.position = -1;
            m_shorts.resize(static_cast<std::size_t>(samples) * 2);
            const sf_count_t got =
                loadedSndfile().readfShort(file.sound.get(), m_shorts.data(), samples);
            if (got != samples)
                return false;
            file.position = from + samples;
            std::memcpy(into, m_shorts.data(), static_cast<std::size_t>(samples) * 4);
            return true;
        }
        const auto bytes = static_cast<std::size_t>(samples) * 4;
        // The offset is given with each call, so raw files need no kept position: sample 100
        // starts at byte 400.
        const ssize_t got = ::pread(file.fd.get(), into, bytes, static_cast<off_t>(from * 4));
        if (got != static_cast<ssize_t>(bytes))
            return false;
        if (file.swap) {
            for (std::size_t i = 0; i + 1 < bytes; i += 2)
                std::swap(into[i], into[i + 1]);
        }
        return true;
    }

    std::vector<OpenFile> m_files;
    DiscLayout m_layout;
    CdDiscText m_text;
    Toc m_toc;
    std::vector<short> m_shorts;
};

} // namespace

int openDataFile(const std::filesystem::path& path, std::string& error)
{
    // A FIFO or a device is never opened at all: opening one may wait or
    // act on it.
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "not a regular file";
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return -1;
    }
    // Checked again on the descriptor, since the path may have come to name another file after the
    // stat.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return -1;
    }
    return fd;
}

CdResult
openRip(const std::vector<RipFile>& files,
        const std::function<std::string(const std::vector<std::int64_t>&, DiscLayout&)>& layOut,
        CdDiscText text, std::unique_ptr<DiscSource>& source)
{
    std::vector<OpenFile> opened;
    std::vector<std::int64_t> lengths;
    for (const RipFile& file : files) {
        std::string error;
        OpenFile open;
        open.fd = UniqueFd(openDataFile(file.path, error));
        if (!open.fd)
            return {file.name + ": " + error};
        if (file.sound) {
            std::string failure;
            const SndfileLibrary* sndfile = sndfileLibrary(failure);
            if (!sndfile)
                return {file.name + ": " + failure};
            SF_INFO info{};
            // SF_FALSE leaves the descriptor to `open.fd`; closing the sound handle does not close
            // it.
            open.sound.reset(sndfile->openFd(open.fd.get(), SFM_READ, &info, SF_FALSE));
            if (!open.sound)
                return {file.name + ": " +
                        (sndfile->error(nullptr) == SF_ERR_UNRECOGNISED_FORMAT
                             ? "format not supported"
                             : sndfile->strerror(nullptr))};
            if (const std::string fault = formatFault(info); !fault.empty())
                return {file.name + ": " + fault};
            // A libsndfile frame holds one sample of both channels, the same unit as the raw
            // length below.
            lengths.push_back(info.frames);
        } else {
            struct stat info
            {
            };
            ::fstat(open.fd.get(), &info);
            // On a little-endian machine a Big file gives true != false, so it is swapped; a
            // Little one gives false != false and is not.
            open.swap = (file.order == ByteOrder::Big) != (std::endian::native == std::endian::big);
            // An incomplete last sample is dropped: 10 bytes count as 2 samples.
            lengths.push_back(info.st_size / 4);
        }
        opened.push_back(std::move(open));
    }
    DiscLayout layout;
    // Lengths stand in the order of `files`, as do the opened files, which a piece's file index
    // later selects from.
    if (std::string fault = layOut(lengths, layout); !fault.empty())
        return {fault};
    if (layout.starts.empty())
        return {"no TRACK"};
    // Starts must rise strictly and lie before the end: with 0, 300, 300 the fault names track 3.
    for (std::size_t i = 0; i < layout.starts.size(); ++i) {
        const bool ordered = i == 0 || layout.starts[i - 1] < layout.starts[i];
        if (!ordered || layout.starts[i] >= layout.end)
            return {"track " + std::to_string(i + 1) + ": starts where no track can"};
    }
    // `source` is set only here, so a failed call leaves it as it was.
    source =
        std::make_unique<SndfileDiscSource>(std::move(opened), std::move(layout), std::move(text));
    return {};
}

} // namespace loftbar
