/*
 * Converts the main window's placement between separate integers in the profile and one record,
 * under the section kFrameSection. The right and bottom keys hold the edge just past the
 * rectangle, left plus width and top plus height, so a rectangle with area reads back with the
 * size it was written with. Flags are written as 0 or 1, and a nonzero value reads as true.
 */
#include "app/frame/FramePlacementRecord.h"

#include "model/core/ProfileStore.h"

FramePlacementRecord ReadFrameProfile(const ProfileStore& profile, const QRect& screen)
{
    const int w = screen.width();
    const int h = screen.height();
    // On a 1920 by 1080 screen at the origin the defaults are left 240, top 135, right 1680 and
    // bottom 945, a window of 1440 by 810.
    const int left0 = screen.left() + w / 8;
    const int top0 = screen.top() + h / 8;
    const int right0 = screen.left() + w - w / 8;
    const int bottom0 = screen.top() + h - h / 8;

    FramePlacementRecord r;
    const char* s = kFrameSection;
    r.showCommand = profile.GetInt(s, "SHOWCMD", 1);
    const int left = profile.GetInt(s, "NORMAL_LEFT", left0);
    const int right = profile.GetInt(s, "NORMAL_RIGHT", right0);
    const int top = profile.GetInt(s, "NORMAL_TOP", top0);
    const int bottom = profile.GetInt(s, "NORMAL_BOTTOM", bottom0);
    // Equal edges fail this test too, and one bad axis discards all four stored edges together.
    if (right > left && bottom > top)
        r.normal = QRect(QPoint(left, top), QSize(right - left, bottom - top));
    else
        r.normal = QRect(QPoint(left0, top0), QSize(right0 - left0, bottom0 - top0));
    r.minPosition = QPoint(profile.GetInt(s, "MIN_X", 0), profile.GetInt(s, "MIN_Y", 0));
    r.maxPosition = QPoint(profile.GetInt(s, "MAX_X", 0), profile.GetInt(s, "MAX_Y", 0));
    r.observerBar = profile.GetInt(s, "BAR_OBSERVERS", 1) != 0;
    r.satelliteBar = profile.GetInt(s, "BAR_SATELLITES", 1) != 0;
    r.statusBar = profile.GetInt(s, "BAR_STATUS", 1) != 0;
    r.toolBar = profile.GetInt(s, "BAR_TOOL", 1) != 0;
    r.borders = profile.GetInt(s, "BORDERS", 1) != 0;
    r.barsSaved = profile.GetInt(s, "BARS_SAVED", 0) != 0;
    return r;
}

void WriteFrameProfile(ProfileStore& profile, const FramePlacementRecord& r)
{
    const char* s = kFrameSection;
    profile.WriteInt(s, "SHOWCMD", r.showCommand);
    profile.WriteInt(s, "NORMAL_LEFT", r.normal.left());
    // QRect::right() is left plus width minus 1; storing that would narrow the window by a pixel
    // with every save and load.
    profile.WriteInt(s, "NORMAL_RIGHT", r.normal.left() + r.normal.width());
    profile.WriteInt(s, "NORMAL_TOP", r.normal.top());
    profile.WriteInt(s, "NORMAL_BOTTOM", r.normal.top() + r.normal.height());
    profile.WriteInt(s, "MIN_X", r.minPosition.x());
    profile.WriteInt(s, "MIN_Y", r.minPosition.y());
    profile.WriteInt(s, "MAX_X", r.maxPosition.x());
    profile.WriteInt(s, "MAX_Y", r.maxPosition.y());
    profile.WriteInt(s, "BAR_OBSERVERS", r.observerBar ? 1 : 0);
    profile.WriteInt(s, "BAR_SATELLITES", r.satelliteBar ? 1 : 0);
    profile.WriteInt(s, "BAR_STATUS", r.statusBar ? 1 : 0);
    profile.WriteInt(s, "BAR_TOOL", r.toolBar ? 1 : 0);
    profile.WriteInt(s, "BORDERS", r.borders ? 1 : 0);
}
