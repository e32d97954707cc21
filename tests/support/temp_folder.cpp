/*
 * Makes a uniquely named folder, puts files in it through writeFile() and removes the whole tree
 * on destruction; an empty path means nothing is owned.
 */
#include "support/temp_folder.h"

#include "support/files.h"

#include <cerrno>
#include <stdlib.h>
#include <system_error>
#include <utility>

namespace loftbar::testing_support {

TempFolder::TempFolder(const std::string& prefix, const std::filesystem::path& parent)
{
    const auto base = parent.empty() ? std::filesystem::temp_directory_path() : parent;
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    // mkdtemp() overwrites the six X's in place, so pattern then holds the real name.
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "cannot create " + pattern);
    m_path = pattern;
}

// Emptying the source keeps its destructor from deleting the folder now owned here.
TempFolder::TempFolder(TempFolder&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

TempFolder::~TempFolder()
{
    if (m_path.empty())
        return;
    std::error_code ignored;
    // A test may have closed folders to itself: open them again to remove them.
    for (auto it = std::filesystem::recursive_directory_iterator(
             m_path, std::filesystem::directory_options::skip_permission_denied, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        // Runs before increment() descends, so a folder of mode 000 becomes 700 in time to be
        // entered; links are skipped, as permissions() would change their target.
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempFolder::write(const std::string& name, std::string_view content) const
{
    const auto file = m_path / name;
    writeFile(file, content);
    return file;
}

} // namespace loftbar::testing_support
