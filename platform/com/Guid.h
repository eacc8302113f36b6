#pragma once
// 128-bit identifiers of classes and interfaces, with the braced text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" used in the settings catalogue.

#include "platform/com/Hresult.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct GUID {
    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b)
    {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i)
            if (a.Data4[i] != b.Data4[i])
                return false;
        return true;
    }
};

using IID = GUID;
using CLSID = GUID;
using REFIID = const IID&;
using REFCLSID = const CLSID&;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

inline constexpr bool IsEqualGUID(const GUID& a, const GUID& b) { return a == b; }

// Upper-case braced text, 38 characters.
std::string GuidToString(const GUID& guid);

// The value of a hex digit of either case, -1 for any other character.
int HexDigitValue(char c);

// Reads the braced text (hex digits in either case, surrounding blanks not
// allowed). S_OK, or CO_E_CLASSSTRING with `guid` unchanged.
HRESULT GuidFromString(std::string_view text, GUID& guid);

struct GuidHash {
    std::size_t operator()(const GUID& guid) const noexcept;
};
