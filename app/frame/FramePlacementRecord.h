#pragma once
// The main window's placement and bars as the profile keeps them (section
// "FRAME"), with the first-start defaults: an eighth of the screen from each
// edge, every bar shown, borders on.

#include <QPoint>
#include <QRect>

class ProfileStore;

struct FramePlacementRecord {
    int showCommand = 1; // 1 normal, 2 minimised, 3 maximised
    QRect normal;        // NORMAL_LEFT, NORMAL_TOP, NORMAL_RIGHT, NORMAL_BOTTOM
    QPoint minPosition;  // MIN_X, MIN_Y
    QPoint maxPosition;  // MAX_X, MAX_Y
    bool observerBar = true;
    bool satelliteBar = true;
    bool statusBar = true;
    bool toolBar = true;
    bool borders = true;
    bool barsSaved = false;

    bool operator==(const FramePlacementRecord&) const = default;
};

inline constexpr const char* kFrameSection = "FRAME";
inline constexpr const char* kBarsSection = "BARS";

// Reads the record; screen is the primary screen's rectangle that the
// defaults derive from. A stored rectangle without area gives the default
// one, since no window could be shown in it.
FramePlacementRecord ReadFrameProfile(const ProfileStore& profile, const QRect& screen);
void WriteFrameProfile(ProfileStore& profile, const FramePlacementRecord& record);
