// Started by the bar in the stress tests: appends one line to the file named
// by its first argument, "<pid> <descriptor>..." for every descriptor it was
// given, so a test sees each start and what the child inherited.
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    std::string line = std::to_string(getpid());
    DIR* fds = opendir("/proc/self/fd");
    if (!fds)
        return 1;
    const int own = dirfd(fds);
    while (const dirent* entry = readdir(fds)) {
        if (entry->d_name[0] == '.' || std::stoi(entry->d_name) == own)
            continue;
        line += ' ';
        line += entry->d_name;
    }
    closedir(fds);
    line += '\n';
    const int log = open(argv[1], O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (log < 0)
        return 1;
    // One write of a short line: lines of children running together never mix.
    const bool written = write(log, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    close(log);
    return written ? 0 : 1;
}
