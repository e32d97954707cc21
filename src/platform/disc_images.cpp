/*
 * Opens a disc image by its extension and hands back a DiscSource for it. A cue sheet or TOC is
 * read into memory and parsed, and the files it names are resolved against the sheet's own folder.
 * Then the way parts: raw sector data that libcdio can handle goes to openCdioCue or openCdioToc,
 * while sound files and the remaining layouts go to openRip with a callback that works out the
 * tracks. Failures travel up as CdResult texts, and openDiscImage puts the image's name in front.
 */
#include "platform/disc_images.h"

#include "core/disc_layout.h"
#include "core/disc_sheet.h"
#include "platform/cdio_disc_source.h"
#include "platform/sndfile_disc_source.h"
#include "platform/unique_fd.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace loftbar {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MaxSheetBytes = 1 << 20;

// The cast matters: tolower is undefined for negative values, which bytes above 127 become where
// char is signed.
std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The size is checked before each append, so `text` never holds more than MaxSheetBytes, however
// long the file is. On failure it may hold the part read so far.
CdResult readSheet(const fs::path& path, std::string& text)
{
    std::string error;
    UniqueFd fd(openDataFile(path, error));
    if (!fd)
        return {error};
    text.clear();
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return {std::strerror(errno)};
        if (got == 0)
            return {};
        if (text.size() + static_cast<std::size_t>(got) > MaxSheetBytes)
            return {"larger than a cue sheet or TOC file can be"};
        text.append(buffer, static_cast<std::size_t>(got));
    }
}

// For the sheet "/music/a/album.cue", the name "../b/x.bin" gives "/music/b/x.bin". The dots are
// resolved by text alone, without regard to links on the way; an absolute name is returned
// unchanged.
fs::path againstFolderOf(const fs::path& sheet, const fs::path& name)
{
    return name.is_absolute() ? name : fs::absolute(sheet.parent_path() / name).lexically_normal();
}

std::string fileName(const std::string& name)
{
    return "FILE \"" + name + "\"";
}

// Named as a sound file: read with libsndfile whatever the sheet calls it,
// never as raw sectors, which would play its header and byte order as noise.
bool isSoundFile(const fs::path& path)
{
    const std::string ext = lower(path.extension().string());
    return ext == ".wav" || ext == ".wave" || ext == ".flac";
}

CdResult openCue(const fs::path& path, std::unique_ptr<DiscSource>& source)
{
    std::string text;
    if (CdResult read = readSheet(path, text); !read.ok())
        return read;
    const CueSheet sheet = readCueSheet(text);
    if (!sheet.error.empty())
        return {sheet.error};
    // A FILE's fault names the first track in it.
    std::vector<std::string> names;
    // Keeps names[f] in step with sheet.files[f]. A file that no track uses is named without a
    // track.
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        std::string name = fileName(sheet.files[f].name);
        for (const CueTrack& track : sheet.tracks) {
            if (track.file == f) {
                name = "track " + std::to_string(track.number) + ": " + name;
                break;
            }
        }
        names.push_back(std::move(name));
    }
    const auto raw = [&path](const CueFile& file) {
        return (file.type == "BINARY" || file.type == "MOTOROLA") &&
               !isSoundFile(againstFolderOf(path, file.name));
    };
    if (sheet.files.size() == 1 && raw(sheet.files[0])) {
        std::string error;
        const fs::path data = againstFolderOf(path, sheet.files[0].name);
        // Opened just to have the system's reason for a failure, with the track in front. libcdio
        // is given the path, not this descriptor.
        UniqueFd checked(openDataFile(data, error));
        if (!checked)
            return {names[0] + ": " + error};
        std::vector<bool> preEmphasis;
        for (const CueTrack& track : sheet.tracks)
            preEmphasis.push_back(track.preEmphasis);
        return openCdioCue(normalisedCueSheet(text), data,
                           sheet.files[0].type == "MOTOROLA" ? ByteOrder::Big : ByteOrder::Little,
                           cueSheetText(text), std::move(preEmphasis), source);
    }
    std::vector<RipFile> files;
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        const CueFile& file = sheet.files[f];
        const bool sound = !raw(file);
        // BINARY gets here only when the name is a sound file's: FILE "a.wav" BINARY is read as
        // sound, while a type such as MP3 is refused.
        if (sound && file.type != "WAVE" && file.type != "FLAC" && file.type != "AIFF" &&
            file.type != "BINARY")
            return {names[f] + ": format not supported"};
        files.push_back({againstFolderOf(path, file.name), sound,
                         file.type == "MOTOROLA" ? ByteOrder::Big : ByteOrder::Little, names[f]});
    }
    // The track layout depends on the files' lengths, so it is worked out in a callback that
    // receives them. The callback refers to the local `sheet` and must not be kept after this
    // function returns.
    return openRip(
        files,
        [&sheet](const std::vector<std::int64_t>& lengths, DiscLayout& layout) {
            return cueLayout(sheet, lengths, layout);
        },
        cueSheetText(text), source);
}

// Raw TOC data is big-endian unless the TOC says SWAP; a WAV file is read
// after its header, in its own byte order. libcdio can do neither.
CdResult openToc(const fs::path& path, std::unique_ptr<DiscSource>& source)
{
    std::string text;
    if (CdResult read = readSheet(path, text); !read.ok())
        return read;
    const TocSheet sheet = readTocSheet(text);
    if (!sheet.error.empty())
        return {sheet.error};
    const ByteOrder order = sheet.swap ? ByteOrder::Little : ByteOrder::Big;
    std::vector<RipFile> files;
    bool sound = false;
    for (std::size_t f = 0; f < sheet.files.size(); ++f) {
        std::string name = fileName(sheet.files[f]);
        for (std::size_t t = 0; t < sheet.tracks.size(); ++t) {
            for (const TocPiece& piece : sheet.tracks[t].pieces) {
                // Names the first track that uses the file, counting from 1. The prefix test stops
                // later tracks from adding theirs; a file called "track1.wav" does not trip it, as
                // its name still begins with FILE here.
                if (piece.file == f && name.rfind("track", 0) != 0)
                    name = "track " + std::to_string(t + 1) + ": " + name;
            }
        }
        const fs::path data = againstFolderOf(path, sheet.files[f]);
        std::string error;
        UniqueFd checked(openDataFile(data, error));
        if (!checked)
            return {name + ": " + error};
        files.push_back({data, isSoundFile(data), order, std::move(name)});
        // One sound file is enough to send the whole TOC to openRip, which takes raw and sound
        // files side by side.
        sound = sound || files.back().sound;
    }
    if (!sound && !sheet.swap) {
        // The rewritten text is passed on without the TOC's folder, so relative file names are
        // made full paths first.
        const std::string rewritten = tocWithFileNames(text, [&path](const std::string& name) {
            return againstFolderOf(path, name).string();
        });
        std::vector<bool> preEmphasis;
        for (const TocTrack& track : sheet.tracks)
            preEmphasis.push_back(track.preEmphasis);
        return openCdioToc(rewritten, order, tocSheetText(sheet), std::move(preEmphasis), source);
    }
    return openRip(
        files,
        [&sheet](const std::vector<std::int64_t>& lengths, DiscLayout& layout) {
            return tocLayout(sheet, lengths, layout);
        },
        tocSheetText(sheet), source);
}

} // namespace

bool isDiscImageName(const fs::path& path)
{
    const std::string ext = lower(path.extension().string());
    return ext == ".cue" || ext == ".toc" || ext == ".nrg";
}

// An extension other than .cue or .toc is taken for NRG, so callers should ask isDiscImageName
// first. Case does not matter.
CdResult openDiscImage(const fs::path& path, std::unique_ptr<DiscSource>& source)
{
    const std::string ext = lower(path.extension().string());
    CdResult opened;
    if (ext == ".cue") {
        opened = openCue(path, source);
    } else if (ext == ".toc") {
        opened = openToc(path, source);
    } else {
        std::string error;
        UniqueFd checked(openDataFile(path, error));
        opened = checked ? openCdioNrg(path, source) : CdResult{error};
    }
    if (!opened.ok())
        return {path.filename().string() + ": " + opened.error};
    return {};
}

} // namespace loftbar
