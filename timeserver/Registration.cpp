/*
 * Records or withdraws a program path in an INI settings file, as a command-line switch asks.
 * RunRegistration picks the system or the user's file, and RegisterServerIn or UnregisterServerIn
 * then reads it into a vector of lines, turns two keys into a RegistrationHistory, has that
 * changed, writes the keys back into the lines and replaces the file as a whole. Everything works
 * on those lines, so groups and comments that are not touched go back as they were read. Nothing
 * is kept between calls: each edit starts from a fresh read.
 */
#include "timeserver/Registration.h"

#include "model/core/AtomicFile.h"
#include "model/core/TextEncoding.h"
#include "platform/com/Guid.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char kSettingsFolder[] = "Corvane Technology Limited";
constexpr char kSettingsFileName[] = "Skyvane.conf";

// Takes 0 as well, so that the result of ReplaceFile can be passed straight through. A read-only
// file system counts as denied access; the EIO that ReadLines gives for a broken read ends up as
// E_FAIL.
HRESULT HresultFromErrno(int errnoValue)
{
    switch (errnoValue) {
    case 0:
        return S_OK;
    case EACCES:
    case EPERM:
    case EROFS:
        return E_ACCESSDENIED;
    case ENOMEM:
        return E_OUTOFMEMORY;
    default:
        return E_FAIL;
    }
}

// Folds A to Z by arithmetic, so the result does not depend on the C locale as tolower's would.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The word at the start of `text` (up to a blank, a tab or the end) equals
// `word` without regard to case.
bool WordEquals(std::string_view text, std::string_view word)
{
    std::size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t')
        ++end;
    // Comparing lengths first keeps word[i] in range below and stops a prefix from matching:
    // "RegServerPerUser" has 16 characters and is not taken for the 9 of "RegServer".
    if (end != word.size())
        return false;
    for (std::size_t i = 0; i < end; ++i)
        if (LowerAscii(text[i]) != LowerAscii(word[i]))
            return false;
    return true;
}

// A carriage return counts as a blank, so lines of a file with CRLF endings match like any others.
// The result is a view into the caller's text and lives no longer than that text.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// The opening bracket alone decides, so a line such as "[Other" without its closing bracket still
// ends the section before it.
bool IsSectionHeader(std::string_view line)
{
    line = Trim(line);
    return !line.empty() && line.front() == '[';
}

// The key is compared with regard to case, and the next character after blanks must be '='. For
// the key "LocalServer", "LocalServer = /a" matches and "LocalServer2=/a" does not. The second
// substr cannot throw, because the first comparison proves that the line is at least as long as
// the key.
bool IsKeyLine(std::string_view line, std::string_view key)
{
    line = Trim(line);
    if (line.substr(0, key.size()) != key)
        return false;
    return Trim(line.substr(key.size())).substr(0, 1) == "=";
}

// A relative path is treated like an unset variable, as the XDG base directory rules ask; null
// gives the empty string too.
std::string AbsoluteOrEmpty(const char* path)
{
    if (path && path[0] == '/')
        return path;
    return {};
}

// $HOME wins over the password database, and "/" is the last resort, so callers can append to the
// result without testing it for empty.
std::string HomeFolder()
{
    if (std::string home = AbsoluteOrEmpty(std::getenv("HOME")); !home.empty())
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

// mkdir -p of the folder that holds `file`.
int MakeParentFolders(const std::string& file)
{
    // The search starts at 1 to skip the root's slash. For "/etc/xdg/A/B.conf" it makes "/etc",
    // "/etc/xdg" and "/etc/xdg/A"; "B.conf" has no slash after it and so is never made a folder.
    for (std::size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string folder = file.substr(0, slash);
        // EEXIST is the normal answer for the folders that are already there, so only other errors
        // stop the walk.
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// 0, ENOENT for a missing file, or another errno value.
int ReadLines(const std::string& file, std::vector<std::string>& lines)
{
    // Cleared before the open, so a missing file leaves an empty list, which the writing callers
    // go on to use as an empty file.
    lines.clear();
    std::FILE* in = std::fopen(file.c_str(), "rbe");
    if (!in)
        return errno;
    std::string content;
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
        content.append(buffer, got);
    // The error flag has to be read before fclose ends the stream. A broken read must not pass as
    // a short file, because callers write the lines back over the original and would lose the
    // rest.
    const bool failed = std::ferror(in) != 0;
    std::fclose(in);
    if (failed)
        return EIO;
    std::size_t start = 0;
    // Text after the last newline counts as a line, but a final newline adds no empty one:
    // "a\nb\n" gives "a" and "b". ReplaceFile ends each line with a newline, so such a file comes
    // back byte for byte, and one without a final newline gains it.
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos)
            end = content.size();
        lines.push_back(content.substr(start, end - start));
        start = end + 1;
    }
    return 0;
}

// Writes the lines to a new file beside `file` and renames it over `file`,
// keeping the old file's permissions (0644 for a new one). The user's file
// also holds the application's stored password and its key phrase, so it is
// kept for its owner alone, as the application keeps it.
int ReplaceFile(const std::string& file, const std::vector<std::string>& lines)
{
    if (const int error = MakeParentFolders(file); error != 0)
        return error;
    // The match is by text: the owner-only modes apply to the path exactly as UserSettingsFile
    // returns it under the current environment.
    const bool ownerOnly = file == UserSettingsFile();
    AtomicWriteOptions options;
    // The system's file is read by every user, whatever the installer's mask.
    options.newMode = ownerOnly ? 0600 : 0644;
    options.honourMask = false;
    options.keepMode = true;
    // 07700 holds no permission bits for group and others, 07777 holds them all.
    options.limit = ownerOnly ? 07700 : 07777;
    std::string content;
    for (const std::string& line : lines)
        content += line + "\n";
    return WriteFileAtomically(file, content, options);
}

// A half-open range of line indexes: the entries run from header + 1 up to, but not including,
// end. Both indexes mean something only when found is true, and whoever erases a line inside the
// range has to lower end with it.
struct Section {
    std::size_t header = 0;  // index of the "[group]" line
    std::size_t end = 0;     // index after its last line
    bool found = false;
};

// Stops at the first group of that name, compared with regard to case. The section reaches to the
// next header or the end of the file, so blank lines before the next group belong to it: in "[A]",
// "x=1", "", "[B]" the group A has header 0 and end 3.
Section FindSection(const std::vector<std::string>& lines, std::string_view group)
{
    Section section;
    const std::string header = '[' + std::string(group) + ']';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (Trim(lines[i]) == header) {
            section.header = i;
            section.found = true;
            section.end = i + 1;
            while (section.end < lines.size() && !IsSectionHeader(lines[section.end]))
                ++section.end;
            break;
        }
    }
    return section;
}

// Sets key=text (already escaped) in the group, made when missing.
void SetLineValue(std::vector<std::string>& lines, std::string_view group, std::string_view key,
                  const std::string& text)
{
    const std::string entry = std::string(key) + "=" + text;
    Section section = FindSection(lines, group);
    if (!section.found) {
        // A blank line sets the new group off from the one before, unless the file is empty or
        // already ends in a blank line.
        if (!lines.empty() && !Trim(lines.back()).empty())
            lines.emplace_back();
        lines.push_back('[' + std::string(group) + ']');
        lines.push_back(entry);
        return;
    }
    bool replaced = false;
    // The first line with the key is rewritten where it stands and later duplicates are erased,
    // which leaves one entry. After an erase the next line has moved to index i, so i must not
    // advance then.
    for (std::size_t i = section.header + 1; i < section.end;) {
        if (IsKeyLine(lines[i], key)) {
            if (replaced) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                --section.end;
                continue;
            }
            lines[i] = entry;
            replaced = true;
        }
        ++i;
    }
    if (!replaced) {
        std::size_t at = section.end;
        // Steps back over trailing blank lines so that the entry lands under the last one of its
        // group, not below the gap. In "[A]", "x=1", "", "[B]" the position goes from 3 to 2. It
        // never passes the header.
        while (at > section.header + 1 && Trim(lines[at - 1]).empty())
            --at;
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), entry);
    }
}

// Removes the key from the group, and the group with its last key; false
// when it was not there.
bool RemoveLineValue(std::vector<std::string>& lines, std::string_view group, std::string_view key)
{
    Section section = FindSection(lines, group);
    if (!section.found)
        return false;
    bool removed = false;
    // Duplicates go too; if one stayed, FindLineValue would find it and the value would seem to
    // come back.
    for (std::size_t i = section.header + 1; i < section.end;) {
        if (IsKeyLine(lines[i], key)) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            --section.end;
            removed = true;
            continue;
        }
        ++i;
    }
    if (!removed)
        return false;
    // Only blank lines count as empty: a comment left in the group keeps the group in the file.
    bool empty = true;
    for (std::size_t i = section.header + 1; i < section.end; ++i)
        if (!Trim(lines[i]).empty())
            empty = false;
    if (empty) {
        // The group goes with its last key, and the blank line before it.
        std::size_t first = section.header;
        // The blank line before the header is dropped only when the group is the last in the file.
        // Further up, the group's own trailing blanks are inside the erased range, and the one
        // before it still separates the neighbours. With "[A]", "x=1", "", "[B]", "k=1", removing
        // k from B gives first = 2 and end = 5, which leaves "[A]" and "x=1".
        if (first > 0 && Trim(lines[first - 1]).empty() && section.end == lines.size())
            --first;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first),
                    lines.begin() + static_cast<std::ptrdiff_t>(section.end));
    }
    return true;
}

// The text after "key=" in the group, as it stands in the file.
bool FindLineValue(const std::vector<std::string>& lines, std::string_view group, std::string_view key,
                   std::string_view& raw)
{
    const Section section = FindSection(lines, group);
    if (!section.found)
        return false;
    for (std::size_t i = section.header + 1; i < section.end; ++i)
        if (IsKeyLine(lines[i], key)) {
            const std::string_view line = lines[i];
            // The view points into `lines` and is lost when that line changes, so the value must
            // be copied before any edit. IsKeyLine has made sure that the first '=' is the one
            // after the key, not one inside the value.
            raw = Trim(line.substr(line.find('=') + 1));
            return true;
        }
    return false;
}

// A value as QSettings writes it in an INI file: texts separated by commas
// outside quotes, blanks around them dropped, backslash escapes read.
std::vector<std::string> ParseSettingsList(std::string_view raw)
{
    std::vector<std::string> parts;
    std::string part;
    bool quoted = false;
    // Tells an empty text from no text: a quoted empty string gives one empty part, while a blank
    // value gives none. It also drops blanks before a part's first character.
    bool any = false;
    std::size_t kept = 0; // the part's length up to its last character not a trailing blank
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            any = true;
            kept = part.size();
        } else if (c == ',' && !quoted) {
            // Cuts the blanks that were added in the hope of more text: "a , b" holds "a " here
            // and is cut to "a".
            part.resize(kept);
            parts.push_back(std::move(part));
            part.clear();
            any = false;
            kept = 0;
        } else if (c == '\\' && i + 1 < raw.size()) {
            const char e = raw[++i];
            switch (e) {
            case 'a': part += '\a'; break;
            case 'b': part += '\b'; break;
            case 'f': part += '\f'; break;
            case 'n': part += '\n'; break;
            case 'r': part += '\r'; break;
            case 't': part += '\t'; break;
            case 'v': part += '\v'; break;
            case '0': part += '\0'; break;
            case 'x': {
                char32_t code = 0;
                // Takes as many hex digits as follow, so \x41 is "A". The cap keeps a long run
                // from overflowing: once past the last code point, the value stays too large and
                // becomes U+FFFD below.
                while (i + 1 < raw.size() && HexDigitValue(raw[i + 1]) >= 0)
                    code = std::min<char32_t>(code * 16 + static_cast<char32_t>(HexDigitValue(raw[++i])), 0x110000);
                AppendUtf8(part, code > 0x10FFFF ? char32_t{0xFFFD} : code);
                break;
            }
            // Any other escaped character stands for itself, which covers the quote and the
            // backslash. A single backslash at the very end of the value does not get here and is
            // kept as text.
            default: part += e; break;
            }
            // An escaped character is content even when it is a blank, so a trailing \t is not
            // trimmed.
            any = true;
            kept = part.size();
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any)
                part += c;
        } else {
            part += c;
            any = true;
            kept = part.size();
        }
    }
    part.resize(kept);
    // After a comma the last part counts even when it is empty: "a," gives "a" and "".
    if (any || !parts.empty())
        parts.push_back(std::move(part));
    return parts;
}

constexpr char kEarlierServersKey[] = "EarlierServers";

// A missing key leaves its field empty. LocalServer is a single path, so when an unquoted comma
// has split it the parts are joined again: /opt/a, b/x is read as "/opt/a" and "b/x" and becomes
// "/opt/a, b/x". The next write puts it in quotes.
RegistrationHistory ReadServerHistory(const std::vector<std::string>& lines)
{
    RegistrationHistory history;
    std::string_view raw;
    if (FindLineValue(lines, kChronolinkSettingsGroup, kLocalServerKey, raw))
        for (const std::string& part : ParseSettingsList(raw))
            history.current += (history.current.empty() ? "" : ", ") + part;
    if (FindLineValue(lines, kChronolinkSettingsGroup, kEarlierServersKey, raw))
        history.earlier = ParseSettingsList(raw);
    return history;
}

// An empty field removes its key instead of writing an empty value, so when both are empty and
// nothing else is in the group, the group goes as well.
void WriteServerHistory(std::vector<std::string>& lines, const RegistrationHistory& history)
{
    if (history.current.empty())
        RemoveLineValue(lines, kChronolinkSettingsGroup, kLocalServerKey);
    else
        SetLineValue(lines, kChronolinkSettingsGroup, kLocalServerKey, EscapeSettingsText(history.current));
    if (history.earlier.empty()) {
        RemoveLineValue(lines, kChronolinkSettingsGroup, kEarlierServersKey);
        return;
    }
    // Each path is escaped by itself and the separators stay outside the quotes, so that
    // ParseSettingsList splits the list in the same places. "/a" and "/b,c" become /a, "/b,c".
    std::string list;
    for (const std::string& path : history.earlier)
        list += (list.empty() ? "" : ", ") + EscapeSettingsText(path);
    SetLineValue(lines, kChronolinkSettingsGroup, kEarlierServersKey, list);
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv)
{
    std::string line;
    // Starts at 1 to leave out the program name; with no arguments the result is empty. Word
    // boundaries are lost in the join, so FindRegistrationSwitch cannot tell a blank inside an
    // argument from one between two.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

RegistrationSwitch FindRegistrationSwitch(std::string_view commandLine)
{
    struct Word {
        std::string_view text;
        RegistrationSwitch which;
    };
    static constexpr Word kWords[] = {
        {"UnregServer", RegistrationSwitch::UnregServer},
        {"RegServer", RegistrationSwitch::RegServer},
        {"UnregServerPerUser", RegistrationSwitch::UnregServerPerUser},
        {"RegServerPerUser", RegistrationSwitch::RegServerPerUser},
    };
    // Each '-' or '/' is tried in turn, so "--RegServer" matches at its second dash. The leftmost
    // match in the text wins; the order of the table has no effect, since WordEquals compares
    // whole words.
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        if (commandLine[i] != '-' && commandLine[i] != '/')
            continue;
        const std::string_view rest = commandLine.substr(i + 1);
        for (const Word& word : kWords)
            if (WordEquals(rest, word.text))
                return word.which;
    }
    return RegistrationSwitch::None;
}

std::string SystemSettingsFile()
{
    std::string folder = "/etc/xdg";
    if (const char* dirs = std::getenv("XDG_CONFIG_DIRS"); dirs && *dirs) {
        // Only the first entry is looked at: "/a:/b" gives /a, while "a:/b" falls back to /etc/xdg
        // because its first entry is relative. Without a colon, find returns npos and substr takes
        // the whole text.
        const std::string_view list(dirs);
        const std::string first(list.substr(0, list.find(':')));
        if (!first.empty() && first[0] == '/')
            folder = first;
    }
    return folder + "/" + kSettingsFolder + "/" + kSettingsFileName;
}

std::string UserSettingsFile()
{
    std::string folder = AbsoluteOrEmpty(std::getenv("XDG_CONFIG_HOME"));
    if (folder.empty())
        folder = HomeFolder() + "/.config";
    return folder + "/" + kSettingsFolder + "/" + kSettingsFileName;
}

std::string EscapeSettingsText(std::string_view text)
{
    std::string result;
    // Only blanks at the ends matter here. A tab is written as \t, which needs no quotes to
    // survive trimming.
    bool needsQuotes = !text.empty() && (text.front() == ' ' || text.back() == ' ');
    bool hexPending = false;  // a hex escape must not run into a following hex digit
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ';' || c == ',' || c == '=')
            needsQuotes = true;
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Byte 0x01 followed by 'A' would come out as \x1A and be read as one character, so the
        // 'A' is written as \x41 instead. The flag stays set, because this escape too could run
        // into the next digit.
        if (hexPending && hexDigit) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%x", u);
            result += escaped;
            continue;
        }
        hexPending = false;
        switch (c) {
        // A digit after \0 is escaped as well: a 0 byte followed by '1' gives \0\x31.
        case '\0': result += "\\0"; hexPending = true; break;
        case '\a': result += "\\a"; break;
        case '\b': result += "\\b"; break;
        case '\f': result += "\\f"; break;
        case '\n': result += "\\n"; break;
        case '\r': result += "\\r"; break;
        case '\t': result += "\\t"; break;
        case '\v': result += "\\v"; break;
        case '"':
        case '\\':
            result += '\\';
            result += c;
            break;
        default:
            // Control characters without a short escape, such as 0x1B, which becomes \x1b. The
            // test uses the unsigned value, because bytes from 0x80 up are negative where char is
            // signed and would be taken for control characters.
            if (u <= 0x1F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%x", u);
                result += escaped;
                hexPending = true;
            } else {
                result += c;  // UTF-8 bytes as they are
            }
        }
    }
    if (needsQuotes)
        return "\"" + result + "\"";
    return result;
}

HRESULT WriteSettingsValue(const std::string& file, std::string_view group, std::string_view key,
                           std::string_view value)
{
    std::vector<std::string> lines;
    // A missing file is treated as an empty one and made by the write. Any other error has to stop
    // here, or the file would be replaced by one that holds nothing but this entry.
    if (const int error = ReadLines(file, lines); error != 0 && error != ENOENT)
        return HresultFromErrno(error);
    SetLineValue(lines, group, key, EscapeSettingsText(value));
    return HresultFromErrno(ReplaceFile(file, lines));
}

HRESULT RemoveSettingsValue(const std::string& file, std::string_view group, std::string_view key)
{
    std::vector<std::string> lines;
    if (const int error = ReadLines(file, lines); error != 0)
        return error == ENOENT ? S_OK : HresultFromErrno(error);
    // Without a change there is no write, so this succeeds even where the caller may not write the
    // file.
    if (!RemoveLineValue(lines, group, key))
        return S_OK;
    return HresultFromErrno(ReplaceFile(file, lines));
}

// Both keys change in one read and one replacement, so a reader never sees the new LocalServer
// beside the old list of earlier servers.
HRESULT RegisterServerIn(const std::string& file, const std::string& server)
{
    std::vector<std::string> lines;
    if (const int error = ReadLines(file, lines); error != 0 && error != ENOENT)
        return HresultFromErrno(error);
    RegistrationHistory history = ReadServerHistory(lines);
    RecordRegistration(history, server, RegisteredFileExists);
    WriteServerHistory(lines, history);
    return HresultFromErrno(ReplaceFile(file, lines));
}

HRESULT UnregisterServerIn(const std::string& file, const RegistrationPathTest& leaving)
{
    std::vector<std::string> lines;
    if (const int error = ReadLines(file, lines); error != 0)
        return error == ENOENT ? S_OK : HresultFromErrno(error);
    RegistrationHistory history = ReadServerHistory(lines);
    // False means that no registration was withdrawn; the file is then left alone, its time stamp
    // included.
    if (!WithdrawRegistrations(history, leaving, RegisteredFileExists))
        return S_OK;
    WriteServerHistory(lines, history);
    return HresultFromErrno(ReplaceFile(file, lines));
}

// None does nothing and succeeds. Paths are compared as exact text, so to be withdrawn a
// registration must spell serverPath just as it did when it was recorded.
HRESULT RunRegistration(RegistrationSwitch which, const std::string& serverPath)
{
    // Removing takes away this program's registration only: another install's stays.
    const auto self = [&serverPath](const std::string& path) { return path == serverPath; };
    switch (which) {
    case RegistrationSwitch::RegServer:
        return RegisterServerIn(SystemSettingsFile(), serverPath);
    case RegistrationSwitch::RegServerPerUser:
        return RegisterServerIn(UserSettingsFile(), serverPath);
    case RegistrationSwitch::UnregServer:
        return UnregisterServerIn(SystemSettingsFile(), self);
    case RegistrationSwitch::UnregServerPerUser:
        return UnregisterServerIn(UserSettingsFile(), self);
    case RegistrationSwitch::None:
        break;
    }
    return S_OK;
}

// A process exit status carries only 8 bits, hence the low byte. E_ACCESSDENIED (0x80070005) gives
// 5 and E_OUTOFMEMORY (0x8007000E) gives 14; a failure such as 0x80040200 has a low byte of 0 and
// gives 1.
int ExitCodeOf(HRESULT hr)
{
    if (SUCCEEDED(hr))
        return 0;
    const int low = static_cast<int>(static_cast<std::uint32_t>(hr) & 0xFFu);
    return low != 0 ? low : 1;
}
