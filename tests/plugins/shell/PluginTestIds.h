/*
 * Gives the class ids, ProgIDs and display names of a plain and a feedback test plug-in as inline
 * constants, which several source files can include without duplicate definitions.
 */
#pragma once
// Identifiers of the two builds of the test plug-in.
#include "platform/com/Guid.h"

inline constexpr CLSID kPlainClsid{0x1DE3BF25, 0xF803, 0x4D3D, {0xAD, 0x6E, 0xAC, 0x25, 0x5B, 0x81, 0xCE, 0x9B}};
inline constexpr CLSID kFeedbackClsid{0x79A27941, 0xDEA3, 0x42F6, {0x94, 0xBC, 0x04, 0xC3, 0xBC, 0x99, 0x28, 0xB3}};
inline constexpr char kPlainProgId[] = "Skyvane.RotorControl.TestPlain";
inline constexpr char kFeedbackProgId[] = "Skyvane.RotorControl.TestFeedback";
inline constexpr char kPlainName[] = "Test rotor";
inline constexpr char kFeedbackName[] = "Test rotor with feedback";
