// Cue sheets and TOC files: any bytes read by the sheet readers, then opened
// as a disc image through the player's own code and libcdio, beside a small
// data file and a WAV file the sheet may name ("a.bin", "a.wav").
#include "core/disc_sheet.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "platform/disc_images.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The data files the sheets may name, in a folder of their own that goes
// when the program ends.
class Folder
{
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "loftbar-sheet-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
        std::ofstream(m_path / "a.bin", std::ios::binary) << std::string(20 * 2352, '\x11');
        // A WAV header for 44.1 kHz 16-bit stereo, and ten sectors of samples.
        const std::uint32_t data = 10 * 2352;
        std::string wav = "RIFF";
        const auto put32 = [&wav](std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                wav += static_cast<char>((v >> (8 * i)) & 0xFF);
        };
        const auto put16 = [&wav](std::uint16_t v) {
            wav += static_cast<char>(v & 0xFF);
            wav += static_cast<char>(v >> 8);
        };
        put32(36 + data);
        wav += "WAVEfmt ";
        put32(16);
        put16(1);
        put16(2);
        put32(44100);
        put32(44100 * 4);
        put16(4);
        put16(16);
        wav += "data";
        put32(data);
        wav += std::string(data, '\x22');
        std::ofstream(m_path / "a.wav", std::ios::binary) << wav;
    }
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& folder()
{
    static const Folder made;
    return made.path();
}

void checkText(const loftbar::CdText& text)
{
    FUZZ_CHECK(loftbar::isValidUtf8(text.title));
    FUZZ_CHECK(loftbar::isValidUtf8(text.performer));
}

void checkDiscText(const loftbar::CdDiscText& text)
{
    checkText(text.album);
    for (const auto& track : text.tracks)
        checkText(track);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says which kind of sheet the rest is.
    const bool toc = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if (toc) {
        const loftbar::TocSheet sheet = loftbar::readTocSheet(text);
        checkText(sheet.album);
        for (const auto& track : sheet.tracks)
            checkText(track.text);
        loftbar::tocWithFileNames(text, [](const std::string& name) { return "/d/" + name; });
    } else {
        const loftbar::CueSheet sheet = loftbar::readCueSheet(text);
        checkText(sheet.album);
        for (const auto& track : sheet.tracks) {
            checkText(track.text);
            FUZZ_CHECK(track.file < sheet.files.size());
        }
        checkDiscText(loftbar::cueSheetText(text));
        // libcdio reads lines of a few hundred bytes: the copy it is given
        // has none longer.
        const std::string copy = loftbar::normalisedCueSheet(text);
        std::size_t line = 0;
        for (const char c : copy) {
            line = c == '\n' ? 0 : line + 1;
            FUZZ_CHECK(line <= 100);
        }
    }

    const fs::path sheet = folder() / (toc ? "s.toc" : "s.cue");
    std::ofstream(sheet, std::ios::binary | std::ios::trunc) << text;
    std::unique_ptr<loftbar::DiscSource> source;
    if (loftbar::openDiscImage(sheet, source).ok()) {
        const loftbar::Toc& disc = source->toc();
        FUZZ_CHECK(!disc.starts.empty());
        FUZZ_CHECK(disc.audio.size() == disc.starts.size());
        for (std::size_t i = 1; i < disc.starts.size(); ++i)
            FUZZ_CHECK(disc.starts[i - 1] <= disc.starts[i]);
        FUZZ_CHECK(disc.starts.back() <= disc.leadout);
        checkDiscText(source->text());
        // A few sectors from each track's start, as the player asks.
        std::vector<std::uint8_t> sectors(5 * 2352);
        for (std::size_t i = 0; i < disc.starts.size() && i < 4; ++i) {
            const loftbar::CdFrame count =
                std::min<loftbar::CdFrame>(5, disc.trackEnd(i) - disc.starts[i]);
            if (count > 0)
                source->read(disc.starts[i], count, sectors.data());
        }
    }
    return 0;
}
