/*
 * Converts text between BSTR, UTF-8 and peer bytes, and checks numbers for finiteness.
 */
#include "plugins/common/PluginText.h"

#include "model/core/TextEncoding.h"

#include <cmath>

std::string Utf8FromBstr(BSTR text) { return Utf16ToUtf8(BstrView(text)); }

BSTR BstrFromUtf8(std::string_view text) { return BstrFromView(Utf8ToUtf16(text)); }

std::string PeerTextToUtf8(std::string_view bytes)
{
    // The whole text is judged at once: one malformed byte makes all of it Windows-1252.
    if (IsWellFormedUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}
