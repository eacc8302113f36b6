/*
 * Writes the JavaScript calls that drive the map page. Most Append functions add a call with its
 * semicolon to a batch the caller owns, so many calls can go to the page as one script; the
 * Statement functions return a single call without a semicolon. Text arguments pass through
 * AppendQuoted and so EscapeJs, while numbers and colours are formatted directly. The arguments
 * are positional, so their order and count must stay in step with the page's functions. Nothing is
 * kept between calls.
 */
#include "views/graphics/webmap/WebMapScript.h"

#include "model/astro/Geometry.h"
#include "model/core/Numbers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

namespace webmap_script {

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// Exactly what printf's "%1.*f" writes (correctly rounded, C locale), without
// the printf machinery: a batch holds hundreds of thousands of track points.
void AppendFixed(std::string& out, double value, int decimals)
{
    // 64 characters are enough for coordinates. A huge value such as 1e300 needs over 300 digits
    // in fixed form; to_chars then reports an error and StrFormat writes the value instead.
    char text[64];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (error == std::errc())
        out.append(text, end);
    else
        out += StrFormat("%1.*f", decimals, value);
}

// Length of the well-formed UTF-8 sequence at i, 0 when there is none.
size_t Utf8SequenceLength(std::string_view text, size_t i)
{
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    // Stays 0 for bytes that cannot start a sequence: 0x80 to 0xBF only continue one, 0xC0 and
    // 0xC1 could only spell ASCII the long way, and 0xF5 and above lie past U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a second byte below 0xA0 would spell a character that fits in two bytes.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // 0xF0 has the same lower limit for characters that fit in three bytes; after 0xF4 a
        // second byte above 0x8F would pass U+10FFFF.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    // Tested before the later bytes are read, so a sequence cut off by the end of the text, such
    // as a final 0xE2 0x82, is refused without reading past it.
    if (length == 0 || i + length > text.size())
        return 0;
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

// EscapeJs escapes both kinds of quote, so the text cannot close the literal whichever one is
// passed.
void AppendQuoted(std::string& out, char quote, std::string_view text)
{
    out += quote;
    out += EscapeJs(text);
    out += quote;
}

void AppendColor(std::string& out, uint32_t color)
{
    out += "'#";
    out += ColorHex(color);
    out += '\'';
}

// Arguments 1 to 12, each followed by ", ".
void AppendCommonArguments(std::string& batch, const ObjectCall& call)
{
    batch += StrFormat("'%u', %d, %d, %d, ", call.key, call.displayLabel ? 1 : 0, call.opaque ? 1 : 0, call.fontSize);
    // The breaks must be replaced before the escaping, which turns their opening bracket into \x3c
    // and would leave nothing to match.
    AppendQuoted(batch, '"', DescriptionText(call.description));
    batch += ", ";
    AppendQuoted(batch, '"', call.name);
    for (double value : {call.latitudeDeg, call.longitudeDeg, call.altitude}) {
        batch += ", ";
        AppendFixed(batch, value, 5);
    }
    batch += ", ";
    AppendColor(batch, call.color);
    batch += ", ";
    AppendColor(batch, call.backgroundColor);
    batch += ", ";
    AppendQuoted(batch, '\'', call.svgPath);
    batch += ", ";
}

} // namespace

// The result can stand between single or double quotes. Well-formed UTF-8 beyond ASCII is copied
// as it is, apart from the two line separators, and bytes that do not form a character are
// replaced.
std::string EscapeJs(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
            case '\\': out += "\\\\"; break;
            case '\'': out += "\\'"; break;
            case '"': out += "\\\""; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            // Keeps a closing script tag inside the text from ending a script element, should the
            // call be placed in one.
            case '<': out += "\\x3c"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    // Always two digits, as the escape requires: 0x1F becomes \x1f.
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++i;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += "\\ufffd";
            ++i;
            continue;
        }
        // The two line separators end a statement in older engines.
        const std::string_view sequence = text.substr(i, length);
        if (sequence == "\xE2\x80\xA8")
            out += "\\u2028";
        else if (sequence == "\xE2\x80\xA9")
            out += "\\u2029";
        else
            out += sequence;
        i += length;
    }
    return out;
}

// Two lower-case digits for each part, red first and without a hash: red 255, green 128, blue 0
// gives ff8000.
std::string ColorHex(uint32_t color)
{
    return StrFormat("%02x%02x%02x", ColorRed(color), ColorGreen(color), ColorBlue(color));
}

std::string DescriptionText(std::string_view html)
{
    static constexpr std::string_view kBreak = "<br />";
    std::string out;
    out.reserve(html.size());
    for (size_t i = 0; i < html.size();) {
        // Near the end compare sees a tail shorter than the break, which simply does not match.
        // Other spellings of the break and other tags are kept.
        if (html.compare(i, kBreak.size(), kBreak) == 0) {
            out += ' ';
            i += kBreak.size();
        } else {
            out += html[i++];
        }
    }
    return out;
}

void AppendMinMaxZoom(std::string& batch, int minZoom, int maxZoom)
{
    batch += StrFormat("setMinMaxZoomLevel(%d, %d);", minZoom, maxZoom);
}

void AppendLookAt(std::string& batch, double latitudeDeg, double longitudeDeg)
{
    // Six decimals of a degree are about 0.1 m on the ground.
    batch += StrFormat("setLookAt(%1.6f, %1.6f);", latitudeDeg, longitudeDeg);
}

void AppendLookAt(std::string& batch, double latitudeDeg, double longitudeDeg, double altitudeM)
{
    batch += StrFormat("setLookAt(%1.6f, %1.6f, %1.6f);", latitudeDeg, longitudeDeg, altitudeM);
}

void AppendStyles(std::string& batch, const WebMapSettings& s)
{
    batch += StrFormat("setStyles(%d, %s, '#%s', %s, '#%s', %s, %s, '#%s', ", s.zoomLevel, Bool(s.fillSeas),
                       ColorHex(s.seasColor).c_str(), Bool(s.fillLand), ColorHex(s.landColor).c_str(),
                       Bool(s.showBoundaries), Bool(s.showInternalBoundaries), ColorHex(s.boundariesColor).c_str());
    // The map type is text and needs escaping; the arguments before it are numbers, true or false,
    // and hex digits.
    AppendQuoted(batch, '\'', s.mapType);
    batch += ");";
}

void AppendGrid(std::string& batch, bool show, uint32_t color, int alpha)
{
    // Scales alpha from 0 to 255 down to an opacity from 0 to 1: 128 goes out as 0.501961.
    batch += StrFormat("drawLonLatGrid(%s, '#%s', %f);", Bool(show), ColorHex(color).c_str(), alpha / 255.0);
}

void AppendTerminator(std::string& batch, bool show, double sunLatitudeDeg, double sunLongitudeDeg, uint32_t color,
                      int alpha)
{
    // The position, colour and opacity are sent even when show is false, so the argument list
    // keeps its length.
    batch += StrFormat("drawTerminator(%s, %f, %f, '#%s', %f, %f);", Bool(show), sunLatitudeDeg, sunLongitudeDeg,
                       ColorHex(color).c_str(), alpha / 255.0, kTerminatorRadiusM);
}

void AppendCommandEnd(std::string& batch) { batch += "commandEnd();"; }

void AppendUpdateSatellite(std::string& batch, const ObjectCall& call, bool footprint, bool shadow,
                           double footprintOpacity, std::string_view radii)
{
    batch += "updateSatellite(";
    AppendCommonArguments(batch, call);
    // These come between the twelve common arguments and the font's; the SPICE body and observer
    // calls have no footprint, shadow or radii.
    batch += StrFormat("%f, %d, %d, %g, ", call.symbolSize, footprint ? 1 : 0, shadow ? 1 : 0, footprintOpacity);
    AppendQuoted(batch, '\'', radii);
    batch += StrFormat(", %d, %d, ", call.bold ? 1 : 0, call.italic ? 1 : 0);
    AppendQuoted(batch, '"', call.fontName);
    batch += ");";
}

void AppendUpdateSPICEBody(std::string& batch, const ObjectCall& call)
{
    batch += "updateSPICEBody(";
    AppendCommonArguments(batch, call);
    batch += StrFormat("%f, %d, %d, ", call.symbolSize, call.bold ? 1 : 0, call.italic ? 1 : 0);
    AppendQuoted(batch, '\'', call.fontName);
    batch += ");";
}

void AppendUpdateObserver(std::string& batch, const ObjectCall& call)
{
    batch += "updateObserver(";
    AppendCommonArguments(batch, call);
    // The observer's size is sent as a whole number with its fraction cut off, so 12.7 becomes 12;
    // the satellite and SPICE body calls send the fraction too.
    batch += StrFormat("%d, %d, %d, ", static_cast<int>(call.symbolSize), call.bold ? 1 : 0, call.italic ? 1 : 0);
    AppendQuoted(batch, '"', call.fontName);
    batch += ");";
}

void AppendSatelliteTrack(std::string& batch, uint32_t key, uint32_t color, std::string_view track)
{
    batch += StrFormat("updateSatelliteTrack('%u', '#%s', ", key, ColorHex(color).c_str());
    AppendQuoted(batch, '\'', track);
    batch += ");";
}

void AppendDeleteObject(std::string& batch, const char* function, uint32_t key)
{
    // function is written as it stands, unescaped, so it must be a plain function name and not
    // text from a document.
    batch += StrFormat("%s('%u');", function, key);
}

void AppendTrackPoint(std::string& track, double latitudeDeg, double longitudeDeg)
{
    // Three decimals, about 110 m of latitude, keep long tracks short. 51.5 and -0.12 append
    // "51.500 -0.120:", and the colon follows the last point as well.
    AppendFixed(track, latitudeDeg, 3);
    track += ' ';
    AppendFixed(track, longitudeDeg, 3);
    track += ':';
}

std::string SymbolStatement(const std::string& name, const SymbolExtra& symbol, std::string_view svgPath)
{
    constexpr int kChevron = 11;
    // The heading is held in radians and sent in degrees, so pi / 2 becomes 90. Shapes other than
    // the chevron are sent 0, whatever heading they hold.
    const double headingDeg = symbol.shape == kChevron ? symbol.heading * 180.0 / std::numbers::pi : 0.0;
    std::string out = "updateSymbol(";
    AppendQuoted(out, '\'', name);
    out += ", ";
    AppendColor(out, symbol.color);
    out += ", ";
    AppendQuoted(out, '\'', symbol.text);
    out += StrFormat(", %f, %f, %f, ", symbol.latitude, symbol.longitude, headingDeg);
    AppendQuoted(out, '\'', svgPath);
    // The size is sent as a tenth of its stored value: 15 becomes 1.500000.
    out += StrFormat(", %f)", symbol.size / 10.0);
    return out;
}

std::string LineStatement(const std::string& name, const LineExtra& line)
{
    // Fewer than two points make no line. The empty string means there is no call to run, so
    // callers must allow for it.
    if (line.points.size() < 2)
        return {};
    std::string points;
    for (const PointEntry& point : line.points)
        points += StrFormat("%1.6f %1.6f:", point.latitude, point.longitude);
    std::string out = "updateLine(";
    AppendQuoted(out, '\'', name);
    out += ", ";
    AppendQuoted(out, '\'', points);
    out += ", ";
    AppendColor(out, line.color);
    out += ')';
    return out;
}

std::string TextStatement(const std::string& name, const TextExtra& text)
{
    std::string out = "updateText(";
    AppendQuoted(out, '\'', name);
    out += ", ";
    AppendQuoted(out, '\'', text.text);
    // The colour goes out as bare hex digits, without the hash that AppendColor writes for symbols
    // and lines.
    out += StrFormat(", '%s', %1.6f, %1.6f)", ColorHex(text.color).c_str(), text.x, text.y);
    return out;
}

std::string DeleteOverlayStatement(const char* function, const std::string& name)
{
    std::string out = function;
    out += '(';
    AppendQuoted(out, '\'', name);
    out += ')';
    return out;
}

std::string SaveStatement(const std::string& path)
{
    // The length is tested first because the path is indexed from its end. Case does not count:
    // map.KMZ is saved as KMZ, while map.kmz.kml and a path without an ending go out as KML. The
    // casts are needed because tolower is undefined for negative char values.
    const bool kmz = path.size() >= 4 && (path[path.size() - 4] == '.') &&
                     std::tolower(static_cast<unsigned char>(path[path.size() - 3])) == 'k' &&
                     std::tolower(static_cast<unsigned char>(path[path.size() - 2])) == 'm' &&
                     std::tolower(static_cast<unsigned char>(path[path.size() - 1])) == 'z';
    std::string out = kmz ? "saveKMZ(" : "saveKML(";
    // The escapes belong to the script literal alone; once the engine has read it, a path in valid
    // UTF-8 has its own characters again, as the exact comparison in the host's Save needs.
    AppendQuoted(out, '\'', path);
    out += ')';
    return out;
}

} // namespace webmap_script
