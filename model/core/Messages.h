#pragma once
// Numbers of the private messages between workers, windows and views. Each
// number has one meaning whatever receives it; the engine posts the first
// group through its notification sink.

#include <cstdint>

inline constexpr uint32_t WM_USER_BASE = 0x400;

// Posted by the engine.
inline constexpr uint32_t UWM_LOG_MESSAGE = 0x402;            // text, severity
inline constexpr uint32_t UWM_SET_STATUS_TEXT = 0x41C;        // text (empty clears)
inline constexpr uint32_t UWM_GP_DATA_CHANGED = 0x41E;        // thread message, no parameters
inline constexpr uint32_t UWM_OBJECT_USAGE_CHANGED = 0x420;   // object id, new reference count
inline constexpr uint32_t UWM_OBSERVER_USAGE_CHANGED = 0x421; // observer id, new count
inline constexpr uint32_t UWM_HORIZON_MASKS_LOADED = 0x435;   // no parameters

// Timers the engine's clients start.
inline constexpr int IDT_STATUS_MESSAGE = 102;
inline constexpr int IDT_STATUS_MESSAGE_MS = 7500;
