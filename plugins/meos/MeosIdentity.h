#pragma once
// The class identifier of the MEOS plug-in's Rotor class (fixed; tests
// create the class by it).

#include "platform/com/Guid.h"

// {60546736-7194-4B8F-A727-D6440161A779}
inline constexpr CLSID kMeosClsid{0x60546736, 0x7194, 0x4B8F, {0xA7, 0x27, 0xD6, 0x44, 0x01, 0x61, 0xA7, 0x79}};
