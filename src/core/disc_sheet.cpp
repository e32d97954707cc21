/*
 * Reads two kinds of disc sheet, cue sheets line by line and TOC files token by token, and writes
 * reduced copies of both for libcdio. The cue functions share forEachLine and cueWords, the TOC
 * functions tocTokens, so the reader and the rewriter of a format split its text alike.
 * readCueSheet and readTocSheet stop at the first fault and put it in `error`, which a caller has
 * to look at before using the tracks. Titles and performers pass through readableCdText, which
 * gives an empty string for text unfit to show.
 */
#include "core/disc_sheet.h"

#include "core/text.h"

#include <cctype>

namespace loftbar {

namespace {

// The cast matters: std::toupper is undefined for a negative value other than EOF, which a byte
// above 0x7F is where char is signed.
std::string upper(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Line ends are not among these: forEachLine has cut them off already, and tocTokens tests for
// them itself.
bool blank(char c)
{
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

// Calls `each` with every line, without its line end (LF, CRLF or CR).
template <typename Each> void forEachLine(std::string_view text, Each each)
{
    std::size_t at = 0;
    // Empty lines are counted too, so the number in a message is the line's place in the text.
    int number = 1;
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        each(text.substr(at, end - at), number++);
        // Steps over the LF of a CRLF, which would otherwise count as an empty line of its own and
        // put later line numbers out.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n')
            ++end;
        at = end + 1;
    }
}

// A cue line's words: blanks separate, double quotes group (and go).
std::vector<std::string> cueWords(std::string_view line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        if (i >= line.size())
            break;
        std::size_t end = i;
        // A quote groups only at the start of a word; further in, it is an ordinary character. The
        // closing one ends the word even with no blank after it, and an unclosed one takes the
        // rest of the line.
        if (line[i] == '"') {
            end = line.find('"', i + 1);
            if (end == std::string_view::npos)
                end = line.size();
            words.emplace_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        while (end < line.size() && !blank(line[end]))
            ++end;
        words.emplace_back(line.substr(i, end - i));
        i = end;
    }
    return words;
}

std::string_view withoutByteOrderMark(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    return text;
}

std::string latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    // A Latin-1 byte's value is its code point, so no table is needed: 0xE9 becomes U+00E9, two
    // bytes in UTF-8.
    for (const char c : bytes)
        appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string fault(int line, const std::string& what)
{
    return "line " + std::to_string(line) + ": " + what;
}

// Goes from the end only: a track without text between others keeps its empty entry, since a track
// is found by its position in the list.
void dropSilentTracks(CdDiscText& text)
{
    while (!text.tracks.empty() && text.tracks.back() == CdText{})
        text.tracks.pop_back();
}

} // namespace

// Text with something unreadable in it is refused whole, not cleaned up. The UTF-8 check has to
// come first, as the byte tests below rely on 0xC2 and 0xEF starting a character.
std::string readableCdText(std::string text)
{
    if (!isValidUtf8(text))
        return {};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        const bool c0 = byte < 0x20 || byte == 0x7F;
        // The controls U+0080 to U+009F, which UTF-8 writes as C2 80 to C2 9F. The next test is
        // for U+FFFD, EF BF BD, the mark left by an earlier failed decoding.
        const bool c1 = byte == 0xC2 && next >= 0x80 && next <= 0x9F;
        const bool replacement = byte == 0xEF && next == 0xBF && third == 0xBD;
        if (c0 || c1 || replacement)
            return {};
    }
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    // Trimming spaces is enough, because a tab or line end has already made the text fail.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::optional<CdFrame> sheetTime(std::string_view text)
{
    long parts[3] = {0, 0, 0};
    int part = 0;
    std::size_t digits = 0;
    for (const char c : text) {
        if (c == ':') {
            // Refuses an empty part, as in "1::2", and a fourth part before anything could be
            // written past the end of `parts`.
            if (digits == 0 || ++part > 2)
                return std::nullopt;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 6) {
            parts[part] = parts[part] * 10 + (c - '0');
            ++digits;
        } else {
            return std::nullopt;
        }
    }
    if (part != 2 || digits == 0 || parts[1] > 59 || parts[2] > 74)
        return std::nullopt;
    // 75 frames to the second: "02:03:10" is (2 * 60 + 3) * 75 + 10 = 9235.
    return static_cast<CdFrame>((parts[0] * 60 + parts[1]) * 75 + parts[2]);
}

CueSheet readCueSheet(std::string_view text)
{
    text = withoutByteOrderMark(text);
    // Decided once for the whole sheet, so that its titles are all read in the same encoding, even
    // one whose bytes alone would pass as the other.
    const bool utf8 = isValidUtf8(text);
    const auto decoded = [utf8](const std::string& raw) {
        return readableCdText(utf8 ? raw : windows1252ToUtf8(raw));
    };
    CueSheet sheet;
    const auto failed = [&sheet](int line, const std::string& what) {
        if (sheet.error.empty())
            sheet.error = fault(line, what);
    };
    forEachLine(text, [&](std::string_view line, int number) {
        // forEachLine cannot be stopped midway, so the lines after a fault are passed over here.
        if (!sheet.error.empty())
            return;
        const std::vector<std::string> words = cueWords(line);
        if (words.empty())
            return;
        const std::string keyword = upper(words[0]);
        // Fetched anew for each line, because adding a track can move the others in memory.
        CueTrack* track = sheet.tracks.empty() ? nullptr : &sheet.tracks.back();
        if (keyword == "FILE") {
            if (words.size() < 3)
                return failed(number, "FILE without a name and a type");
            sheet.files.push_back({words[1], upper(words.back())});
        } else if (keyword == "TRACK") {
            if (sheet.files.empty())
                return failed(number, "TRACK before any FILE");
            // At most two characters, digits alone, so the std::stoi below can neither throw nor
            // overflow.
            if (words.size() < 3 || words[1].size() > 2 || words[1].empty() ||
                words[1].find_first_not_of("0123456789") != std::string::npos)
                return failed(number, "TRACK without a number and a mode");
            CueTrack added;
            added.number = std::stoi(words[1]);
            added.mode = upper(words[2]);
            added.file = sheet.files.size() - 1;
            // Numbers may skip, as a disc's may start past 1; never go back.
            if (added.number < 1 || (track && added.number <= track->number))
                return failed(number, "TRACK " + words[1] + " out of order");
            sheet.tracks.push_back(std::move(added));
        } else if (keyword == "INDEX") {
            if (!track)
                return failed(number, "INDEX before any TRACK");
            const std::optional<CdFrame> at =
                words.size() == 3 ? sheetTime(words[2]) : std::nullopt;
            if (!at)
                return failed(number, "INDEX without a time MM:SS:FF");
            // A track's INDEX lines are in its file: a later FILE line before
            // INDEX 01 moves the track there.
            if (words[1] == "00" || words[1] == "0") {
                track->index0 = *at;
                track->index0File = sheet.files.size() - 1;
            } else if (words[1] == "01" || words[1] == "1") {
                track->file = sheet.files.size() - 1;
                track->index1 = *at;
            }
        } else if (keyword == "PREGAP") {
            const std::optional<CdFrame> length =
                words.size() == 2 ? sheetTime(words[1]) : std::nullopt;
            if (!track || !length)
                return failed(number, "PREGAP without a track or a time");
            track->pregap = *length;
        } else if (keyword == "FLAGS") {
            if (!track)
                return failed(number, "FLAGS before any TRACK");
            for (std::size_t i = 1; i < words.size(); ++i)
                track->preEmphasis = track->preEmphasis || upper(words[i]) == "PRE";
        } else if (keyword == "TITLE" || keyword == "PERFORMER") {
            // Lines before the first TRACK are about the album, later ones about the latest track.
            // A keyword with no text after it empties the field.
            CdText& into = track ? track->text : sheet.album;
            (keyword == "TITLE" ? into.title : into.performer) =
                words.size() > 1 ? decoded(words[1]) : std::string();
        }
    });
    if (!sheet.error.empty())
        return sheet;
    if (sheet.tracks.empty()) {
        sheet.error = "no TRACK";
        return sheet;
    }
    for (std::size_t i = 0; i < sheet.tracks.size(); ++i) {
        const CueTrack& t = sheet.tracks[i];
        const std::string name = "track " + std::to_string(t.number);
        if (!t.index1) {
            sheet.error = name + ": no INDEX 01";
            return sheet;
        }
        // Times count from the start of their own file, so they are compared only between tracks
        // of the same one. Equal times are refused too. The earlier track's INDEX 01 can be read
        // here because the previous round has checked that it is there.
        if (i > 0 && sheet.tracks[i - 1].file == t.file &&
            *sheet.tracks[i - 1].index1 >= *t.index1) {
            sheet.error = name + ": INDEX before the track before it";
            return sheet;
        }
        // INDEX 00 may stand at the end of one file and INDEX 01 at the start of the next; its
        // larger time is then no fault.
        if (t.index0 && t.index0File == t.file && *t.index0 > *t.index1) {
            sheet.error = name + ": INDEX 00 after INDEX 01";
            return sheet;
        }
    }
    return sheet;
}

std::string normalisedCueSheet(std::string_view text)
{
    // Built from the words, so that no line libcdio reads is long: the
    // titles and remarks it is never asked for are left out.
    std::string out;
    forEachLine(withoutByteOrderMark(text), [&out](std::string_view line, int) {
        const std::vector<std::string> words = cueWords(line);
        if (words.empty())
            return;
        const std::string keyword = upper(words[0]);
        if (keyword == "FILE" && words.size() >= 3) {
            // libcdio reads the data from the copy's own name, never this one.
            out += "FILE \"disc.bin\" " + upper(words.back()).substr(0, 16) + "\n";
            return;
        }
        // Also drops a FILE line with too few words, which the branch above let through.
        if (keyword != "TRACK" && keyword != "INDEX" && keyword != "PREGAP" &&
            keyword != "POSTGAP" && keyword != "FLAGS")
            return;
        std::string kept = keyword;
        for (std::size_t i = 1; i < words.size(); ++i)
            kept += ' ' + upper(words[i]);
        // No word of these lines is long: a line that is would only be cut
        // by libcdio's reader and read as another; it fails here instead.
        out += kept.size() <= 64 ? kept : std::string("INVALID");
        out += '\n';
    });
    return out;
}

CdDiscText cueSheetText(std::string_view sheet)
{
    // Read line by line as the sheet itself is, so that text survives a
    // fault later in the sheet.
    sheet = withoutByteOrderMark(sheet);
    const bool utf8 = isValidUtf8(sheet);
    CdDiscText text;
    CdText* current = &text.album;
    forEachLine(sheet, [&](std::string_view line, int) {
        const std::vector<std::string> words = cueWords(line);
        if (words.empty())
            return;
        const std::string keyword = upper(words[0]);
        if (keyword == "TRACK") {
            text.tracks.emplace_back();
            // Set again straight after the list has grown, as growing may have moved the entry it
            // pointed to.
            current = &text.tracks.back();
        } else if ((keyword == "TITLE" || keyword == "PERFORMER") && words.size() > 1) {
            std::string value = readableCdText(utf8 ? words[1] : windows1252ToUtf8(words[1]));
            (keyword == "TITLE" ? current->title : current->performer) = std::move(value);
        }
    });
    dropSilentTracks(text);
    return text;
}

namespace {

// A TOC's tokens: words, strings (escapes decoded) and braces; comments
// (// to the line's end) are left out. `begin` and `end` are where each
// stands in the text.
struct TocToken
{
    enum Kind
    {
        Word,
        String,
        Open,
        Close
    };
    Kind kind;
    std::string text;
    // For a string the span takes in its quotes, while `text` is what stands between them with
    // escapes decoded. tocWithFileNames relies on this to replace a name together with its quotes.
    std::size_t begin;
    std::size_t end;
};

std::vector<TocToken> tocTokens(std::string_view text)
{
    std::vector<TocToken> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (blank(c) || c == '\n' || c == '\r') {
            ++i;
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            // A comment starts only where a token could: the slashes in a word such as a//b stay
            // part of it.
            while (i < text.size() && text[i] != '\n' && text[i] != '\r')
                ++i;
        } else if (c == '{' || c == '}') {
            tokens.push_back({c == '{' ? TocToken::Open : TocToken::Close, {}, i, i + 1});
            ++i;
        } else if (c == '"') {
            std::string value;
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '"' && text[j] != '\n') {
                if (text[j] == '\\' && j + 1 < text.size()) {
                    int digits = 0;
                    int code = 0;
                    // One to three octal digits make one byte: \351 is 3 * 64 + 5 * 8 + 1 = 233,
                    // or 0xE9. After any other character the backslash just goes, so an escaped
                    // quote does not end the string.
                    while (digits < 3 && j + 1 + digits < text.size() &&
                           text[j + 1 + digits] >= '0' && text[j + 1 + digits] <= '7') {
                        code = code * 8 + (text[j + 1 + digits] - '0');
                        ++digits;
                    }
                    if (digits > 0) {
                        value += static_cast<char>(code & 0xFF);
                        j += 1 + digits;
                    } else {
                        value += text[j + 1];
                        j += 2;
                    }
                    continue;
                }
                value += text[j++];
            }
            // Where the text ends before the closing quote, j + 1 would lie past it; the limit
            // keeps the span usable with substr.
            tokens.push_back({TocToken::String, std::move(value), i, std::min(j + 1, text.size())});
            i = j + 1;
        } else {
            std::size_t j = i;
            // The first character is none of these, or a branch above would have taken it, so `j`
            // moves on by at least one and the outer loop cannot stall.
            while (j < text.size() && !blank(text[j]) && text[j] != '\n' && text[j] != '\r' &&
                   text[j] != '"' && text[j] != '{' && text[j] != '}')
                ++j;
            tokens.push_back({TocToken::Word, std::string(text.substr(i, j - i)), i, j});
            i = j;
        }
    }
    return tokens;
}

// A TOC position: MM:SS:FF or a count of samples.
std::optional<std::int64_t> tocSamples(const std::string& word)
{
    // The colon decides: "00:02:00" is 150 frames' worth of samples, "88200" is that many samples.
    if (word.find(':') != std::string::npos) {
        const std::optional<CdFrame> frames = sheetTime(word);
        if (!frames)
            return std::nullopt;
        return *frames * SamplesPerSector;
    }
    // The limit of 12 digits keeps std::stoll from throwing. An empty word, which readTocSheet
    // passes when no word follows, gives nothing as well.
    if (word.empty() || word.size() > 12 ||
        word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(word);
}

bool isFileKeyword(const std::string& word)
{
    return word == "FILE" || word == "AUDIOFILE" || word == "DATAFILE";
}

} // namespace

TocSheet readTocSheet(std::string_view text)
{
    const std::vector<TocToken> tokens = tocTokens(text);
    TocSheet toc;
    // Empty past the last token and for a string or brace, so the look-ahead below needs no bounds
    // checks.
    const auto word = [&tokens](std::size_t i) {
        return i < tokens.size() && tokens[i].kind == TocToken::Word ? tokens[i].text
                                                                     : std::string();
    };
    // Decided string by string, unlike in a cue sheet, since octal escapes can put Latin-1 bytes
    // into a single string.
    const auto decoded = [](const std::string& raw) {
        return readableCdText(isValidUtf8(raw) ? raw : latin1ToUtf8(raw));
    };
    // The depth inside the CD_TEXT block being read, 0 outside one. For a block at the top it is
    // 1: a nested language block goes to 2 and back without ending it, and the brace that closes
    // depth 1 does.
    int cdTextDepth = 0;
    int depth = 0;
    for (std::size_t i = 0; i < tokens.size() && toc.error.empty(); ++i) {
        const TocToken& t = tokens[i];
        TocTrack* track = toc.tracks.empty() ? nullptr : &toc.tracks.back();
        if (t.kind == TocToken::Open) {
            ++depth;
            continue;
        }
        if (t.kind == TocToken::Close) {
            // Compares the depth before lowering it. A closing brace with no opening one is
            // ignored and cannot take the depth below 0.
            if (depth > 0 && depth-- == cdTextDepth)
                cdTextDepth = 0;
            continue;
        }
        if (t.kind != TocToken::Word)
            continue;
        // Within the block just titles and performers are taken; other words there must not reach
        // the branches below, which would read them as track statements.
        if (cdTextDepth > 0) {
            if ((t.text == "TITLE" || t.text == "PERFORMER") && i + 1 < tokens.size() &&
                tokens[i + 1].kind == TocToken::String) {
                CdText& into = track ? track->text : toc.album;
                (t.text == "TITLE" ? into.title : into.performer) = decoded(tokens[++i].text);
            }
            continue;
        }
        if (t.text == "CD_TEXT") {
            cdTextDepth = depth + 1;
        } else if (t.text == "TRACK") {
            TocTrack added;
            added.audio = word(i + 1) == "AUDIO";
            toc.tracks.push_back(std::move(added));
        } else if (t.text == "SWAP") {
            toc.swap = true;
        } else if (t.text == "NO" && (word(i + 1) == "PRE_EMPHASIS" || word(i + 1) == "COPY")) {
            // Steps over the word after NO, or the next round would take PRE_EMPHASIS as switching
            // it on.
            ++i;
        } else if (t.text == "PRE_EMPHASIS" && track) {
            track->preEmphasis = true;
        } else if (t.text == "START" && track) {
            // START without a time means the point reached so far: after SILENCE 00:02:00 the
            // track starts 150 frames in. A word that is no time is left for the next round.
            std::int64_t before = 0;
            for (const TocPiece& piece : track->pieces)
                before += piece.samples.value_or(0);
            const std::optional<std::int64_t> at = tocSamples(word(i + 1));
            track->start = at ? *at : before;
            if (at)
                ++i;
        } else if ((t.text == "SILENCE" || t.text == "ZERO" || t.text == "PREGAP") && track) {
            const std::optional<std::int64_t> length = tocSamples(word(i + 1));
            if (!length) {
                toc.error = t.text + " without a length";
                break;
            }
            ++i;
            track->pieces.push_back({std::nullopt, 0, *length});
            // The silence is a piece of the track and also moves its start, so PREGAP does the
            // work of SILENCE followed by START.
            if (t.text == "PREGAP")
                track->start += *length;
        } else if (isFileKeyword(t.text)) {
            if (!track || i + 1 >= tokens.size() || tokens[i + 1].kind != TocToken::String) {
                toc.error = t.text + " without a track or a name";
                break;
            }
            toc.files.push_back(tokens[++i].text);
            // Without a length the piece runs to the end of its file, which tocLayout works out
            // once the file lengths are known. A name used twice gets two entries in `files`, so
            // lengths are needed per FILE statement, not per name.
            TocPiece piece{toc.files.size() - 1, 0, std::nullopt};
            if (word(i + 1) == "SWAP") {
                toc.swap = true;
                ++i;
            }
            if (!word(i + 1).empty() && word(i + 1)[0] == '#')
                ++i; // a byte offset: raw data only
            // The first number is where the piece begins, the second its length; a lone 0
            // therefore means the whole file.
            if (const std::optional<std::int64_t> from = tocSamples(word(i + 1))) {
                piece.from = *from;
                ++i;
                if (const std::optional<std::int64_t> length = tocSamples(word(i + 1))) {
                    piece.samples = *length;
                    ++i;
                }
            }
            track->pieces.push_back(piece);
        }
    }
    if (toc.error.empty() && toc.tracks.empty())
        toc.error = "no TRACK";
    return toc;
}

CdDiscText tocSheetText(const TocSheet& toc)
{
    CdDiscText text;
    text.album = toc.album;
    for (const TocTrack& track : toc.tracks)
        text.tracks.push_back(track.text);
    dropSilentTracks(text);
    return text;
}

std::string tocWithFileNames(std::string_view toc,
                             const std::function<std::string(const std::string&)>& resolve)
{
    // CD-Text is read by us: libcdio is given none of it, so that none of
    // its lines can be long.
    const std::vector<TocToken> tokens = tocTokens(toc);
    std::string out;
    // How far the input has been dealt with. Text between there and the next replacement is copied
    // unchanged, layout and comments included.
    std::size_t copied = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TocToken& t = tokens[i];
        if (t.kind == TocToken::Word && t.text == "CD_TEXT" && i + 1 < tokens.size() &&
            tokens[i + 1].kind == TocToken::Open) {
            out.append(toc.substr(copied, t.begin - copied));
            int depth = 0;
            // Begins at the opening brace, so the depth is 1 before it is first tested and comes
            // back to 0 at the matching brace. With no such brace the rest of the text is dropped.
            std::size_t j = i + 1;
            for (; j < tokens.size(); ++j) {
                depth += tokens[j].kind == TocToken::Open ? 1 : 0;
                depth -= tokens[j].kind == TocToken::Close ? 1 : 0;
                if (depth == 0)
                    break;
            }
            copied = j < tokens.size() ? tokens[j].end : toc.size();
            i = j;
        } else if (t.kind == TocToken::Word && isFileKeyword(t.text) && i + 1 < tokens.size() &&
                   tokens[i + 1].kind == TocToken::String) {
            const TocToken& name = tokens[i + 1];
            out.append(toc.substr(copied, name.begin - copied));
            // `resolve` gets the name with its escapes decoded; its answer is put between the
            // quotes as it is.
            out += '"' + resolve(name.text) + '"';
            copied = name.end;
            ++i;
        }
    }
    // The text after the last replacement, or the whole input if there was none.
    out.append(toc.substr(std::min(copied, toc.size())));
    return out;
}

} // namespace loftbar
