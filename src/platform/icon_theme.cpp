/*
 * Finds the file for an icon name and decodes icon files into ARGB pixels. The index reads a
 * theme's description and lists its folders at first use, then keeps the result in memory, where
 * later lookups find it. A lookup goes through the theme and its ancestors, takes the best size
 * from the first one that has the name, and turns to the unthemed folders last. Lookups fill that
 * store without a lock, so an index must not be used by two threads at once. Decoding needs no
 * index, just a file and a size.
 */
#include "platform/icon_theme.h"

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <set>
#include <sys/stat.h>

namespace loftbar {

namespace {

// An icon file larger than this is no icon.
constexpr qint64 MaxIconBytes = 4 << 20;
// Far beyond any real theme.
constexpr std::size_t MaxThemeDirectories = 4096;
// Tested before each theme's parents are added, not for each parent, so the chain can end somewhat
// longer than this.
constexpr std::size_t MaxInherited = 16;

bool isRegularFile(const std::string& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The groups of an index.theme: key=value lines under [Group] headers.
using Groups = std::map<std::string, std::map<std::string, std::string>>;
// A file that cannot be opened gives no groups. Lines ahead of the first header are ignored, and
// where a key is repeated within a group its first value stays.
Groups readIndex(const std::string& file)
{
    Groups groups;
    std::ifstream in(file);
    std::string line;
    // Points into the map, which is fine while groups are added, as std::map never moves its
    // elements.
    std::map<std::string, std::string>* group = nullptr;
    std::size_t read = 0;
    while (std::getline(in, line) && (read += line.size()) < (1u << 20)) {
        // Without this, a header in a file with Windows line ends would not end in ']' and its
        // whole group would be missed.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line.front() == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = &groups[line.substr(1, line.size() - 2)];
            continue;
        }
        const auto equals = line.find('=');
        if (group && equals != std::string::npos)
            group->try_emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return groups;
}

// Splits at commas, trims spaces and drops empty items: "16x16/apps, ,48x48/apps," gives two.
// After the last comma `start` equals the text's length, which allows one more round with an empty
// item.
std::vector<std::string> commaList(const std::string& text)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        std::string item = text.substr(start, comma - start);
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        if (!item.empty())
            items.push_back(std::move(item));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// The fallback serves only a missing key; a value that does not begin with a number gives 0
// through atoi.
int number(const std::map<std::string, std::string>& group, const std::string& key, int fallback)
{
    const auto it = group.find(key);
    if (it == group.end())
        return fallback;
    return std::atoi(it->second.c_str());
}

// The sizes of one folder of a theme. `minSize` and `maxSize` count only for Scalable, `threshold`
// only for Threshold, which is also the type when none or an unknown one is stated.
struct Directory
{
    int size = 0;
    int minSize = 0;
    int maxSize = 0;
    int threshold = 2;
    int scale = 1;
    enum class Type
    {
        Fixed,
        Scalable,
        Threshold
    } type = Type::Threshold;

    // How far the folder's icons are from `wanted` pixels, 0 where they fit.
    int distance(int wanted) const
    {
        // A Fixed folder of 48 is 8 away from a wanted 40. A Scalable one from 16 to 256 fits
        // everything between and is 44 away from 300.
        switch (type) {
        case Type::Fixed:
            return std::abs(size - wanted);
        case Type::Scalable:
            return wanted < minSize ? minSize - wanted : wanted > maxSize ? wanted - maxSize : 0;
        case Type::Threshold:
            break;
        }
        // With size 48 and threshold 2, anything from 46 to 50 fits; 40 is 6 away and 64 is 14
        // away.
        if (wanted < size - threshold)
            return size - threshold - wanted;
        return wanted > size + threshold ? wanted - size - threshold : 0;
    }
};

} // namespace

struct IconThemeIndex::Theme
{
    std::vector<std::string> inherits;
    std::vector<Directory> directories;
    struct File
    {
        // An index into `directories`, which leads from a file to its folder's sizes.
        std::size_t directory;
        std::string path;
    };
    // Each icon's files in the theme, by name without extension.
    std::map<std::string, std::vector<File>, std::less<>> files;
};

// The order of the lists is the order of preference: the first index.theme found describes a
// theme, and of equally good files the earlier folder's is taken. Entries that are not absolute
// are left out.
IconFolders iconFolders(std::string_view xdgDataHome, std::string_view home,
                        std::string_view xdgDataDirs)
{
    IconFolders folders;
    if (home.starts_with('/'))
        folders.themes.push_back(std::string(home) + "/.icons");
    if (xdgDataHome.starts_with('/'))
        folders.themes.push_back(std::string(xdgDataHome) + "/icons");
    else if (home.starts_with('/'))
        folders.themes.push_back(std::string(home) + "/.local/share/icons");
    if (xdgDataDirs.empty())
        xdgDataDirs = "/usr/local/share:/usr/share";
    while (!xdgDataDirs.empty()) {
        const auto colon = xdgDataDirs.find(':');
        std::string folder(xdgDataDirs.substr(0, colon));
        xdgDataDirs.remove_prefix(colon == std::string_view::npos ? xdgDataDirs.size() : colon + 1);
        // "/usr/share//" becomes "/usr/share", while a lone "/" stays, as it would otherwise turn
        // empty and be skipped below.
        while (folder.size() > 1 && folder.ends_with('/'))
            folder.pop_back();
        if (!folder.starts_with('/'))
            continue;
        folders.themes.push_back(folder + "/icons");
        folders.pixmaps.push_back(folder + "/pixmaps");
    }
    return folders;
}

IconThemeIndex::IconThemeIndex(IconFolders folders) : m_folders(std::move(folders))
{
    // The order counts among the unthemed icons, where "foo.png" is tried before "foo.xpm".
    m_extensions = {"png", "xpm"};
    // Scalable icons only where Qt has a reader for them.
    if (QImageReader::supportedImageFormats().contains("svg"))
        m_extensions.push_back("svg");
}

// Defined here because destroying the map's unique_ptr values needs the complete Theme.
IconThemeIndex::~IconThemeIndex() = default;

// A theme that is not installed is stored as an empty one, so it is not searched for again. The
// reference stays valid while further themes are added, since each Theme has its own allocation.
const IconThemeIndex::Theme& IconThemeIndex::theme(const std::string& name)
{
    if (const auto it = m_themes.find(name); it != m_themes.end())
        return *it->second;
    auto theme = std::make_unique<Theme>();
    // The first index.theme describes the theme; every base folder may hold
    // icons of it.
    Groups index;
    for (const auto& base : m_folders.themes) {
        const std::string file = base + "/" + name + "/index.theme";
        if (isRegularFile(file)) {
            index = readIndex(file);
            break;
        }
    }
    // operator[] adds an empty group when there is none, so a missing header or folder group
    // simply leads to the defaults.
    const auto& header = index["Icon Theme"];
    if (const auto it = header.find("Inherits"); it != header.end())
        theme->inherits = commaList(it->second);
    std::vector<std::string> names;
    if (const auto it = header.find("Directories"); it != header.end())
        names = commaList(it->second);
    if (names.size() > MaxThemeDirectories)
        names.resize(MaxThemeDirectories);
    for (std::size_t d = 0; d < names.size(); ++d) {
        const auto& group = index[names[d]];
        Directory directory;
        directory.size = number(group, "Size", 0);
        directory.minSize = number(group, "MinSize", directory.size);
        directory.maxSize = number(group, "MaxSize", directory.size);
        directory.threshold = number(group, "Threshold", 2);
        directory.scale = number(group, "Scale", 1);
        if (const auto type = group.find("Type"); type != group.end()) {
            if (type->second == "Fixed")
                directory.type = Directory::Type::Fixed;
            else if (type->second == "Scalable")
                directory.type = Directory::Type::Scalable;
        }
        // Added even when no base holds the folder, so that `d` stays the right index for the
        // folders after it.
        theme->directories.push_back(directory);
        for (const auto& base : m_folders.themes) {
            const std::string folder = base + "/" + name + "/" + names[d];
            DIR* dir = ::opendir(folder.c_str());
            if (!dir)
                continue;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view file = entry->d_name;
                // Splitting at the last dot keeps dots within a name: "org.foo.Bar.png" is stored
                // as "org.foo.Bar".
                const auto dot = file.rfind('.');
                if (dot == std::string_view::npos)
                    continue;
                const std::string_view extension = file.substr(dot + 1);
                if (std::find(m_extensions.begin(), m_extensions.end(), extension) ==
                    m_extensions.end())
                    continue;
                theme->files[std::string(file.substr(0, dot))].push_back(
                    {d, folder + "/" + std::string(file)});
            }
            ::closedir(dir);
        }
    }
    return *(m_themes[name] = std::move(theme));
}

std::string IconThemeIndex::find(std::string_view icon, int size, const std::string& themeName)
{
    if (icon.empty())
        return {};
    // An absolute file is taken as it is, whatever its size, and has no fallback when missing.
    if (icon.starts_with('/'))
        return isRegularFile(std::string(icon)) ? std::string(icon) : std::string();
    // Old entries name the file: "foo.png" is looked up as "foo".
    std::string name(icon);
    for (const auto& extension : m_extensions) {
        if (name.ends_with("." + extension))
            name.resize(name.size() - extension.size() - 1);
    }

    // The theme, what it inherits (breadth first), and hicolor last.
    std::vector<std::string> chain{themeName.empty() ? std::string("hicolor") : themeName};
    // If A inherits B and C, and B inherits D, the chain becomes A, B, C, D. Skipping names
    // already present also ends circles of themes that inherit each other. The loop goes by index
    // because the vector grows under it.
    for (std::size_t i = 0; i < chain.size() && chain.size() < MaxInherited; ++i) {
        for (const auto& parent : theme(chain[i]).inherits) {
            if (std::find(chain.begin(), chain.end(), parent) == chain.end())
                chain.push_back(parent);
        }
    }
    // A theme that names hicolor among its parents keeps it at that place in the chain.
    if (std::find(chain.begin(), chain.end(), "hicolor") == chain.end())
        chain.emplace_back("hicolor");

    // The first theme that has the name decides, even if a later one has a closer size; this keeps
    // icons in the chosen style.
    for (const auto& themeInChain : chain) {
        const Theme& candidates = theme(themeInChain);
        const auto it = candidates.files.find(name);
        if (it == candidates.files.end())
            continue;
        const std::string* best = nullptr;
        int bestDistance = 0;
        // For 48 pixels, a Fixed 32 at scale 1 is 16 away, while a Fixed 48 at scale 2 counts as
        // 65536 away, so the first wins. On a tie the file listed earlier stays.
        for (const auto& file : it->second) {
            const Directory& directory = candidates.directories[file.directory];
            // Icons drawn for twice the density come after every plain one.
            const int distance = directory.distance(size) + (directory.scale == 1 ? 0 : 1 << 16);
            if (!best || distance < bestDistance) {
                best = &file.path;
                bestDistance = distance;
            }
        }
        if (best)
            return *best;
    }
    // The name as given is tried first if an extension was cut off, so "foo.xpm" finds that very
    // file before any "foo.png".
    for (const auto& folder : m_folders.pixmaps) {
        if (const std::string file = folder + "/" + std::string(icon);
            icon != name && isRegularFile(file))
            return file;
        for (const auto& extension : m_extensions) {
            if (const std::string file = folder + "/" + name + "." + extension; isRegularFile(file))
                return file;
        }
    }
    return {};
}

IconImage loadIconImage(const std::string& file, int size)
{
    IconImage result;
    QFile device(QFile::decodeName(QByteArray::fromStdString(file)));
    // The file's size is checked before it is opened, so an oversized one is never read.
    if (size <= 0 || device.size() > MaxIconBytes || !device.open(QIODevice::ReadOnly))
        return result;
    QImageReader reader(&device);
    // A picture the size of a wall is no icon either.
    const QSize stated = reader.size();
    // The limit is 16777216 pixels, multiplied in 64 bits so that huge stated sides cannot
    // overflow. A format that states no size goes on to be decoded.
    if (stated.isValid() && qint64(stated.width()) * stated.height() > 4096 * 4096)
        return result;
    // Must be set before read, so that the drawing is rendered at the wanted size and not
    // resampled afterwards.
    if (reader.format() == "svg")
        reader.setScaledSize(QSize(size, size));
    QImage image = reader.read();
    if (image.isNull())
        return result;
    // Images are only ever shrunk: for 48, one of 128 x 64 becomes 48 x 24, while one of 16 x 16
    // stays as it is.
    if (image.width() > size || image.height() > size)
        image = image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // This format has one 32-bit value for each pixel, which is what lets the rows below be read
    // as QRgb.
    image = image.convertToFormat(QImage::Format_ARGB32);
    result.width = image.width();
    result.height = image.height();
    result.argb.reserve(static_cast<std::size_t>(result.width) * result.height);
    // Rows are appended from the top, so the pixel at x, y ends up at index y * width + x.
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        result.argb.insert(result.argb.end(), row, row + image.width());
    }
    return result;
}

} // namespace loftbar
