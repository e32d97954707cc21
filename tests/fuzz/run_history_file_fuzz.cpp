// The run history's file: any bytes as the file, read, and a line added to
// it. What is written reads back as written, the line in front, and no
// temporary file stays beside it.
#include "core/run_history.h"
#include "core/run_line.h"
#include "core/text.h"
#include "fuzz_check.h"
#include "platform/run_history_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A private folder of the user's own, made once for the whole run.
const fs::path& stateFolder()
{
    // Never destroyed, so that it is still there when it is removed at exit.
    static const fs::path* const folder = [] {
        std::string name = (fs::temp_directory_path() / "loftbar-history-fuzz-XXXXXX").string();
        FUZZ_CHECK(::mkdtemp(name.data()) != nullptr);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(stateFolder(), ignored);
        });
        return new fs::path(name);
    }();
    return *folder;
}

void writeAll(const fs::path& file, std::string_view bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    while (!bytes.empty()) {
        const auto wrote = ::write(fd, bytes.data(), bytes.size());
        FUZZ_CHECK(wrote > 0);
        bytes.remove_prefix(static_cast<std::size_t>(wrote));
    }
    ::close(fd);
}

void checkLines(const std::vector<std::string>& lines)
{
    FUZZ_CHECK(lines.size() <= loftbar::HistoryMaxLines);
    FUZZ_CHECK(std::set<std::string>(lines.begin(), lines.end()).size() == lines.size());
    for (const auto& line : lines) {
        FUZZ_CHECK(!line.empty() && loftbar::isValidUtf8(line));
        FUZZ_CHECK(loftbar::characterCount(line) <= loftbar::RunLineMaxLength);
        FUZZ_CHECK(line.find('\n') == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const fs::path folder = stateFolder() / "loftbar";
    const fs::path file = folder / "history";
    fs::remove_all(folder);
    FUZZ_CHECK(fs::create_directory(folder));
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    writeAll(file, bytes);

    std::string foreign;
    const auto read = loftbar::readHistoryFile(file, &foreign);
    FUZZ_CHECK(foreign.empty());
    checkLines(read);

    // The input's first line is the one run now.
    const std::string line(bytes.substr(0, std::min(bytes.find('\n'), bytes.size())));
    const auto write = loftbar::addToHistoryFile(file, line);
    FUZZ_CHECK(write.written && write.foreign.empty());
    checkLines(write.lines);
    loftbar::RunHistory expected;
    expected.replace(read);
    expected.remember(line);
    FUZZ_CHECK(write.lines == expected.lines());
    if (loftbar::parseHistory(line + "\n") == std::vector<std::string>{line})
        FUZZ_CHECK(write.lines.front() == line);
    // Round trip: the file holds exactly what the write says.
    FUZZ_CHECK(loftbar::readHistoryFile(file) == write.lines);
    for (const auto& entry : fs::directory_iterator(folder))
        FUZZ_CHECK(entry.path().filename() == "history");
    return 0;
}
