#pragma once
// The keys of a view's settings record in its document element's
// "Properties", as one table the view writes and reads in its order: a flag
// is written 0 or 1, a colour as its decimal COLORREF, a text as it is, a
// number in decimal. How a flag or a colour is read back is the view's own
// (SettingsReading), as documents of each view have always been read; a key
// that is missing or unreadable keeps its value. Plain C++ (the views' cores
// use it too); any thread (the caller holds the view's lock over the record).

#include "model/core/Xml.h"

#include <cstdint>
#include <string>

// One key of a record and the one member it names. Flag is the type of the
// record's yes/no members (some records keep them as bytes).
template <class Settings, class Flag = bool>
struct SettingsField {
    const char* key;
    Flag Settings::* flag = nullptr;
    uint32_t Settings::* color = nullptr;
    std::string Settings::* text = nullptr;
    int Settings::* number = nullptr;
};

// How a view reads its flags and colours; true when the key gave a value.
struct SettingsReading {
    bool (*flag)(const pugi::xml_node& properties, const char* key, bool& value);
    bool (*color)(const pugi::xml_node& properties, const char* key, uint32_t& value);
};

// A flag is any number but 0, a colour any unsigned number.
inline constexpr SettingsReading kPlainSettingsReading{&GetAttributeBool, &GetAttributeColor};

// A flag as a 32-bit number: any value but 0 is on (a wider one is cut to
// 32 bits first).
inline bool ReadInt32Flag(const pugi::xml_node& properties, const char* key, bool& value)
{
    int number = 0;
    if (!GetAttributeInt(properties, key, number))
        return false;
    value = number != 0;
    return true;
}
inline constexpr SettingsReading kInt32FlagSettingsReading{&ReadInt32Flag, &GetAttributeDWord};

template <class Settings, class Fields>
void SaveSettingsFields(const Settings& settings, pugi::xml_node& properties, const Fields& fields)
{
    for (const auto& f : fields) {
        if (f.flag)
            SetAttributeInt(properties, f.key, settings.*f.flag ? 1 : 0);
        else if (f.color)
            SetAttributeInt(properties, f.key, settings.*f.color);
        else if (f.text)
            SetAttributeText(properties, f.key, settings.*f.text);
        else if (f.number)
            SetAttributeInt(properties, f.key, settings.*f.number);
    }
}

template <class Settings, class Fields>
void LoadSettingsFields(Settings& settings, const pugi::xml_node& properties, const Fields& fields,
                        const SettingsReading& reading = kPlainSettingsReading)
{
    for (const auto& f : fields) {
        if (f.flag) {
            bool value = false;
            if (reading.flag(properties, f.key, value))
                settings.*f.flag = value;
        } else if (f.color) {
            uint32_t value = 0;
            if (reading.color(properties, f.key, value))
                settings.*f.color = value;
        } else if (f.text) {
            GetAttributeText(properties, f.key, settings.*f.text);
        } else if (f.number) {
            GetAttributeInt(properties, f.key, settings.*f.number);
        }
    }
}
