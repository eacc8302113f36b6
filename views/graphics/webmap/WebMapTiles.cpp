/*
 * Checks a tile address template once and then answers, request by request, whether an address
 * belongs to it. ParseTileTemplate walks the text from scheme to query, refuses at the first fault
 * and returns the parts with scheme and host in lower case. IsTileRequest relies on that form: it
 * lowers what it is asked and compares scheme, port and host, and does not look at the path.
 */
#include "views/graphics/webmap/WebMapTiles.h"

#include <algorithm>
#include <cctype>

namespace webmap_tiles {

namespace {

constexpr size_t kMaxLength = 2048;

// The lambda takes an unsigned char because tolower is undefined for the negative values a plain
// char can give for bytes above 127.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

int DefaultPort(std::string_view scheme) { return scheme == "https" ? 443 : 80; }

// An exact comparison, so the host must already be in lower case and without its port.
bool IsLoopback(std::string_view host) { return host == "127.0.0.1" || host == "localhost"; }

// The characters a path and query may hold besides the placeholders
// (RFC 3986 unreserved and sub-delimiters without the quote, "%" for
// escapes, ":" and "@").
bool IsPathCharacter(unsigned char c)
{
    if (std::isalnum(c))
        return true;
    // Braces are not in the list, so a "{" that does not open a known placeholder ends in BadText.
    static constexpr std::string_view kOthers = "-._~!$&()*+,;=:@/?%";
    return kOthers.find(char(c)) != std::string_view::npos;
}

bool IsHostCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; }

// A placeholder "{c}" at i with c among the letters given; its length or 0.
size_t Placeholder(std::string_view text, size_t i, std::string_view letters)
{
    // The length test comes first so that a "{z" cut off at the end of the text is never read
    // past.
    if (i + 2 < text.size() && text[i] == '{' && text[i + 2] == '}' &&
        letters.find(text[i + 1]) != std::string_view::npos)
        return 3;
    return 0;
}

} // namespace

std::optional<TileSource> ParseTileTemplate(std::string_view text, TileRefusal* refusal)
{
    const auto refuse = [refusal](TileRefusal why) -> std::optional<TileSource> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    TileSource source;
    const std::string lower = Lower(text.substr(0, std::min<size_t>(text.size(), 8)));
    if (lower.starts_with("https://"))
        source.scheme = "https";
    else if (lower.starts_with("http://"))
        source.scheme = "http";
    else
        return refuse(TileRefusal::NotHttps);
    if (text.size() > kMaxLength)
        return refuse(TileRefusal::BadText);

    // Authority: host (letters, digits, "-", ".", "{s}"), then an optional
    // port; a user name or password ("@") is refused.
    size_t i = source.scheme.size() + 3;
    // Without a "/" the authority runs to the end of the text; the path loop then sees nothing and
    // the template fails for want of placeholders.
    const size_t authorityEnd = std::min(text.find('/', i), text.size());
    const std::string_view authority = text.substr(i, authorityEnd - i);
    if (authority.find('@') != std::string_view::npos)
        return refuse(TileRefusal::BadText);
    std::string_view host = authority;
    std::string_view port;
    // The port keeps its colon, which tells "host:" (port ":", refused below as too short) from
    // "host" (port empty, the scheme's default).
    if (const size_t colon = authority.rfind(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon);
    }
    if (host.empty())
        return refuse(TileRefusal::BadText);
    for (size_t h = 0; h < host.size();) {
        // Checked before the host is lowered, so "{S}" is refused and only "{s}" passes.
        if (const size_t n = Placeholder(host, h, "s")) {
            h += n;
        } else if (IsHostCharacter(static_cast<unsigned char>(host[h]))) {
            ++h;
        } else {
            return refuse(TileRefusal::BadText);
        }
    }
    source.host = Lower(host);
    source.port = DefaultPort(source.scheme);
    if (!port.empty()) {
        // ":" and 1 to 5 digits, 1..65535.
        if (port.size() < 2 || port.size() > 6)
            return refuse(TileRefusal::BadText);
        // At most five digits get here, so the value stays below 100,000 and cannot overflow.
        int value = 0;
        for (char c : port.substr(1)) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return refuse(TileRefusal::BadText);
            value = value * 10 + (c - '0');
        }
        if (value < 1 || value > 65535)
            return refuse(TileRefusal::BadText);
        source.port = value;
    }
    // Needs the lowered host, so "LOCALHOST" passes too; a host with "{s}" never equals a loopback
    // name and therefore needs https.
    if (source.scheme == "http" && !IsLoopback(source.host))
        return refuse(TileRefusal::NotHttps);

    // Path and query.
    bool z = false, x = false, y = false;
    for (i = authorityEnd; i < text.size();) {
        if (const size_t n = Placeholder(text, i, "zxyr")) {
            // When a placeholder was found, text[i + 1] is its letter; "{r}" is stepped over
            // without being required.
            z = z || text[i + 1] == 'z';
            x = x || text[i + 1] == 'x';
            y = y || text[i + 1] == 'y';
            i += n;
        } else if (IsPathCharacter(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else {
            return refuse(TileRefusal::BadText);
        }
    }
    if (!z || !x || !y)
        return refuse(TileRefusal::NoPlaceholders);
    source.url = std::string(text);
    return source;
}

bool IsTileRequest(const TileSource& source, std::string_view scheme, std::string_view host, int port)
{
    const std::string wantedScheme = Lower(scheme);
    if (wantedScheme != source.scheme)
        return false;
    // A request without a port is given its scheme's default before the comparison, so a template
    // with ":443" and an https request with port 0 still match.
    if ((port > 0 ? port : DefaultPort(wantedScheme)) != source.port)
        return false;
    const std::string asked = Lower(host);
    // "{s}" matches one label of letters and digits.
    const std::string& pattern = source.host;
    const size_t at = pattern.find("{s}");
    if (at == std::string::npos)
        return asked == pattern;
    const std::string before = pattern.substr(0, at), after = pattern.substr(at + 3);
    // The size test demands at least one character for the label and keeps the two fixed parts
    // from overlapping. With the pattern "{s}.maps", "a.maps" leaves "a", while ".maps" is too
    // short.
    if (asked.size() <= before.size() + after.size() || !asked.starts_with(before) || !asked.ends_with(after))
        return false;
    const std::string_view middle =
        std::string_view(asked).substr(before.size(), asked.size() - before.size() - after.size());
    // A dot is neither letter nor digit, so "a.b.maps" fails here and "{s}" cannot stretch over
    // several labels.
    return std::all_of(middle.begin(), middle.end(), [](unsigned char c) { return std::isalnum(c); });
}

} // namespace webmap_tiles
