#pragma once

#include "support/common.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <vector>

namespace loftbar::e2e {

// What /proc tells of a running process, for the soak and stress tests.
struct ProcessFigures
{
    std::size_t descriptors = 0;
    long rssKiB = 0;          // Rss of smaps_rollup
    long privateDirtyKiB = 0; // Private_Dirty of smaps_rollup: the process's own memory
};

inline long smapsField(const std::string& rollup, const std::string& field)
{
    std::istringstream in(rollup);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

inline ProcessFigures processFigures(pid_t pid)
{
    const std::filesystem::path proc = "/proc/" + std::to_string(pid);
    ProcessFigures figures;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(proc / "fd"))
        ++figures.descriptors;
    const std::string rollup = readFile(proc / "smaps_rollup");
    figures.rssKiB = smapsField(rollup, "Rss");
    figures.privateDirtyKiB = smapsField(rollup, "Private_Dirty");
    return figures;
}

// The descriptors' targets, for a message that says which one is new.
inline std::vector<std::string> descriptorTargets(pid_t pid)
{
    std::vector<std::string> targets;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        targets.push_back(entry.path().filename().string() + " -> " +
                          std::filesystem::read_symlink(entry.path(), error).string());
    }
    return targets;
}

struct ChildState
{
    pid_t pid;
    char state; // R, S, Z, ...
};

// The children of `parent`, from every process's stat line.
inline std::vector<ChildState> childrenOf(pid_t parent)
{
    std::vector<ChildState> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        std::getline(stat, text);
        // The name in parentheses may hold blanks: the fields follow its ')'.
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(text.substr(close + 1));
        char state = '?';
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back({std::stoi(name), state});
    }
    return children;
}

} // namespace loftbar::e2e
