#include "platform/path_search.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace loftbar {

bool programOnPath(std::string_view program)
{
    if (program.empty() || program.find('/') != std::string_view::npos)
        return false;
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const auto colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry is the current folder.
        if (folder.empty())
            folder = ".";
        const std::string candidate = folder + "/" + std::string(program);
        struct stat info
        {
        };
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return true;
        if (colon == std::string_view::npos)
            return false;
        folders.remove_prefix(colon + 1);
    }
}

} // namespace loftbar
