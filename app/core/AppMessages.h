#pragma once
// Numbers of the private messages beyond those the engine posts
// (model/core/Messages.h), the timer ids and their periods. Each number has
// one meaning whatever receives it.

#include "model/core/Messages.h"

#include <cstdint>

// Views and their frames.
inline constexpr uint32_t UWM_REQUEST_HOVER_UPDATE = 0x403;
inline constexpr uint32_t UWM_DELETE_TOOLTIP = 0x404;
inline constexpr uint32_t UWM_SET_TOOLTIP_POINT = 0x405;
inline constexpr uint32_t UWM_SET_FRAME_TITLE = 0x406;
inline constexpr uint32_t UWM_RESULTS_READY = 0x407;
inline constexpr uint32_t UWM_SATELLITES_CHANGED = 0x408;
inline constexpr uint32_t UWM_SATELLITES_ADDED = 0x409;
inline constexpr uint32_t UWM_HOVER_UPDATE = 0x41D;
inline constexpr uint32_t UWM_SET_TOOLTIP_RECT = 0x41F;
inline constexpr uint32_t UWM_OBSERVERS_ADDED = 0x422;
inline constexpr uint32_t UWM_OBSERVERS_CHANGED = 0x423;
inline constexpr uint32_t UWM_MESSAGES_SEEN = 0x424;
inline constexpr uint32_t UWM_CLIENT_CLOSED = 0x429;
inline constexpr uint32_t UWM_CLEAR_CURRENT_OBJECT = 0x42A;
inline constexpr uint32_t UWM_SETTINGS_PAGE_CHANGED = 0x42B;
inline constexpr uint32_t UWM_REPAINT_FRAME = 0x42C;
inline constexpr uint32_t UWM_TRACKING_STATUS_TEXT = 0x42D;
inline constexpr uint32_t UWM_TRACKING_POSITION_TEXT = 0x42E;
inline constexpr uint32_t UWM_DATA_CHANGED = 0x42F;
inline constexpr uint32_t UWM_HORIZON_MASK_ADDED = 0x430;
inline constexpr uint32_t UWM_HORIZON_MASK_DELETED = 0x431;
inline constexpr uint32_t UWM_HORIZON_MASK_RENAMED = 0x432;
inline constexpr uint32_t UWM_HORIZON_MASK_CHANGED = 0x433;
inline constexpr uint32_t UWM_SELECT_HORIZON_MASK = 0x434;
inline constexpr uint32_t UWM_UPDATE_HOT_ENTRY = 0x436;
inline constexpr uint32_t UWM_SYNCHRONIZE_TIME = 0x437;
inline constexpr uint32_t UWM_SYNCHRONIZE_AT_LAUNCH = 0x438;
inline constexpr uint32_t UWM_SET_CURRENT_OBJECT = 0x439;
inline constexpr uint32_t UWM_WEBMAP_MOUSE_POSITION = 0x43B;
inline constexpr uint32_t UWM_WEBMAP_CLEAR_POSITION = 0x43C;
inline constexpr uint32_t UWM_WEBMAP_ZOOM = 0x43D;
inline constexpr uint32_t UWM_TRACKABLES_ADDED = 0x43E;
inline constexpr uint32_t UWM_SPACE_WEATHER_ALERT = 0x440;
inline constexpr uint32_t UWM_SPACE_WEATHER_DONE = 0x441;
inline constexpr uint32_t UWM_SPACE_WEATHER_DATA = 0x442;
inline constexpr uint32_t UWM_SPACE_WEATHER_REFRESH = 0x443;
inline constexpr uint32_t UWM_ACTIVATE_VIEW_PROPERTIES = 0x444;
inline constexpr uint32_t UWM_GLOBAL_OFFSET_CHANGED = 0x445;
inline constexpr uint32_t UWM_TIME_CHANGED = 0x446;
inline constexpr uint32_t UWM_REFRESH_SATELLITES_PAGE = 0x447;
inline constexpr uint32_t UWM_REFRESH_OBSERVERS_PAGE = 0x448;
// An observer's settings, its horizon mask among them, changed (wParam its
// ObjectId); the views that compute passes recalculate.
inline constexpr uint32_t UWM_OBSERVER_SETTINGS_CHANGED = 0x44C;
inline constexpr uint32_t UWM_WEBMAP_LOADED = 0x44D;
inline constexpr uint32_t UWM_DECAYS_READY = 0x44E;
inline constexpr uint32_t UWM_SPICE_BODIES_ADDED = 0x44F;
inline constexpr uint32_t UWM_SPICE_BODIES_CHANGED = 0x451;
inline constexpr uint32_t UWM_OBSERVER_TABS_CHANGED = 0x452;
inline constexpr uint32_t UWM_SOLAR_READY = 0x454;
inline constexpr uint32_t UWM_SATCAT_READY = 0x455;
// The answer of work an OffThreadRunner ran off the user-interface thread
// (app/core/PrivateMessages.h); only the runner itself receives it.
inline constexpr uint32_t UWM_OFF_THREAD_ANSWER = 0x456;
inline constexpr uint32_t UWM_ROTOR_SETTINGS_MODIFIED = 0x500;

// Attribute notices of the satellite display-defaults panel (one per control).
inline constexpr uint32_t UWM_SATELLITE_COLOR_CHANGED = 0x40A;            // swatch 1090
inline constexpr uint32_t UWM_SATELLITE_SYMBOL_CHANGED = 0x40B;           // combo 1081
inline constexpr uint32_t UWM_SATELLITE_FORWARD_UNITS_CHANGED = 0x40C;    // combo 1020
inline constexpr uint32_t UWM_SATELLITE_BACKWARD_UNITS_CHANGED = 0x40D;   // combo 1021
inline constexpr uint32_t UWM_SATELLITE_FOOTPRINT_LINE_CHANGED = 0x40E;   // combo 1022
inline constexpr uint32_t UWM_SATELLITE_FOOTPRINT_OUTLINE_CHANGED = 0x40F; // check 1091
inline constexpr uint32_t UWM_SATELLITE_FOOTPRINT_SHADE_CHANGED = 0x410;  // check 1092
inline constexpr uint32_t UWM_SATELLITE_FOOTPRINT_ELEVATIONS_CHANGED = 0x411; // edit 1236
inline constexpr uint32_t UWM_SATELLITE_DISPLAY_CHANGED = 0x412;          // check 1094
inline constexpr uint32_t UWM_SATELLITE_LABEL_CHANGED = 0x413;            // check 1023
inline constexpr uint32_t UWM_SATELLITE_TRACK_UNITS_CHANGED = 0x414;      // combo 1012
inline constexpr uint32_t UWM_SATELLITE_TRACK_STYLE_CHANGED = 0x415;      // combo 1013
inline constexpr uint32_t UWM_SATELLITE_TRACK_FORWARD_CHANGED = 0x416;    // edit 1017
inline constexpr uint32_t UWM_SATELLITE_TRACK_BACKWARD_CHANGED = 0x417;   // edit 1018
inline constexpr uint32_t UWM_SATELLITE_BACKGROUND_COLOR_CHANGED = 0x427; // swatch 1185
inline constexpr uint32_t UWM_SATELLITE_BACKGROUND_CHANGED = 0x428;       // check 1182
// ... and of the observer display-defaults panel.
inline constexpr uint32_t UWM_OBSERVER_COLOR_CHANGED = 0x418;             // swatch 1090
inline constexpr uint32_t UWM_OBSERVER_SYMBOL_CHANGED = 0x419;            // combo 1081
inline constexpr uint32_t UWM_OBSERVER_DISPLAY_CHANGED = 0x41A;           // check 1094
inline constexpr uint32_t UWM_OBSERVER_LABEL_CHANGED = 0x41B;             // check 1023
inline constexpr uint32_t UWM_OBSERVER_BACKGROUND_COLOR_CHANGED = 0x425;  // swatch 1185
inline constexpr uint32_t UWM_OBSERVER_BACKGROUND_CHANGED = 0x426;        // check 1182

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
