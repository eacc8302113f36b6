#pragma once
// Texts read from files and settings that hold a NUL character: shown, never
// cut at it (header-only: the plug-ins use it without linking the engine).

#include <string>

// The text with each NUL written "<NUL>". A path, device or library named by
// a setting up to its NUL would be another file than the setting's; so
// written, the name opens nothing, and the failure's message shows why.
inline std::string WithNulShown(std::string text)
{
    for (size_t at = text.find('\0'); at != std::string::npos; at = text.find('\0', at))
        text.replace(at, 1, "<NUL>");
    return text;
}
