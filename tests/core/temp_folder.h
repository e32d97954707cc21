/*
 * Gives a test a uniquely named folder to put files in, and removes it with everything inside when
 * the object goes out of scope.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>

namespace loftbar::testing_support {

// A private folder that lives as long as the object.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "loftbar-XXXXXX").string();
        // mkdtemp replaces the X's in the string's own buffer, so afterwards pattern holds the
        // real path.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        m_path = pattern;
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    // A copy would remove the same folder a second time, while the other object still uses it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    std::filesystem::path write(const std::string& name, const std::string& content) const
    {
        const auto file = m_path / name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path m_path;
};

} // namespace loftbar::testing_support
