#pragma once
// The font of a view: a face name, bold and italic, and a size that is not a
// point size but an addition to the sizes the drawing views derive from their
// window (GetScaledFontSize, GetMinFontSize). The view edits one copy on its
// own page and draws with the committed copy.

#include <QRect>
#include <QString>

#include <pugixml.hpp>

struct FontSettings {
    QString faceName;
    bool bold = false;
    bool italic = false;
    int size = 0;

    bool operator==(const FontSettings& other) const = default;
};

namespace ViewFont {

// The controls of the font on a view's own page.
inline constexpr int kSizeEditId = 1080;
inline constexpr int kFaceComboId = 1086;
inline constexpr int kBoldCheckId = 1168;
inline constexpr int kItalicCheckId = 1169;

// The face the desktop uses for plain text (the stock system font).
QString SystemFaceName();
// The face of the desktop's dialogs and lists (the stock interface font).
QString InterfaceFaceName();

// size + width / 400 (halves away from zero) + 6, at least 6.
int ScaledFontSize(const FontSettings& font, const QRect& rect);
// size + 10, at least 6.
int MinFontSize(const FontSettings& font);

// FONT_NAME, FONT_SIZE, FONT_BOLD, FONT_ITALIC in this order.
void Save(const FontSettings& font, pugi::xml_node& properties);
// FONT_NAME as text, FONT_SIZE as an unsigned decimal (read into the signed
// size as the document stores it), FONT_BOLD and FONT_ITALIC true for any
// value but 0. A missing or unreadable attribute leaves its member.
void Load(FontSettings& font, const pugi::xml_node& properties);

} // namespace ViewFont
