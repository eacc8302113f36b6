/*
 * Turns the view's size setting into usable font sizes and carries the font to and from XML
 * attributes. The stored size is a signed addition, so it may be negative; both size functions add
 * their base and clamp at the end, while Save and Load move the raw setting.
 */
#include "views/framework/output/FontSettings.h"

#include "model/core/Numbers.h"
#include "model/core/Xml.h"

#include <QFontDatabase>

#include <algorithm>

namespace ViewFont {

QString SystemFaceName()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QString InterfaceFaceName()
{
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

int ScaledFontSize(const FontSettings& font, const QRect& rect)
{
    // Summed in 64 bits so that an extreme stored size cannot overflow before the clamp. Size 2 in
    // a window 1000 wide gives 2 + 3 + 6 = 11; size -20 there gives -11 and comes out as 6.
    const long long size = static_cast<long long>(font.size) + RoundToInt(rect.width() / 400.0) + 6;
    return static_cast<int>(std::clamp<long long>(size, 6, 1'000'000));
}

int MinFontSize(const FontSettings& font)
{
    const long long size = static_cast<long long>(font.size) + 10;
    return static_cast<int>(std::clamp<long long>(size, 6, 1'000'000));
}

void Save(const FontSettings& font, pugi::xml_node& properties)
{
    SetAttributeText(properties, "FONT_NAME", font.faceName.toStdString());
    SetAttributeInt(properties, "FONT_SIZE", font.size);
    SetAttributeInt(properties, "FONT_BOLD", font.bold ? 1 : 0);
    SetAttributeInt(properties, "FONT_ITALIC", font.italic ? 1 : 0);
}

void Load(FontSettings& font, const pugi::xml_node& properties)
{
    std::string name;
    if (GetAttributeText(properties, "FONT_NAME", name))
        font.faceName = QString::fromStdString(name);
    // Stored unsigned: a negative size written as 4 bytes comes back negative.
    uint32_t size = 0;
    if (GetAttributeUInt(properties, "FONT_SIZE", size))
        font.size = static_cast<int32_t>(size);
    int flag = 0;
    if (GetAttributeInt(properties, "FONT_BOLD", flag))
        font.bold = flag != 0;
    flag = 0;
    if (GetAttributeInt(properties, "FONT_ITALIC", flag))
        font.italic = flag != 0;
}

} // namespace ViewFont
