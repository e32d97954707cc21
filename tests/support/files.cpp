/*
 * Whole-file reads and writes in binary mode, so bytes pass through unchanged; only writing
 * reports failure.
 */
#include "support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace loftbar::testing_support {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, std::string_view text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes buffered bytes, so a late write error is still seen by the check below.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

} // namespace loftbar::testing_support
