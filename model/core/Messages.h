#pragma once
// Numbers of the private messages between workers, windows and views, and the
// engine's timers. The messages (UWM_*) are listed once, in
// resources/ids/messages.def, from which the build generates their header: each
// number has one name and one meaning whatever receives it. The engine posts
// the first group there through its notification sink.

#include "skyvane_message_ids.h"

#include <cstdint>

inline constexpr uint32_t WM_USER_BASE = 0x400;

// Timers the engine's clients start.
inline constexpr int IDT_STATUS_MESSAGE = 102;
inline constexpr int IDT_STATUS_MESSAGE_MS = 7500;
