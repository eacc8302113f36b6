/*
 * Shortens text for display, counting UTF-16 units for QString and whole characters for UTF-8.
 */
#include "views/framework/ShownText.h"

#include <algorithm>

namespace {

QString Cut(const QString& text, qsizetype most)
{
    if (text.size() <= most)
        return text;
    // One place is left for the ellipsis: at a limit of 128, 200 units become 127 and the
    // ellipsis. `most` must be at least 2, or the index below would be negative.
    qsizetype cut = most - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace

QString ShownName(const QString& name)
{
    return Cut(name, kMaxShownNameChars);
}

QString ShownTitle(const QString& title)
{
    return Cut(title, kMaxShownTitleChars);
}

QString ShownText(const QString& text, int most)
{
    // Raises a smaller limit to the least that Cut can handle.
    return Cut(text, std::max(most, 2));
}

std::string ShownName(const std::string& utf8)
{
    // Characters, not bytes: count the bytes that start one.
    size_t characters = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted.
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80)
            continue;
        if (++characters == static_cast<size_t>(kMaxShownNameChars)) {
            // More follows this character: cut before it.
            size_t end = i + 1;
            while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
                ++end;
            if (end == utf8.size())
                return utf8;
            return utf8.substr(0, i) + "\u2026";
        }
    }
    return utf8;
}
