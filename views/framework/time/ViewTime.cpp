/*
 * Keeps a view's date as a base, either the current time or a frozen instant, plus offsets in
 * days. Edits change only the offset value and unit; Commit turns them into committed days, and
 * GetViewJulianDate reads nothing but those, so an edit shows in the date after the next commit.
 * Menu commands and keys meet in OnCommand, which checks the view's time control before changing
 * anything. The title, the document attributes and the page controls are built from the same
 * members.
 */
#include "views/framework/time/ViewTime.h"

#include "ui/AppText.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/StringIds.h"
#include "model/core/StringTable.h"
#include "model/core/Xml.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewElement.h"
#include "views/framework/ViewServices.h"
#include "views/framework/objects/ViewObjectMessages.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/time/ViewTimeControls.h"
#include "views/framework/ShownText.h"

#include <QComboBox>
#include <QDateTime>
#include <QKeyCombination>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace {

// Shortest time between two accepted presses of T in HandleTimeKey.
constexpr auto kTopLevelKeyInterval = std::chrono::milliseconds(500);


} // namespace

// Only the change from running to paused stores a date, so pausing again keeps the first frozen
// instant. A date that is not finite is replaced by the current time.
void ViewTime::SetPaused(bool paused, double frozenJulianDate)
{
    std::lock_guard lock(view_.HandOver().SettingsLock());
    if (paused && !paused_)
        pausedJulianDate_ = std::isfinite(frozenJulianDate) ? frozenJulianDate : CurrentJulianDate();
    paused_ = paused;
}

void ViewTime::SetSpeedIndex(int32_t index)
{
    speedIndex_ = std::clamp(index, -kMaxSpeedIndex, kMaxSpeedIndex);
}

void ViewTime::Accelerate()
{
    // The same as speedIndex_ < kMaxSpeedIndex: from 13 the test is 14 < 15 and the index becomes
    // 14, where 15 < 15 stops it. The index therefore stays within kSpeedTable.
    if (speedIndex_ + 1 < kMaxSpeedIndex + 1)
        ++speedIndex_;
}

void ViewTime::Decelerate()
{
    // Mirror of Accelerate: -13 still moves to -14, and there -15 > -15 fails.
    if (speedIndex_ - 1 > -(kMaxSpeedIndex + 1))
        --speedIndex_;
}

bool ViewTime::SetTimeOffset(double value, ViewOffsetUnit unit)
{
    if (!std::isfinite(value))
        return false;
    // Value and unit change under one lock, so that Commit on the worker thread cannot pair a new
    // value with the old unit.
    std::lock_guard lock(view_.HandOver().SettingsLock());
    timeOffset_ = value;
    timeOffsetUnit_ = unit;
    return true;
}

// For example 36 hours give 1.5 days and 90 minutes give 0.0625. A value that is not finite counts
// as no offset.
double ViewTime::OffsetDays(double value, ViewOffsetUnit unit)
{
    if (!std::isfinite(value))
        return 0.0;
    switch (unit) {
    case ViewOffsetUnit::Seconds: return value / 86400.0;
    case ViewOffsetUnit::Minutes: return value / 1440.0;
    case ViewOffsetUnit::Hours: return value / 24.0;
    case ViewOffsetUnit::Days: return value;
    case ViewOffsetUnit::Other: break;
    }
    return 0.0;
}

void ViewTime::AddTimeOffset(double seconds, bool signal)
{
    // The step is converted into the unit being edited, so the unit the user chose stays: 60
    // seconds added to an offset in hours add 1/60, about 0.0167.
    double add = 0.0;
    switch (timeOffsetUnit_) {
    case ViewOffsetUnit::Seconds: add = seconds; break;
    case ViewOffsetUnit::Minutes: add = seconds / 60.0; break;
    case ViewOffsetUnit::Hours: add = seconds / 3600.0; break;
    case ViewOffsetUnit::Days: add = seconds / 86400.0; break;
    case ViewOffsetUnit::Other: break;
    }
    // The sum is tested as well as the step, since two finite numbers can overflow to infinity.
    // The worker only reads the edited offset, so the lock is needed for the write alone.
    if (std::isfinite(add) && std::isfinite(timeOffset_ + add)) {
        std::lock_guard lock(view_.HandOver().SettingsLock());
        timeOffset_ += add;
    }
    // Runs even when nothing was added, and after the lock's scope has ended.
    view_.RefreshTimeControls();
    if (signal)
        view_.HandOver().Worker().RequestRecalc();
}

double ViewTime::GetViewJulianDate() const
{
    // Commit and AdvanceViewDate already hold this lock when they call here, so it must be one
    // that the same thread can take again.
    std::lock_guard lock(view_.HandOver().SettingsLock());
    double offset = 0.0;
    if (view_.Capabilities().usesTimeOffset) {
        offset = committedOffsetDays_ + committedGlobalOffsetDays_;
        // The limit applies to the sum: 9000 days of the view's own and 2000 global days give
        // 10000, not 11000. The finite test comes first because clamp would let a NaN through; an
        // infinite sum becomes 0, not the limit.
        offset = std::isfinite(offset) ? std::clamp(offset, -kMaxOffsetDays, kMaxOffsetDays) : 0.0;
    }
    const double base = paused_ ? pausedJulianDate_ : CurrentJulianDate();
    return base + offset;
}

double ViewTime::ViewJulianDate() const
{
    // The worker writes this date, so even the plain read takes the lock.
    std::lock_guard lock(view_.HandOver().SettingsLock());
    return viewJulianDate_;
}

void ViewTime::Commit()
{
    std::lock_guard lock(view_.HandOver().SettingsLock());
    // Both committed offsets must be stored before GetViewJulianDate is called below, because it
    // computes the date from them.
    committedOffsetDays_ = OffsetDays(timeOffset_, timeOffsetUnit_);
    committedGlobalOffsetDays_ = CurrentViewServices().GlobalOffsetDays();
    if (!std::isfinite(committedGlobalOffsetDays_))
        committedGlobalOffsetDays_ = 0.0;
    viewJulianDate_ = GetViewJulianDate();
}

void ViewTime::AdvanceViewDate()
{
    std::lock_guard lock(view_.HandOver().SettingsLock());
    // Uses the offsets of the last Commit; an offset edited during the computation waits for the
    // next one.
    viewJulianDate_ = GetViewJulianDate();
}

QString ViewTime::BuildTitleText() const
{
    // A view without a name shows its title prefix instead.
    const QString lead = ShownName(view_.Name().isEmpty() ? view_.GetTitlePrefix() : view_.Name());
    QString title = lead;
    std::string date;
    const bool local = CurrentViewServices().DisplaysLocalTime();
    // When the date cannot be formatted, the title stays the name alone, without brackets. The
    // date is that of the last commit, the one the view's data was computed for or advanced to.
    if (FormatJulianDate(ViewJulianDate(), date, false, local)) {
        QString zone = Text(IDS_TIME_ZONE_UTC);
        if (local) {
            const QTimeZone system = QTimeZone::systemTimeZone();
            const QDateTime now = QDateTime::currentDateTimeUtc();
            zone = system.displayName(system.isDaylightTime(now) ? QTimeZone::DaylightTime : QTimeZone::StandardTime,
                                      QTimeZone::LongName);
        }
        // The three texts are filled in by one arg call, so a name that itself contains "%2" is
        // kept as it is.
        title = QStringLiteral("%1 [%2 %3]").arg(lead, QString::fromStdString(date), zone);
    }
    if (const QString subtitle = view_.GetSubtitle(); !subtitle.isEmpty())
        title += QStringLiteral(" - ") + ShownName(subtitle);
    // The sign gives the arrow and the size picks the factor: index -3 reads kSpeedTable[3] and
    // shows a left arrow with 15. At index 0 nothing is added, so entry 0 of the table is never
    // shown.
    if (speedIndex_ < 0)
        title += QStringLiteral(" (\u2190 \u00D7%1)").arg(kSpeedTable[-speedIndex_]);
    else if (speedIndex_ > 0)
        title += QStringLiteral(" (\u2192 \u00D7%1)").arg(kSpeedTable[speedIndex_]);
    // Views that pause on their own (a dated SATCAT, space weather) offer no
    // pause to the user, so only a user's pause is named.
    if (paused_ && view_.Capabilities().timeControl)
        title += QStringLiteral(" (%1)").arg(Text(IDS_VIEW_TITLE_PAUSED));
    return title;
}

void ViewTime::BuildTitle()
{
    // A closing view leaves its frame's title alone.
    if (view_.HandOver().Worker().StopEvent().IsSet())
        return;
    view_.PostToFrame(UWM_SET_FRAME_TITLE, 0, MessagePayload::Of(BuildTitleText()));
}

// On resuming, SetPaused ignores the date passed and the base is the current time again, so it
// jumps ahead by the length of the pause. HandleTimeKey returns the result as its answer for P.
bool ViewTime::TogglePause()
{
    if (!view_.Capabilities().timeControl)
        return false;
    // The base date freezes; the offsets stay on top of it, so the shown date
    // does not move.
    SetPaused(!paused_, CurrentJulianDate());
    view_.HandOver().Worker().RequestRecalc();
    return true;
}

namespace {

// The time steps by the keys the Time menu names ("Plus", "SHIFT+Plus", ...).
struct TimeStepKey {
    QKeyCombination keys;
    int command;
};
// Compared for exact equality with the typed combination, so each accepted mix of Shift and Ctrl
// needs an entry of its own.
constexpr TimeStepKey kTimeStepKeys[] = {
    {QKeyCombination(Qt::Key_Plus), command_id::kTimeAddMinute},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Plus), command_id::kTimeAddHour},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Plus), command_id::kTimeAddDay},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Plus), command_id::kTimeAddSecond},
    {QKeyCombination(Qt::Key_Minus), command_id::kTimeSubtractMinute},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Minus), command_id::kTimeSubtractHour},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Minus), command_id::kTimeSubtractDay},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Minus), command_id::kTimeSubtractSecond},
    // The main keys' plus key unshifted types '=' on US-like layouts, and the
    // minus key shifted types '_' on most: both still name their key.
    {QKeyCombination(Qt::Key_Equal), command_id::kTimeAddMinute},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Equal), command_id::kTimeAddDay},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Underscore), command_id::kTimeSubtractHour},
    {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Underscore), command_id::kTimeSubtractSecond},
};

// The key with Shift and Ctrl. Shift always counts, on the keypad and on the
// main keys alike: Shift with the main keys' plus key ('+' as Shift+= on a US
// keyboard) is "SHIFT+Plus" as the keypad's is.
QKeyCombination TypedKeyCombination(const QKeyEvent& event)
{
    // Dropping the other modifiers matters for the keypad: Qt marks its keys with KeypadModifier,
    // which would make the exact comparison with the table fail.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    return QKeyCombination(modifiers, static_cast<Qt::Key>(event.key()));
}

// The time-step command the Time menu names for the key; 0 for none.
int TimeStepCommandForKey(const QKeyEvent& event)
{
    const QKeyCombination typed = TypedKeyCombination(event);
    for (const TimeStepKey& step : kTimeStepKeys)
        if (step.keys == typed)
            return step.command;
    // HandleTimeKey tests the result as a condition, so no step command may have the id 0.
    return 0;
}

} // namespace

bool ViewTime::HandleTimeKey(QKeyEvent* event)
{
    // Paste: the view frame binds it in a floating frame's menu only; a view
    // in the main window's workspace answers it here.
    if (event->matches(QKeySequence::Paste) ||
        (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
        bool enabled = false;
        bool checked = false;
        if (view_.UpdateCommand(command_id::kPaste, enabled, checked) && enabled)
            view_.Objects().PasteFromClipboard();
        // The key counts as consumed even when pasting is disabled.
        return true;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    // OnCommand accepts a step without time control and does nothing, so these keys are consumed
    // in such a view too.
    if (const int command = TimeStepCommandForKey(*event)) {
        view_.OnCommand(command);
        return true;
    }
    switch (event->key()) {
    case Qt::Key_A:
        // Shift+A accelerates, Ctrl+Shift+A decelerates and A alone does nothing. The key is
        // reported as not consumed in all three cases.
        if (shift)
            view_.OnCommand(ctrl ? command_id::kTimeDecelerate : command_id::kTimeAccelerate);
        return false;
    case Qt::Key_E: view_.Sheet().ShowProperties(true, 0, false); return false;
    case Qt::Key_N:
        if (!view_.Capabilities().timeControl)
            return false;
        view_.OnCommand(command_id::kTimeNormalSpeed);
        return true;
    case Qt::Key_P: return TogglePause();
    case Qt::Key_T: {
        const auto now = std::chrono::steady_clock::now();
        // The time is stored only for accepted presses, so a held key repeats the command at
        // intervals instead of being blocked for good: presses at 0, 300 and 600 ms run at 0 and
        // 600. The flag lets the first press through, because the default time point is the
        // clock's epoch and may lie less than the interval back.
        if (topLevelKeySeen_ && now - lastTopLevelKey_ < kTopLevelKeyInterval)
            return false;
        topLevelKeySeen_ = true;
        lastTopLevelKey_ = now;
        view_.OnCommand(command_id::kTopLevel);
        return true;
    }
    case Qt::Key_Z: view_.OnCommand(command_id::kTimeZero); return true;
    default: return false;
    }
}

// ---- Commands --------------------------------------------------------------------

bool ViewTime::OnCommand(int commandId)
{
    // Returns true without time control as well, because the result tells whether the command is
    // known here, not whether it did anything.
    auto step = [this](double seconds) {
        if (view_.Capabilities().timeControl)
            AddTimeOffset(seconds, true);
        return true;
    };
    switch (commandId) {
    case command_id::kTimePause: TogglePause(); return true;
    case command_id::kTimeZero:
        // Zero with a value already 0 changes and marks nothing.
        if (view_.Capabilities().timeControl && timeOffset_ != 0.0) {
            // Keeps the unit and clears only the view's own offset; the global offset still counts
            // in the view date.
            SetTimeOffset(0.0, timeOffsetUnit_);
            view_.RefreshTimeControls();
            CurrentViewServices().SetModified();
            view_.HandOver().Worker().RequestRecalc();
        }
        return true;
    case command_id::kTimeAddSecond: return step(1);
    case command_id::kTimeAddMinute: return step(60);
    case command_id::kTimeAddHour: return step(3600);
    case command_id::kTimeAddDay: return step(86400);
    case command_id::kTimeSubtractSecond: return step(-1);
    case command_id::kTimeSubtractMinute: return step(-60);
    case command_id::kTimeSubtractHour: return step(-3600);
    case command_id::kTimeSubtractDay: return step(-86400);
    // The speed commands only move the index and request no recalculation.
    case command_id::kTimeNormalSpeed:
        if (view_.Capabilities().timeControl)
            NormalSpeed();
        return true;
    case command_id::kTimeAccelerate:
        if (view_.Capabilities().timeControl)
            Accelerate();
        return true;
    case command_id::kTimeDecelerate:
        if (view_.Capabilities().timeControl)
            Decelerate();
        return true;
    default: return false;
    }
}

bool ViewTime::UpdateCommand(int commandId, bool& enabled, bool& checked) const
{
    const bool time = view_.Capabilities().timeControl;
    // Cleared before the switch, so it is also false for a command not known here, while enabled
    // is then left as the caller set it.
    checked = false;
    switch (commandId) {
    case command_id::kTimePause:
        enabled = time;
        checked = paused_;
        return true;
    case command_id::kTimeZero:
    case command_id::kTimeAddSecond:
    case command_id::kTimeAddMinute:
    case command_id::kTimeAddHour:
    case command_id::kTimeAddDay:
    case command_id::kTimeSubtractSecond:
    case command_id::kTimeSubtractMinute:
    case command_id::kTimeSubtractHour:
    case command_id::kTimeSubtractDay: enabled = time; return true;
    case command_id::kTimeNormalSpeed: enabled = time && speedIndex_ != 0; return true;
    // The same bounds as in Accelerate and Decelerate, so the entry greys out exactly where the
    // command would stop having an effect.
    case command_id::kTimeAccelerate: enabled = time && speedIndex_ + 1 < kMaxSpeedIndex + 1; return true;
    case command_id::kTimeDecelerate: enabled = time && speedIndex_ - 1 > -(kMaxSpeedIndex + 1); return true;
    default: return false;
    }
}

// The wording follows what the step does at the present index. At -3, accelerating leads to -2,
// which is a slower reverse; at 1, decelerating leads to 0, but at 0 it starts the reverse. That
// is why one test is against 0 and the other against 1.
QString ViewTime::CommandText(int commandId) const
{
    if (commandId == command_id::kTimeAccelerate)
        return Text(speedIndex_ < 0 ? IDS_VIEW_DECELERATE_REVERSE : IDS_VIEW_ACCELERATE_FORWARD);
    if (commandId == command_id::kTimeDecelerate)
        return Text(speedIndex_ < 1 ? IDS_VIEW_ACCELERATE_REVERSE : IDS_VIEW_DECELERATE_FORWARD);
    return {};
}

// ---- Persistence -------------------------------------------------------------------

void ViewTime::SaveTimeOffset(pugi::xml_node& properties) const
{
    // Other has no number in the document and is written as 0, the number for seconds.
    const int unit = timeOffsetUnit_ == ViewOffsetUnit::Other ? 0 : static_cast<int>(timeOffsetUnit_);
    SetAttributeInt(properties, "TIMEOFFSET_UNITS", unit);
    SetAttributeDoubleExact(properties, "TIMEOFFSET_VALUE", std::isfinite(timeOffset_) ? timeOffset_ : 0.0);
}

void ViewTime::LoadTimeOffset(const pugi::xml_node& properties)
{
    // Starting from the present members lets a missing attribute keep its value.
    double value = timeOffset_;
    int unit = timeOffsetUnit_ == ViewOffsetUnit::Other ? 0 : static_cast<int>(timeOffsetUnit_);
    ReadViewTimeOffset(properties, value, unit);
    SetTimeOffset(value, static_cast<ViewOffsetUnit>(unit));
}

// ---- Own page controls -------------------------------------------------------------

bool ViewTime::ReadTimeOffsetControls()
{
    ViewPropertyPage* page = view_.GetOwnPage();
    // Without an own page there is nothing to refuse, so the caller may go on.
    if (!page)
        return true;
    auto* edit = page->Control<QLineEdit>(ViewTimeControls::kValueEditId);
    auto* combo = page->Control<QComboBox>(ViewTimeControls::kUnitComboId);
    // Read works on copies, so a refused text leaves the members untouched; the copied unit also
    // stands when the page has no combo.
    double value = timeOffset_;
    ViewOffsetUnit unit = timeOffsetUnit_;
    if (!ViewTimeControls::Read(edit, combo, value, unit)) {
        page->ReportRefusal(edit, Text(IDS_FIELD_TIME_OFFSET), Text(IDS_RANGE_FINITE_NUMBER));
        return false;
    }
    SetTimeOffset(value, unit);
    return true;
}

void ViewTime::RefreshTimeOffsetControls()
{
    if (ViewPropertyPage* page = view_.GetOwnPage())
        ViewTimeControls::Write(page->Control<QLineEdit>(ViewTimeControls::kValueEditId),
                                page->Control<QComboBox>(ViewTimeControls::kUnitComboId), timeOffset_,
                                timeOffsetUnit_);
}

void ViewTime::UpdateTimeOffsetControls()
{
    ViewPropertyPage* page = view_.GetOwnPage();
    if (!page || !page->IsInitialized())
        return;
    // RefreshTimeOffsetControls alone writes without the updating mark. A page not yet initialised
    // returns above, so the document is not marked modified either.
    page->WhileUpdating([this] { RefreshTimeOffsetControls(); });
    CurrentViewServices().SetModified();
}
