#pragma once
// The web map's optional online tile source: an XYZ tile address template
// from the settings, checked before the page may load anything from the
// network. Off (empty) by default; while it is off the page reaches nothing
// outside the program folder. Plain C++ without Qt; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace webmap_tiles {

// Why a template was refused.
enum class TileRefusal { NotHttps, NoPlaceholders, BadText };

struct TileSource {
    std::string url;    // the template as given
    std::string scheme; // "https", or "http" to the loopback host
    std::string host;   // lower case; "{s}" stands for a sub-domain letter
    int port = 0;       // the scheme's default when the template gives none
};

// The template when the page may use it: https to any host, or http to the
// loopback host (127.0.0.1 or localhost: the tiles never cross the network
// in the clear); no user name or password; {z}, {x} and {y} each
// present, {s} only in the host, {r} anywhere after it; nothing but the
// characters of a web address (no blanks, quotes, backslashes, angle
// brackets or fragments) and at most 2,048 of them.
std::optional<TileSource> ParseTileTemplate(std::string_view text, TileRefusal* refusal = nullptr);

// Whether a request goes to the tile source's host and port (the scheme's
// default port when port is 0 or negative); host as a URL gives it.
bool IsTileRequest(const TileSource& source, std::string_view scheme, std::string_view host, int port);

} // namespace webmap_tiles
