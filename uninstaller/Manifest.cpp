/*
 * Turns the text of an install manifest into an InstallManifest and stops at the first line it
 * cannot accept. ParseManifest splits the text, checks the two header lines, then sorts the body
 * lines by their leading word with StartsWith, which hands back the remainder. Only a matching
 * closing line leads to success, so a text cut short fails even when its lines are well formed.
 * Entry paths are stored as they are; IsSafeEntryPath judges them later, when a caller is about to
 * act on them.
 */
#include "uninstaller/Manifest.h"

#include <charconv>

namespace {

// Writes `rest` only on a match, so after a failed try it still holds the value of an earlier one.
// It views the characters of `text` and must not outlive them.
bool StartsWith(std::string_view text, std::string_view head, std::string_view& rest)
{
    if (!text.starts_with(head))
        return false;
    rest = text.substr(head.size());
    return true;
}

// Splits at the first two spaces only, so the path may hold spaces itself: "user Chronolink lib/my
// server" gives the path "lib/my server". Two spaces in a row give an empty group, which the check
// of names turns down. The fields are filled before they are checked and count only when this
// returns true.
bool ParseRegistration(std::string_view rest, ManifestRegistration& registration)
{
    const std::size_t first = rest.find(' ');
    if (first == std::string_view::npos)
        return false;
    const std::size_t second = rest.find(' ', first + 1);
    if (second == std::string_view::npos)
        return false;
    registration.scope = std::string(rest.substr(0, first));
    registration.group = std::string(rest.substr(first + 1, second - first - 1));
    registration.path = std::string(rest.substr(second + 1));
    return (registration.scope == "system" || registration.scope == "user")
           && (registration.group == "RotorControls" || registration.group == "Chronolink")
           && !registration.path.empty();
}

} // namespace

// Judges the text alone and never looks at the disk; links among the folders are met by the walk
// in Removal.cpp.
bool IsSafeEntryPath(std::string_view path, std::string& why)
{
    if (path.empty()) {
        why = "an empty path";
        return false;
    }
    for (const char c : path) {
        // Without the cast, the bytes of a UTF-8 name would be negative where char is signed, and
        // so count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            why = "a path with a control character";
            return false;
        }
    }
    if (path.front() == '/') {
        why = "an absolute path";
        return false;
    }
    std::size_t start = 0;
    // `<=` lets the loop see an empty last component: for "a/" start becomes 2, the size, and the
    // empty part is refused. For "a/b" start ends at 4, past the size 3.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") {
            why = "a path through \"..\"";
            return false;
        }
        if (part.empty() || part == ".") {
            why = "a path with an empty or \".\" component";
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ParseManifest(std::string_view text, InstallManifest& manifest, std::string& error)
{
    // After a failure the manifest may hold the lines read so far, so callers must go by the
    // result.
    manifest = InstallManifest{};
    if (text.find('\0') != std::string_view::npos) {
        error = "it holds a zero byte";
        return false;
    }
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            error = "the last line is not ended";
            return false;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (lines.empty() || lines[0] != kManifestFormatLine) {
        error = "line 1: not \"" + std::string(kManifestFormatLine) + "\"";
        return false;
    }
    std::string_view rest;
    if (lines.size() < 2 || !StartsWith(lines[1], "prefix /", rest)) {
        error = "line 2: no absolute prefix";
        return false;
    }
    // Drops the 7 characters of "prefix " and keeps the slash that the match included: "prefix
    // /opt/x" gives "/opt/x".
    manifest.prefix = std::string(lines[1].substr(7));
    std::size_t counted = 0;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::string where = "line " + std::to_string(i + 1) + ": ";
        if (StartsWith(line, "end ", rest)) {
            std::size_t count = 0;
            const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
            // from_chars stops at the first character that is no digit, so the end pointer catches
            // "3x" and the error code an empty or overflowing number.
            if (ec != std::errc{} || end != rest.data() + rest.size() || count != counted) {
                error = where + "the closing count does not match the " + std::to_string(counted) + " lines";
                return false;
            }
            if (i + 1 != lines.size()) {
                error = where + "lines follow the end";
                return false;
            }
            return true;
        }
        // Body lines of every kind count, the header and closing lines do not: two files and one
        // folder need "end 3".
        ++counted;
        if (StartsWith(line, "file ", rest)) {
            manifest.entries.push_back({EntryKind::File, std::string(rest)});
        } else if (StartsWith(line, "link ", rest)) {
            manifest.entries.push_back({EntryKind::Link, std::string(rest)});
        } else if (StartsWith(line, "dir ", rest)) {
            manifest.entries.push_back({EntryKind::Directory, std::string(rest)});
        } else if (StartsWith(line, "registration ", rest)) {
            ManifestRegistration registration;
            if (!ParseRegistration(rest, registration)) {
                error = where + "a malformed registration";
                return false;
            }
            manifest.registrations.push_back(std::move(registration));
        } else if (StartsWith(line, "package ", rest)) {
            if (rest != kPackageName) {
                error = where + "names a package other than \"" + std::string(kPackageName) + "\"";
                return false;
            }
            manifest.package = true;
        } else {
            error = where + "an unknown line";
            return false;
        }
    }
    error = "no closing line: the manifest is cut short";
    return false;
}
