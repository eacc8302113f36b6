// View time: offsets in their units, the clamp, pause, the speed table in
// titles and menus, the time keys and commands, and the title's zone.

#include "view_base_support.h"

#include "model/astro/DateTimeFormat.h"
#include "model/astro/TimeHelpers.h"

#include <QKeyEvent>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace viewtest {
namespace {

// Checks the time state of a single view that sits in no frame: its offset, speed and pause, the
// keys and commands that change them, and the title built from them. Offset, speed and pause can
// be read back as soon as they are set, while the tests read the view's date after Commit. That
// date is a base, either the current time or a fixed paused date, plus the view's own offset and
// the global one, held within limits. The services are global and must be set while a view is in
// use, so each test sets them first and clears them only after its view is gone.
constexpr double kJ2000 = 2451545.0;

// The fixture has the same name as the class that holds the speed table, so inside this namespace
// that class is reached as ::ViewTime.
class ViewTime : public ::testing::Test {
protected:
    void SetUp() override { SetViewServices(&services_); }
    void TearDown() override
    {
        // The view is destroyed while the services are still set, and only then are they cleared.
        view_.reset();
        SetViewServices(nullptr);
    }
    // The view's date with the edited settings committed, paused at J2000.
    double DateAtJ2000()
    {
        // The date passed here is the base, and the offsets are still added to it: with an offset
        // of 2 days the result is J2000 plus 2. Pausing with the P key differs, as it keeps the
        // date already shown.
        view_->Time().SetPaused(true, kJ2000);
        view_->Commit();
        return view_->Time().GetViewJulianDate();
    }
    // Hands the key straight to the time handler, past Qt's own dispatch, and returns whether the
    // handler consumed it.
    bool Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        return view_->Time().HandleTimeKey(&event);
    }

    TestServices services_;
    // Built together with the fixture, so its constructor runs before SetUp has set the services.
    std::unique_ptr<CountingView> view_ = std::make_unique<CountingView>();
};

TEST_F(ViewTime, OffsetsInTheirUnits)
{
    struct Case {
        ViewOffsetUnit unit;
        double value;
        double addSeconds;
        double expected;
    };
    // The added amount is in seconds and is converted to the unit of the stored offset: 30 seconds
    // on 10 minutes give 10.5, and 1800 on 1 hour give 1.5. The unit Other has no conversion, so
    // its value stays at 4.
    const Case cases[] = {
        {ViewOffsetUnit::Minutes, 10, 30, 10.5},
        {ViewOffsetUnit::Days, 2, 30, 2 + 30 / 86400.0},
        {ViewOffsetUnit::Seconds, 0, -1, -1},
        {ViewOffsetUnit::Hours, 1, 1800, 1.5},
        {ViewOffsetUnit::Other, 4, 3600, 4},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view_->Time().SetTimeOffset(c.value, c.unit));
        view_->Time().AddTimeOffset(c.addSeconds, false);
        EXPECT_DOUBLE_EQ(view_->Time().TimeOffset(), c.expected) << static_cast<int>(c.unit);
    }
}

TEST_F(ViewTime, DateClampsPausesAndIgnoresOffsetsWhenUnused)
{
    struct Case {
        double value;
        ViewOffsetUnit unit;
        double globalDays;
        bool usesOffset;
        double expectedDays;
    };
    // The view's own offset and the global one are summed in days, so 36 hours and half a day give
    // 2. The sum is held within 10000 days either way. A view that uses no offset ignores both,
    // which turns 5 and 3 into 0, and the unit Other adds nothing to the date.
    const Case cases[] = {
        {20000, ViewOffsetUnit::Days, 0, true, 10000},
        {-20000, ViewOffsetUnit::Days, 0, true, -10000},
        {36, ViewOffsetUnit::Hours, 0.5, true, 2},
        {90, ViewOffsetUnit::Minutes, 0, true, 90 / 1440.0},
        {5, ViewOffsetUnit::Days, 3, false, 0},
        {5, ViewOffsetUnit::Other, 0, true, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view_->Time().SetTimeOffset(c.value, c.unit));
        services_.globalOffsetDays = c.globalDays;
        view_->Restate([&c](ViewCapabilities& capabilities) { capabilities.usesTimeOffset = c.usesOffset; });
        EXPECT_NEAR(DateAtJ2000() - kJ2000, c.expectedDays, 1e-9) << c.value;
        // Ends the pause so that the next case sets its fixed date from a running view.
        view_->Time().SetPaused(false);
    }
}

TEST_F(ViewTime, NonFiniteOffsetsAreRefusedAndTheDateIsNeverNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(view_->Time().SetTimeOffset(3, ViewOffsetUnit::Days));
    EXPECT_FALSE(view_->Time().SetTimeOffset(nan, ViewOffsetUnit::Days));
    EXPECT_FALSE(view_->Time().SetTimeOffset(inf, ViewOffsetUnit::Seconds));
    // A refused value leaves the stored offset as it was.
    EXPECT_EQ(view_->Time().TimeOffset(), 3);
    // Adding the largest double to itself overflows to infinity, so the sum has to be kept finite
    // when it is stored, not only when the date is worked out.
    view_->Time().SetTimeOffset(std::numeric_limits<double>::max(), ViewOffsetUnit::Seconds);
    view_->Time().AddTimeOffset(std::numeric_limits<double>::max(), false);
    EXPECT_TRUE(std::isfinite(view_->Time().TimeOffset()));
    // A NaN spreads through any sum it enters, so it must not reach the stored offset.
    view_->Time().AddTimeOffset(nan, false);
    EXPECT_TRUE(std::isfinite(view_->Time().TimeOffset()));
    services_.globalOffsetDays = nan;
    EXPECT_TRUE(std::isfinite(DateAtJ2000()));
    // The huge offset from above is still set and is cut to 10000 days. The NaN in the global
    // offset must not get past that limit, where ordinary comparisons with NaN are all false.
    EXPECT_NEAR(DateAtJ2000() - kJ2000, 10000, 1e-9);
}

TEST_F(ViewTime, SpeedTitlesMenuTextsAndLimits)
{
    struct Case {
        int index;
        const char* titleEnd;
        bool accelerate;
        bool decelerate;
        const char* accelerateText;
        const char* decelerateText;
    };
    // The wording follows the direction in which a step leads. At 14 and 3 a step up is faster and
    // a step down slower, and at -1 and -14 it is the other way round. At 0 both steps speed up,
    // one forward and one in reverse, and the title shows no speed. The commands are disabled only
    // at the ends, 14 and -14.
    const Case cases[] = {
        {14, " (\u2192 \u00D786400)", false, true, "Accelerate forward\t(SHIFT+A)", "Decelerate forward\t(CTRL+SHIFT+A)"},
        {-1, " (\u2190 \u00D72)", true, true, "Decelerate reverse\t(SHIFT+A)", "Accelerate reverse\t(CTRL+SHIFT+A)"},
        {-14, " (\u2190 \u00D786400)", true, false, "Decelerate reverse\t(SHIFT+A)", "Accelerate reverse\t(CTRL+SHIFT+A)"},
        {3, " (\u2192 \u00D715)", true, true, "Accelerate forward\t(SHIFT+A)", "Decelerate forward\t(CTRL+SHIFT+A)"},
        {0, "]", true, true, "Accelerate forward\t(SHIFT+A)", "Accelerate reverse\t(CTRL+SHIFT+A)"},
    };
    view_->SetName(QStringLiteral("Speedy"));
    // Called for its effect, not its result: it pauses the view at a fixed date and commits it.
    DateAtJ2000();
    for (const Case& c : cases) {
        view_->Time().SetSpeedIndex(c.index);
        // The fixture's fixed date is a paused view, which the title names last.
        const QString end = QString::fromUtf8(c.titleEnd) + QStringLiteral(" (paused)");
        // The arrows and the multiplication sign are read as UTF-8, so the compiler has to encode
        // plain string literals that way.
        EXPECT_TRUE(view_->Time().BuildTitleText().endsWith(end)) << view_->Time().BuildTitleText().toStdString();
        bool enabled = false;
        bool checked = false;
        ASSERT_TRUE(view_->UpdateCommand(command_id::kTimeAccelerate, enabled, checked));
        EXPECT_EQ(enabled, c.accelerate) << c.index;
        ASSERT_TRUE(view_->UpdateCommand(command_id::kTimeDecelerate, enabled, checked));
        EXPECT_EQ(enabled, c.decelerate) << c.index;
        EXPECT_EQ(view_->CommandText(command_id::kTimeAccelerate), QString::fromUtf8(c.accelerateText)) << c.index;
        EXPECT_EQ(view_->CommandText(command_id::kTimeDecelerate), QString::fromUtf8(c.decelerateText)) << c.index;
    }
    // One step up from -1 lands on 0, and a step up from 14 stays at 14.
    view_->Time().SetSpeedIndex(-1);
    view_->OnCommand(command_id::kTimeAccelerate);
    EXPECT_EQ(view_->Time().SpeedIndex(), 0);
    view_->Time().SetSpeedIndex(14);
    view_->OnCommand(command_id::kTimeAccelerate);
    EXPECT_EQ(view_->Time().SpeedIndex(), 14);
    // An index beyond the table must not be stored, because the speed factor is looked up by it.
    view_->Time().SetSpeedIndex(99);
    EXPECT_EQ(view_->Time().SpeedIndex(), 14);
}

TEST_F(ViewTime, KeysAndCommands)
{
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        bool consumed;
        double offsetSeconds;
    };
    const Qt::KeyboardModifiers shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // Without modifiers a step is a minute, with Shift an hour, with Ctrl a day and with both a
    // second. The keypad flag changes nothing, and neither does missing text, which is usual when
    // Ctrl is held.
    const Case cases[] = {
        {Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), true, 60},
        {Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier, QStringLiteral("+"), true, 3600},
        {Qt::Key_Plus, Qt::ControlModifier, QString(), true, 86400},
        {Qt::Key_Plus, shiftCtrl | Qt::KeypadModifier, QString(), true, 1},
        {Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"), true, 60},
        {Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), true, -60},
        {Qt::Key_Minus, Qt::ShiftModifier | Qt::KeypadModifier, QString(), true, -3600},
        {Qt::Key_Minus, Qt::ControlModifier, QString(), true, -86400},
        {Qt::Key_Minus, shiftCtrl | Qt::KeypadModifier, QString(), true, -1},
        {Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"), false, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(view_->Time().SetTimeOffset(0, ViewOffsetUnit::Seconds));
        // Reset after the offset is set, so that the event tells about the key alone.
        view_->HandOver().Worker().RecalcEvent().ResetEvent();
        EXPECT_EQ(Key(c.key, c.modifiers, c.text), c.consumed) << c.key << " " << int(c.modifiers);
        EXPECT_DOUBLE_EQ(view_->Time().TimeOffset(), c.offsetSeconds) << c.key << " " << int(c.modifiers);
        // A key that moves the offset must wake the worker for a new calculation, and a key that
        // does nothing must not.
        EXPECT_EQ(view_->HandOver().Worker().RecalcEvent().IsSet(), c.offsetSeconds != 0);
    }

    // Shift+A accelerates, Ctrl+Shift+A decelerates; neither is consumed.
    view_->Time().SetSpeedIndex(0);
    // The speed goes from 0 to 1, then two steps down pass 0 and reach -1, and N returns it to 0.
    EXPECT_FALSE(Key(Qt::Key_A, Qt::ShiftModifier));
    EXPECT_EQ(view_->Time().SpeedIndex(), 1);
    EXPECT_FALSE(Key(Qt::Key_A, shiftCtrl));
    EXPECT_FALSE(Key(Qt::Key_A, shiftCtrl));
    EXPECT_EQ(view_->Time().SpeedIndex(), -1);
    EXPECT_TRUE(Key(Qt::Key_N));
    EXPECT_EQ(view_->Time().SpeedIndex(), 0);

    // Pause toggles and freezes the date.
    EXPECT_TRUE(Key(Qt::Key_P));
    EXPECT_TRUE(view_->Time().IsPaused());
    EXPECT_TRUE(Key(Qt::Key_P));
    EXPECT_FALSE(view_->Time().IsPaused());

    // Two T presses in a row toggle the frame once.
    EXPECT_TRUE(Key(Qt::Key_T));
    // The repeated press is not consumed either, so the caller can tell that nothing was done.
    EXPECT_FALSE(Key(Qt::Key_T));
    EXPECT_EQ(services_.toggles, 1);

    // Zero: with 0 nothing is marked; otherwise the value goes, unit kept.
    view_->Time().SetTimeOffset(0, ViewOffsetUnit::Hours);
    // Z on an offset that is already 0 must not mark the settings as modified, since nothing would
    // change.
    const int modified = services_.modified;
    EXPECT_TRUE(Key(Qt::Key_Z));
    EXPECT_EQ(services_.modified, modified);
    view_->Time().SetTimeOffset(5, ViewOffsetUnit::Hours);
    EXPECT_TRUE(Key(Qt::Key_Z));
    EXPECT_EQ(view_->Time().TimeOffset(), 0);
    EXPECT_EQ(view_->Time().TimeOffsetUnits(), ViewOffsetUnit::Hours);
    // The count was taken before the offset was set to 5, so setting it and clearing it with Z add
    // one mark between them.
    EXPECT_EQ(services_.modified, modified + 1);
}

// The Time menu's keys on every keyboard, typed at the view as a user types
// them: the keypad's keys, the main keys as a US layout gives them ('=' on
// the plus key, '+' as Shift+=, '_' as Shift+minus) and as a German layout
// gives them ('+' and '-' keys of their own, Shift+'+' typing '*'). Each case
// goes to the key handler with the text the layout carries and to the view
// as a key click.
TEST_F(ViewTime, TimeStepKeysOnTheKeypadAndTheMainKeys)
{
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers keypad = Qt::KeypadModifier;
    // An offset of 0 marks a key that must be left alone: the handler has to return false for it
    // and the offset must not move.
    struct Case {
        const char* name; // the layout, and the key as the menu names it
        Qt::Key key;      // what the layout's key event carries
        Qt::KeyboardModifiers modifiers;
        QString text;
        double offsetSeconds;
    } const cases[] = {
        {"keypad Plus", Qt::Key_Plus, keypad, QStringLiteral("+"), 60},
        {"keypad SHIFT+Plus", Qt::Key_Plus, shift | keypad, QStringLiteral("+"), 3600},
        {"keypad CTRL+Plus", Qt::Key_Plus, ctrl | keypad, QString(), 86400},
        {"keypad CTRL+SHIFT+Plus", Qt::Key_Plus, ctrl | shift | keypad, QString(), 1},
        {"keypad Minus", Qt::Key_Minus, keypad, QStringLiteral("-"), -60},
        {"keypad SHIFT+Minus", Qt::Key_Minus, shift | keypad, QStringLiteral("-"), -3600},
        {"keypad CTRL+Minus", Qt::Key_Minus, ctrl | keypad, QString(), -86400},
        {"keypad CTRL+SHIFT+Minus", Qt::Key_Minus, ctrl | shift | keypad, QString(), -1},
        {"US Plus (=)", Qt::Key_Equal, Qt::NoModifier, QStringLiteral("="), 60},
        {"US SHIFT+Plus (+)", Qt::Key_Plus, shift, QStringLiteral("+"), 3600},
        {"US CTRL+Plus (=)", Qt::Key_Equal, ctrl, QString(), 86400},
        {"US CTRL+SHIFT+Plus (+)", Qt::Key_Plus, ctrl | shift, QString(), 1},
        {"US Minus", Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), -60},
        {"US SHIFT+Minus (_)", Qt::Key_Underscore, shift, QStringLiteral("_"), -3600},
        {"US CTRL+Minus", Qt::Key_Minus, ctrl, QString(), -86400},
        {"US CTRL+SHIFT+Minus (_)", Qt::Key_Underscore, ctrl | shift, QString(), -1},
        {"German Plus", Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"), 60},
        {"German CTRL+Plus", Qt::Key_Plus, ctrl, QString(), 86400},
        {"German Minus", Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"), -60},
        {"German CTRL+Minus", Qt::Key_Minus, ctrl, QString(), -86400},
        {"German Shift+'+' types '*'", Qt::Key_Asterisk, shift, QStringLiteral("*"), 0},
        {"a plain _ names no key", Qt::Key_Underscore, Qt::NoModifier, QStringLiteral("_"), 0},
        {"Shift+= names no key", Qt::Key_Equal, shift, QString(), 0},
    };
    // The clicks below go through Qt to the widget itself, so it is given a size and shown first.
    view_->resize(200, 100);
    view_->show();
    for (const Case& c : cases) {
        ASSERT_TRUE(view_->Time().SetTimeOffset(0, ViewOffsetUnit::Seconds));
        EXPECT_EQ(Key(c.key, c.modifiers, c.text), c.offsetSeconds != 0) << c.name;
        EXPECT_DOUBLE_EQ(view_->Time().TimeOffset(), c.offsetSeconds) << c.name;
        // Back to 0 before the click, or the step from the direct call would be counted twice.
        ASSERT_TRUE(view_->Time().SetTimeOffset(0, ViewOffsetUnit::Seconds));
        QTest::keyClick(view_.get(), c.key, c.modifiers);
        EXPECT_DOUBLE_EQ(view_->Time().TimeOffset(), c.offsetSeconds) << c.name << " clicked";
    }
    // The sequences as the menu texts and a shortcut editor write them.
    struct Sequence {
        const char* keys;
        double offsetSeconds;
    } const sequences[] = {
        {"+", 60},        {"Shift++", 3600}, {"Ctrl++", 86400}, {"=", 60},
        {"-", -60},       {"Shift+_", -3600}, {"Ctrl+-", -86400},
    };
    // In these strings the last character is the key and what comes before it are the modifiers,
    // so Ctrl++ is the plus key with Ctrl and gives a day, not a second.
    for (const Sequence& s : sequences) {
        ASSERT_TRUE(view_->Time().SetTimeOffset(0, ViewOffsetUnit::Seconds));
        QTest::keySequence(view_.get(), QKeySequence(QString::fromLatin1(s.keys)));
        EXPECT_DOUBLE_EQ(view_->Time().TimeOffset(), s.offsetSeconds) << s.keys;
    }
}

TEST_F(ViewTime, APausedViewSaysSoInItsTitle)
{
    view_->Time().SetPaused(true, kJ2000);
    view_->Commit();
    // The bracket directly before the pause shows that speed 0 adds no text of its own.
    EXPECT_TRUE(view_->Time().BuildTitleText().endsWith(QStringLiteral("] (paused)")))
        << view_->Time().BuildTitleText().toStdString();
    // Speed and pause together: the speed, then the pause.
    view_->Time().SetSpeedIndex(3);
    EXPECT_TRUE(view_->Time().BuildTitleText().endsWith(QStringLiteral(" (\u2192 \u00D715) (paused)")))
        << view_->Time().BuildTitleText().toStdString();
    view_->Time().SetSpeedIndex(0);
    view_->Time().SetPaused(false);
    EXPECT_FALSE(view_->Time().BuildTitleText().contains(QStringLiteral("paused")));
    // The P key pauses and the title follows.
    EXPECT_TRUE(Key(Qt::Key_P));
    EXPECT_TRUE(view_->Time().BuildTitleText().endsWith(QStringLiteral(" (paused)")));
    // A view without time control that pauses itself (a dated box score)
    // names no pause the user could undo.
    view_->Restate([](ViewCapabilities& c) { c.timeControl = false; });
    EXPECT_FALSE(view_->Time().BuildTitleText().contains(QStringLiteral("paused")));
}

// Regression: pausing froze the view's date, offsets included, and then
// added the offsets again (a view 3,248 days back jumped another 3,248).
TEST_F(ViewTime, PauseKeepsTheShownDate)
{
    struct Case {
        const char* name;
        double offsetDays;
        int speedIndex; // run this fast for a few ticks before pausing
    } const cases[] = {
        {"no offset", 0.0, 0},
        {"3,248 days back", -3248.0, 0},
        {"a day ahead", 1.0, 0},
        {"after a run at x86400", 0.0, 14},
        {"after a reverse run at x3600 with an offset", 20.0, -10},
    };
    for (const Case& c : cases) {
        // A fresh view for each case, so that no offset, speed or pause carries over from the one
        // before.
        view_ = std::make_unique<CountingView>();
        ASSERT_TRUE(view_->Time().SetTimeOffset(c.offsetDays, ViewOffsetUnit::Days));
        view_->Time().SetSpeedIndex(c.speedIndex);
        view_->Commit();
        // Ticks of one second as the clock applies the speed.
        const double factor = ::ViewTime::kSpeedTable[std::abs(c.speedIndex)];
        const double sign = c.speedIndex < 0 ? -1.0 : 1.0;
        for (int tick = 0; tick < 5 && factor != 0.0; ++tick) {
            // The clock itself already moves the view by one second a tick, so the offset takes
            // only the rest. At x86400 that is 86399 seconds, and in reverse at x3600 it is -3601,
            // which makes the view go back 3600.
            view_->Time().AddTimeOffset(sign * factor - 1.0, false);
            view_->Commit();
        }
        const double shown = view_->Time().ViewJulianDate();
        ASSERT_TRUE(Key(Qt::Key_P)) << c.name;
        view_->Commit();
        // Julian dates count days, so the difference is turned into seconds. One second is allowed
        // because real time passes between the two readings.
        EXPECT_NEAR((view_->Time().ViewJulianDate() - shown) * 86400.0, 0.0, 1.0) << c.name << " (seconds)";
        // Still there a little later, and back to running at now + offset.
        view_->Commit();
        EXPECT_NEAR((view_->Time().ViewJulianDate() - shown) * 86400.0, 0.0, 1.0) << c.name << " (seconds)";
        ASSERT_TRUE(Key(Qt::Key_P)) << c.name;
        view_->Commit();
        // Resuming must not jump either: the running view goes on from the date it showed, with
        // its offset still in effect.
        EXPECT_NEAR((view_->Time().ViewJulianDate() - shown) * 86400.0, 0.0, 1.0) << c.name << " running again";
    }
}

TEST_F(ViewTime, WithoutTimeControlTheKeysGoOn)
{
    // Taking away time control has to disable the keys and the menu commands alike, though the
    // view still knows the commands.
    view_->Restate([](ViewCapabilities& c) { c.timeControl = false; });
    EXPECT_FALSE(Key(Qt::Key_P));
    EXPECT_FALSE(view_->Time().IsPaused());
    EXPECT_FALSE(Key(Qt::Key_N));
    view_->Time().SetTimeOffset(0, ViewOffsetUnit::Seconds);
    // The offset is what counts here; whether the key was consumed is not checked.
    Key(Qt::Key_Plus, Qt::NoModifier, QStringLiteral("+"));
    EXPECT_EQ(view_->Time().TimeOffset(), 0);
    // Starts as true, so the false expected below can only come from UpdateCommand. Its return
    // value says that the command is known, not that it is available.
    bool enabled = true;
    bool checked = false;
    ASSERT_TRUE(view_->UpdateCommand(command_id::kTimePause, enabled, checked));
    EXPECT_FALSE(enabled);
}

TEST(ViewTimeTitle, Utc)
{
    TestServices services;
    SetViewServices(&services);
    {
        // The view has its own block so that it is destroyed before the services are cleared.
        CountingView view;
        view.Time().SetPaused(true, kJ2000);
        view.Commit();
        std::string date;
        // The expected date comes from the formatter itself, so this test is about what the title
        // puts around it: the name, the zone and the pause.
        ASSERT_TRUE(FormatJulianDate(kJ2000, date, false, false));
        // Without a name of its own the view calls itself View.
        EXPECT_EQ(view.Time().BuildTitleText(),
                  QStringLiteral("View: [%1 UTC] (paused)").arg(QString::fromStdString(date)));
        view.SetName(QStringLiteral("ISS"));
        EXPECT_EQ(view.Time().BuildTitleText(), QStringLiteral("ISS [%1 UTC] (paused)").arg(QString::fromStdString(date)));
    }
    SetViewServices(nullptr);
}

// Run by its own CTest entry with TZ=Europe/Berlin: the date in the zone
// (13:00 in winter at J2000) and the zone's name.
TEST(ViewTimeTitle, LocalZone)
{
    // The expected zone is fixed, so on a computer in another zone the checks would fail; without
    // the variable the test is skipped.
    if (qEnvironmentVariableIsEmpty("SKYVANE_TEST_LOCAL_ZONE"))
        GTEST_SKIP() << "runs with TZ set";
    TestServices services;
    services.local = true;
    SetViewServices(&services);
    // The display zone is set apart from the services and outlives them, so it is put back to UTC
    // at the end. The checks in between do not return early, so that line is reached.
    SetDisplayTimeZone(kDisplayTimeZoneLocal);
    {
        CountingView view;
        view.SetName(QStringLiteral("ISS"));
        view.Time().SetPaused(true, kJ2000);
        view.Commit();
        const QTimeZone zone = QTimeZone::systemTimeZone();
        EXPECT_EQ(zone.id(), QByteArray("Europe/Berlin"));
        // The zone's long name depends on whether daylight time is in force today, not on the
        // view's date, and on the system's language. It is therefore worked out here instead of
        // being written as fixed text.
        const QString name = zone.displayName(
            zone.isDaylightTime(QDateTime::currentDateTimeUtc()) ? QTimeZone::DaylightTime : QTimeZone::StandardTime,
            QTimeZone::LongName);
        const QString title = view.Time().BuildTitleText();
        EXPECT_TRUE(title.endsWith(QStringLiteral(" %1] (paused)").arg(name))) << title.toStdString();
        EXPECT_FALSE(title.contains(QStringLiteral("UTC"))) << title.toStdString();
        EXPECT_TRUE(title.startsWith(QStringLiteral("ISS [2000-01-01 13:00:00 "))) << title.toStdString();
    }
    SetDisplayTimeZone(kDisplayTimeZoneUtc);
    SetViewServices(nullptr);
}

} // namespace
} // namespace viewtest
