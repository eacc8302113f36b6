#pragma once
// A view's own clock: the edited time offset and its unit, pause and the
// frozen date, the speed index, the offsets the worker committed and the
// view's Julian date of the last commit; the title that shows that date,
// the Time menu's commands and keys, the offset's document attributes and
// the offset controls of the view's own page.
//
// Threads: the user-interface thread edits; the worker commits (Commit,
// AdvanceViewDate) under the view's settings lock, which also guards every
// value the worker reads (GetViewJulianDate, ViewJulianDate).

#include "views/framework/ViewPart.h"

#include <QString>

#include <pugixml.hpp>

#include <chrono>
#include <cstdint>

class QKeyEvent;
class ViewBase;

// Units of the edited time offset; Other adds nothing and counts as no
// offset (only a program can set it: documents read a bad unit as seconds).
enum class ViewOffsetUnit { Seconds, Minutes, Hours, Days, Other };

class ViewTime : public ViewPart {
public:
    static constexpr int32_t kMaxSpeedIndex = 14;
    // Speed factors by |speed index|; entry 0 is real time.
    static constexpr int32_t kSpeedTable[15] = {0, 2, 5, 15, 30, 60, 120, 300, 900, 1800, 3600, 7200, 14400, 43200,
                                                86400};
    // The view's date never leaves now +- this many days of offset.
    static constexpr double kMaxOffsetDays = 10000.0;

    explicit ViewTime(ViewBase& view) : ViewPart(view) {}

    bool IsPaused() const { return paused_; }
    // Pausing freezes the instant given (the view's time at that moment).
    void SetPaused(bool paused, double frozenJulianDate = 0.0);
    double PausedJulianDate() const { return pausedJulianDate_; }
    int32_t SpeedIndex() const { return speedIndex_; }
    // Clamped to -14..14.
    void SetSpeedIndex(int32_t index);
    // The accelerate and decelerate commands: change the index only while it
    // stays inside -15 < index < 15; NormalSpeed resets it to 0.
    void Accelerate();
    void Decelerate();
    void NormalSpeed() { speedIndex_ = 0; }
    double TimeOffset() const { return timeOffset_; }
    ViewOffsetUnit TimeOffsetUnits() const { return timeOffsetUnit_; }
    // False, nothing changed, for a value that is not a finite number.
    bool SetTimeOffset(double value, ViewOffsetUnit unit);
    // Adds seconds to the edited offset in its unit (nothing for Other or a
    // sum that is not finite), refreshes the time controls (the view's
    // RefreshTimeControls), and wakes the worker when signal is set. The
    // clock tick calls it.
    void AddTimeOffset(double seconds, bool signal);
    // Offset value / unit in days (0 for Other).
    static double OffsetDays(double value, ViewOffsetUnit unit);
    // Now (or the frozen date) plus the committed offsets, clamped to
    // +-10000 days; the offsets count only when the view states usesTimeOffset.
    double GetViewJulianDate() const;
    // The date of the last commit.
    double ViewJulianDate() const;
    // The frame title: "name [date zone]", subtitle and speed (see .cpp).
    QString BuildTitleText() const;
    // Sends the title to the frame unless the view is closing.
    void BuildTitle();
    // The pause command; false when the view has no time control.
    bool TogglePause();
    // The keyboard time control, with Paste (Ctrl+V, Shift+Insert); true
    // when the key was consumed.
    bool HandleTimeKey(QKeyEvent* event);

    // The Time menu's commands (pause, zero, the steps, the speeds): run,
    // enable, and the speed commands' texts (empty for the others). False
    // for any other command.
    bool OnCommand(int commandId);
    bool UpdateCommand(int commandId, bool& enabled, bool& checked) const;
    QString CommandText(int commandId) const;

    // Worker thread, settings lock held: the edited offset and the
    // application's global offset become committed, and the view date
    // moves to the committed time.
    void Commit();
    // Worker thread, during a long computation: the view date moves on to
    // the present view time.
    void AdvanceViewDate();

    // TIMEOFFSET_UNITS and TIMEOFFSET_VALUE. A value that is not a finite
    // number, or lies beyond kMaxViewTimeOffsetDays (ViewElement.h), reads as
    // 0, a unit outside 0-3 as seconds; a missing attribute keeps the member.
    void SaveTimeOffset(pugi::xml_node& properties) const;
    void LoadTimeOffset(const pugi::xml_node& properties);

    // Time offset controls (edit 1088, combo 1089) of the view's own page.
    // Read: false (nothing changed, the page says why) for a value that is
    // not a finite number. Update: while the page is initialised, written
    // with the page's updating mark and the document marked modified.
    bool ReadTimeOffsetControls();
    void RefreshTimeOffsetControls();
    void UpdateTimeOffsetControls();

private:
    bool paused_ = false;
    double pausedJulianDate_ = 0.0;
    int32_t speedIndex_ = 0;
    double timeOffset_ = 0.0;
    ViewOffsetUnit timeOffsetUnit_ = ViewOffsetUnit::Seconds;
    double committedOffsetDays_ = 0.0;
    double committedGlobalOffsetDays_ = 0.0;
    double viewJulianDate_ = 0.0;
    std::chrono::steady_clock::time_point lastTopLevelKey_{};
    bool topLevelKeySeen_ = false;
};
