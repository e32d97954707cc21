/*
 * Builds the texts that tell a desktop of a program start: an id, the message that announces it,
 * the one that withdraws it, and the 20-byte pieces a message travels in. The id given to the
 * announcement must be given to the removal too, as it pairs them. No state is kept here, so
 * distinct ids for one process rest on the caller's sequence number.
 */
#include "core/startup_notice.h"

namespace loftbar {

namespace {

// A value in double quotes, its quotes and backslashes escaped, when it
// holds a blank or one of those.
std::string quotedValue(std::string_view value)
{
    // An empty value goes on to the quoting below and comes out as two quotes, so its key is never
    // left bare.
    if (!value.empty() && value.find_first_of(" \"\\") == std::string_view::npos)
        return std::string(value);
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

// The id's parts stay within the characters every reader splits well.
std::string idPart(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Bytes are tested, not characters: a two-byte UTF-8 letter becomes two underscores.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-';
        out += plain ? c : '_';
    }
    return out;
}

} // namespace

std::string startupId(std::string_view host, long pid, const StartupNotice& notice,
                      unsigned long sequence)
{
    std::string_view program = notice.program;
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    std::string id = "loftbar-" + std::to_string(pid) + "-" + idPart(host) + "-" + idPart(program) +
                     "-" + std::to_string(sequence);
    if (notice.time != 0)
        id += "_TIME" + std::to_string(notice.time);
    return id;
}

std::string startupNewMessage(std::string_view id, const StartupNotice& notice, int screen)
{
    std::string message = "new: ID=" + quotedValue(id) + " NAME=" + quotedValue(notice.name) +
                          " SCREEN=" + std::to_string(screen);
    std::string_view program = notice.program;
    if (const auto slash = program.rfind('/'); slash != std::string_view::npos)
        program.remove_prefix(slash + 1);
    if (!program.empty())
        message += " BIN=" + quotedValue(program);
    if (!notice.icon.empty())
        message += " ICON=" + quotedValue(notice.icon);
    if (!notice.application.empty())
        message += " APPLICATION_ID=" + quotedValue(notice.application);
    message += " DESCRIPTION=" + quotedValue("Starting " + notice.name);
    return message;
}

std::string startupRemoveMessage(std::string_view id)
{
    return "remove: ID=" + quotedValue(id);
}

std::vector<std::string> startupMessagePieces(std::string_view message)
{
    std::string bytes(message);
    bytes += '\0';
    // The outer remainder keeps a full last piece from gaining 20 more zeros. With the ending
    // zero, 19 bytes of text make 20 and one piece; 20 make 21, padded by 19 to 40, two pieces.
    bytes.append((20 - bytes.size() % 20) % 20, '\0');
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < bytes.size(); at += 20)
        pieces.push_back(bytes.substr(at, 20));
    return pieces;
}

} // namespace loftbar
