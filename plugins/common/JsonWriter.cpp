/*
 * Builds the text of a JSON object piece by piece. Each Add method has AddName write the comma,
 * the quoted name and the colon, then appends its value; the braces are added only when the text
 * is asked for. Names are not checked for repeats, so adding one twice writes it twice.
 */
#include "plugins/common/JsonWriter.h"

#include <charconv>
#include <cmath>

std::string JsonQuote(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size() + 2);
    out.push_back('"');
    for (char c : text) {
        // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for negative values below 0x20
        // and escaped.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out.push_back(kHex[u >> 4]);
                out.push_back(kHex[u & 0xF]);
            } else {
                out.push_back(c);
            }
        }
    }
    out.push_back('"');
    return out;
}

void JsonObjectWriter::AddName(std::string_view name)
{
    if (!members_.empty())
        members_.push_back(',');
    members_ += JsonQuote(name);
    members_.push_back(':');
}

JsonObjectWriter& JsonObjectWriter::AddString(std::string_view name, std::string_view value)
{
    AddName(name);
    members_ += JsonQuote(value);
    return *this;
}

bool JsonObjectWriter::AddNumber(std::string_view name, double value)
{
    if (!std::isfinite(value))
        return false;
    // Same digits as printf "%f" (both round correctly), never a decimal comma.
    char buffer[400];
    // The longest finite double has 309 digits before the point; with sign, point and six decimals
    // that is 317 characters, within the buffer.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (ec != std::errc())
        return false;
    // The name is added only once the value is known to be writable, so a refusal leaves no name
    // without a value.
    AddName(name);
    members_.append(buffer, end);
    return true;
}

JsonObjectWriter& JsonObjectWriter::AddInteger(std::string_view name, long long value)
{
    // A long long takes at most 20 characters with its sign, so the conversion cannot run out of
    // room.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    AddName(name);
    members_.append(buffer, end);
    return *this;
}

JsonObjectWriter& JsonObjectWriter::AddBool(std::string_view name, bool value)
{
    AddName(name);
    members_ += value ? "true" : "false";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::AddNull(std::string_view name)
{
    AddName(name);
    members_ += "null";
    return *this;
}

JsonObjectWriter& JsonObjectWriter::AddObject(std::string_view name, const JsonObjectWriter& value)
{
    AddName(name);
    // The nested object is copied as text; members added to it later do not appear here.
    members_ += value.Text();
    return *this;
}
