#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace loftbar::testing_support {

// A private folder that lives as long as its owner, removed with everything
// in it (folders the test closed to itself included).
class TempFolder
{
public:
    // `prefix` starts the folder's name, in `parent` (the system's temporary
    // folder when empty).
    explicit TempFolder(const std::string& prefix = "loftbar-",
                        const std::filesystem::path& parent = {});
    ~TempFolder();
    TempFolder(TempFolder&& other) noexcept;
    TempFolder& operator=(TempFolder&&) = delete;
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    // Writes `content` to the file `name` in the folder and returns its path.
    std::filesystem::path write(const std::string& name, std::string_view content) const;

private:
    std::filesystem::path m_path;
};

} // namespace loftbar::testing_support
