/*
 * Binds the plug-in's class identifier and its two fixed texts into one compile-time constant that
 * several source files can include.
 */
#pragma once
// The Orbital plug-in's fixed identity.
#include "plugins/common/Catalogue.h"

// {674FB32D-522F-4678-A96B-6FE246C45B09}
inline constexpr CLSID kOrbitalRotorClsid{0x674FB32D, 0x522F, 0x4678, {0xA9, 0x6B, 0x6F, 0xE2, 0x46, 0xC4, 0x5B, 0x09}};
inline constexpr RotorPluginIdentity kOrbitalRotorIdentity{kOrbitalRotorClsid, "Skyvane.RotorControl.Orbital",
                                                            "Orbital 2.4AEBP"};
