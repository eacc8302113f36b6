#pragma once
// The private messages (model/core/Messages.h, every UWM_* number from one
// table), the timer ids and their periods. Each number has one meaning
// whatever receives it.

#include "model/core/Messages.h"

#include <cstdint>

// Timers: id and period (ms). Periods that depend on settings are given by
// their owners.
inline constexpr int IDT_SPLASH_CLOSE = 1;
inline constexpr int IDT_SPLASH_CLOSE_MS = 3000;
inline constexpr int IDT_TIME_SYNC = 101;
inline constexpr int IDT_VIEW_CLOCK = 103;
inline constexpr int IDT_VIEW_CLOCK_MIN_MS = 10;
inline constexpr int IDT_VIEW_CLOCK_DEFAULT_MS = 1000;
inline constexpr int IDT_SATELLITES_PAGE_DEFER = 104;
inline constexpr int IDT_SATELLITES_PAGE_DEFER_MS = 1;
inline constexpr int IDT_OBSERVERS_PAGE_DEFER = 105;
inline constexpr int IDT_OBSERVERS_PAGE_DEFER_MS = 1;
inline constexpr int IDT_GP_UPDATE = 106;
inline constexpr int IDT_SPACE_WEATHER_CHECK = 108;
inline constexpr int IDT_CLOSE_RETRY = 109;
inline constexpr int IDT_CLOSE_RETRY_MS = 10;
inline constexpr int IDT_SPACE_WEATHER_VIEW = 110;
inline constexpr int IDT_SPACE_WEATHER_VIEW_MS = 60000;
inline constexpr int IDT_LOGIN_TIMEOUT = 111;
inline constexpr int IDT_LOGIN_TIMEOUT_MS = 5000;
inline constexpr int IDT_DECAYS_REFRESH = 112;
inline constexpr int IDT_TRACKING_OFF = 113;
inline constexpr int IDT_TRACKING_OFF_MS = 5000;
// The DDE server's advise timer of each conversation.
inline constexpr int DDE_ADVISE_MS = 1000;
