#include "core/disc_sheet.h"

#include "core/text.h"

#include <cctype>
#include <regex>

namespace loftbar {

namespace {

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string readableCdText(std::string text)
{
    if (!isValidUtf8(text))
        return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        const bool c0 = byte < 0x20 || byte == 0x7F;
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool replacement = byte == 0xEF && next == 0xBF && third == 0xBD;
        if (c0 || c1 || replacement)
            return {};
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

CdDiscText cueSheetText(const std::string& sheet)
{
    static const std::regex line(
        R"re(^\s*(TITLE|PERFORMER|TRACK)\s+(?:"([^"\r\n]*)"|(\S+))[^\r\n]*$)re",
        std::regex::icase | std::regex::multiline);
    const bool utf8 = isValidUtf8(sheet);
    CdDiscText text;
    CdText* current = &text.album;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), line);
         it != std::sregex_iterator(); ++it) {
        const std::string keyword = lower((*it)[1].str());
        if (keyword == "track") {
            text.tracks.emplace_back();
            current = &text.tracks.back();
            continue;
        }
        const std::string raw = (*it)[2].matched ? (*it)[2].str() : (*it)[3].str();
        std::string value = readableCdText(utf8 ? raw : windows1252ToUtf8(raw));
        (keyword == "title" ? current->title : current->performer) = std::move(value);
    }
    while (!text.tracks.empty() && text.tracks.back() == CdText{})
        text.tracks.pop_back();
    return text;
}

std::vector<CueFile> cueFiles(const std::string& sheet)
{
    static const std::regex fileLine(R"re(^\s*FILE\s+(?:"([^"]*)"|(\S+))\s+(\S+)\s*$)re",
                                     std::regex::icase | std::regex::multiline);
    std::vector<CueFile> files;
    for (auto it = std::sregex_iterator(sheet.begin(), sheet.end(), fileLine);
         it != std::sregex_iterator(); ++it)
        files.push_back({(*it)[1].matched ? (*it)[1].str() : (*it)[2].str(), (*it)[3].str()});
    return files;
}

std::string tocWithFileNames(const std::string& toc,
                             const std::function<std::string(const std::string&)>& resolve)
{
    static const std::regex fileName(R"re(\b(FILE|AUDIOFILE|DATAFILE)(\s+)"([^"]*)")re");
    std::string rewritten;
    auto last = toc.cbegin();
    for (auto it = std::sregex_iterator(toc.begin(), toc.end(), fileName);
         it != std::sregex_iterator(); ++it) {
        rewritten.append(last, (*it)[0].first);
        rewritten += (*it)[1].str() + (*it)[2].str() + '"' + resolve((*it)[3].str()) + '"';
        last = (*it)[0].second;
    }
    rewritten.append(last, toc.cend());
    return rewritten;
}

bool tocSwapsBytes(const std::string& toc)
{
    static const std::regex swap(R"re(\bSWAP\b)re");
    return std::regex_search(toc, swap);
}

} // namespace loftbar
