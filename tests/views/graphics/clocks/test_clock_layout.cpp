/*
 * Checks the text, font fitting, hand and tick geometry, redraw rule and Qt format conversion of
 * the clocks, without opening a window. Text measuring is handed to the fitting functions as a
 * callable, so the tests pass simple measurers whose sizes can be worked out by hand. Fitting runs
 * in two stages: FitFontSize searches for the largest size that fits, then ApplyCommittedFontSize
 * adjusts it by the user's setting and keeps it at 1 or more.
 */
#include "views/graphics/clocks/ClockLayout.h"

#include "model/astro/TimeHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace skyvane;
using namespace skyvane::clocks;

namespace {

// Chains the two steps behind a digital clock: the date and time pictures become one text joined
// by a space, then the label is placed around it.
std::string ClockText(const ClockSettings& s, const SystemTime& t)
{
    std::string text;
    FormatDateTimePictures(t, s.dateFormat, s.timeFormat, " ", s.dateBeforeTime, text);
    return ComposeClockString(text, s.label, s.labelPosition);
}

// A monospaced stand-in: every character is 0.6 em wide, every line 1.2 em.
std::optional<TextSize> Mono(const std::string& text, double points)
{
    // Lines start at 1, so text without a newline counts as one line and empty text is zero wide
    // but one line high. "12:34:56" has 8 characters and at 10 points measures 48 by 12.
    size_t longest = 0, current = 0, lines = 1;
    for (char c : text) {
        if (c == '\n') {
            ++lines;
            current = 0;
        } else {
            longest = std::max(longest, ++current);
        }
    }
    return TextSize{0.6 * points * longest, 1.2 * points * lines};
}

}  // namespace

TEST(ClockLayout, DigitalTextByPicturesLabelAndPosition)
{
    const SystemTime t = MakeSystemTime(2014, 3, 23, 12, 34, 56);
    struct Case {
        const char* date;
        const char* time;
        bool dateFirst;
        const char* label;
        int position;
        const char* expected;
    };
    // Positions 0 to 3 put the label above, below, left and right; 7 and -1 leave it out. An empty
    // label adds no separator, and an empty date or time picture leaves no stray space.
    const Case cases[] = {
        {"MM/dd/yyyy", "HH:mm:ss", false, "", 2, "12:34:56 03/23/2014"},
        {"MM/dd/yyyy", "HH:mm:ss", true, "", 2, "03/23/2014 12:34:56"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", 0, "UTC\n12:34:56 03/23/2014"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", 1, "12:34:56 03/23/2014\nUTC"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", 2, "UTC 12:34:56 03/23/2014"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", 3, "12:34:56 03/23/2014 UTC"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", 7, "12:34:56 03/23/2014"},
        {"MM/dd/yyyy", "HH:mm:ss", false, "UTC", -1, "12:34:56 03/23/2014"},
        {"", "HH:mm", false, "", 2, "12:34"},
        {"yyyy", "", false, "", 2, "2014"},
        {"", "", false, "", 2, ""},
    };
    for (const Case& c : cases) {
        ClockSettings s;
        s.dateFormat = c.date;
        s.timeFormat = c.time;
        s.dateBeforeTime = c.dateFirst;
        s.label = c.label;
        s.labelPosition = c.position;
        EXPECT_EQ(ClockText(s, t), c.expected) << c.date << "|" << c.time << "|" << c.label << "|" << c.position;
    }
}

TEST(ClockLayout, SettingsDefaults)
{
    const ClockSettings d;
    EXPECT_EQ(d.labelPosition, 2);
    EXPECT_EQ(d.foregroundColor, 0xFFFFFFu);
    EXPECT_EQ(d.backgroundColor, 0u);
    EXPECT_EQ(d.dateFormat, "MM/dd/yyyy");
    EXPECT_EQ(d.timeFormat, "HH:mm:ss");
    EXPECT_TRUE(d.label.empty());
    EXPECT_FALSE(d.dateBeforeTime);
    const AnalogClockSettings a;
    EXPECT_EQ(a.foregroundColor, 0xFFFFFFu);
    EXPECT_EQ(a.backgroundColor, 0u);
    EXPECT_TRUE(a.dateFormat.empty());
    EXPECT_TRUE(a.label.empty());
    EXPECT_TRUE(a.displaySecondHand);
    EXPECT_FALSE(a.displayAmPm);
}

TEST(ClockLayout, AnalogStringIsAlwaysTwoLines)
{
    // The newline stays even when one part is empty, so the line count does not depend on which
    // parts are set.
    EXPECT_EQ(ComposeAnalogString("", "PM"), "\nPM");
    EXPECT_EQ(ComposeAnalogString("Lab", ""), "Lab\n");
    EXPECT_EQ(ComposeAnalogString("Lab", "03/23 PM"), "Lab\n03/23 PM");
}

TEST(ClockLayout, FittedSizeFitsAndOnePointMoreDoesNot)
{
    const std::string text = "12:34:56 03/23/2014";
    for (double width : {100.0, 333.0, 1000.0}) {
        // The text has 19 characters, so it is 11.4 wide per point. For width 100 the result must
        // lie above 7.77 and no higher than 8.77. The height of 500 does not bind: even width 1000
        // needs only about 105.
        const double points = FitFontSize(text, width, 500, Mono);
        ASSERT_GE(points, 1);
        EXPECT_LE(Mono(text, points)->width, width);
        EXPECT_GT(Mono(text, points + 1)->width, width);
    }
    // Height limits two lines as well.
    const double points = FitFontSize("a\nb", 1000, 50, Mono);
    // Two lines take 2.4 of height per point, so 50 allows at most 20.83 points, while the width
    // used is then only about 12.5 of 1000.
    EXPECT_LE(Mono("a\nb", points)->height, 50);
    EXPECT_GT(Mono("a\nb", points + 1)->height, 50);
}

TEST(ClockLayout, FittingEdges)
{
    // Too small for 1 point: the fit goes to 0 and the committed size raises it to 1.
    EXPECT_EQ(ApplyCommittedFontSize(FitFontSize("12:34:56", 1, 1, Mono), 0), 1);
    // A measuring error keeps the size reached.
    int calls = 0;
    // Two calls report a size that fits and the third reports none; the search must stop there and
    // return 3 instead of dropping to 0.
    const MeasureText failing = [&](const std::string&, double) -> std::optional<TextSize> {
        return ++calls < 3 ? std::optional<TextSize>(TextSize{1, 1}) : std::nullopt;
    };
    EXPECT_EQ(FitFontSize("x", 100, 100, failing), 3);
    // A measurer that always fits ends.
    const MeasureText tiny = [](const std::string&, double) { return std::optional<TextSize>(TextSize{0, 0}); };
    // Only termination and a size above 1 are required; the upper limit of the search is not
    // pinned down here.
    EXPECT_GT(FitFontSize("x", 100, 100, tiny), 1);
}

TEST(ClockLayout, CommittedFontSizeOnlyShrinks)
{
    struct Case {
        double fitted;
        int committed;
        double expected;
    };
    // A negative committed size is added to the fitted one, 20 - 3 = 17, while zero and positive
    // sizes change nothing. The result never falls below 1: 2 - 5 and a fitted 0 both give 1.
    const Case cases[] = {{20, -3, 17}, {20, 0, 20}, {20, 1, 20}, {20, 10, 20}, {20, 5, 20}, {2, -5, 1}, {0, 0, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(ApplyCommittedFontSize(c.fitted, c.committed), c.expected) << c.fitted << " " << c.committed;
}

TEST(ClockLayout, WidestDateOfYearTakesTheWidestNames)
{
    // Width = text length: September is the longest month, Wednesday the
    // longest weekday; 2014-09-03 is a Wednesday in days 1..7.
    auto width = [](const std::string& s) { return std::optional<double>(s.size()); };
    const SystemTime month = WidestDateOfYear(2014, "MMMM", width);
    // All days of September tie under this picture, and day 1 is expected. Hour 22 has two digits
    // on a 24-hour clock and, as 10, on a 12-hour one too.
    EXPECT_EQ(month.month, 9);
    EXPECT_EQ(month.day, 1);
    EXPECT_EQ(month.hour, 22);
    const SystemTime weekday = WidestDateOfYear(2014, "dddd", width);
    std::string text;
    // Compares the formatted name and not the date, since many dates of the year are Wednesdays.
    FormatDatePicture(weekday, "dddd", text);
    EXPECT_EQ(text, "Wednesday");
    // When nothing can be measured, the search still returns a usable date, 1 January.
    const SystemTime none = WidestDateOfYear(2014, "MMMM", [](const std::string&) { return std::optional<double>(); });
    EXPECT_EQ(none.month, 1);
    EXPECT_EQ(none.day, 1);
}

TEST(ClockLayout, HandAnglesAndGeometry)
{
    // Each hand includes the smaller units. Hour: 15 wraps to 3, giving 90 degrees, plus 30.75
    // minutes at 0.5 degrees, 105.375. Minute: 30 * 6 + 45 * 0.1 = 184.5. Second: 45 * 6 = 270.
    const HandAngles a = ClockHandAngles(15, 30, 45);
    EXPECT_DOUBLE_EQ(a.hour, 105.375);
    EXPECT_DOUBLE_EQ(a.minute, 184.5);
    EXPECT_DOUBLE_EQ(a.second, 270);
    const HandAngles midnight = ClockHandAngles(0, 0, 0);
    EXPECT_EQ(midnight.hour, 0);
    // Twelve wraps to 0 degrees, not 360.
    EXPECT_EQ(ClockHandAngles(12, 0, 0).hour, 0);

    // The face is sized by the shorter side, so m is 200, and centred in the whole window. The
    // expected lengths are 0.3, 0.4 and 0.47 of m; the widths match m/30 for the hour hand, m/45
    // for the minute hand, m/180 for the second hand and m/40 for the ticks.
    const AnalogGeometry g = MakeAnalogGeometry(400, 200);
    EXPECT_EQ(g.m, 200);
    EXPECT_EQ(g.center.x, 200);
    EXPECT_EQ(g.center.y, 100);
    EXPECT_NEAR(g.hourLength, 60, 1e-9);
    EXPECT_NEAR(g.hourWidth, 6.67, 0.005);
    EXPECT_NEAR(g.minuteLength, 80, 1e-9);
    EXPECT_NEAR(g.minuteWidth, 4.44, 0.005);
    EXPECT_NEAR(g.tickWidth, 5, 1e-9);
    EXPECT_NEAR(g.secondLength, 94, 1e-9);
    EXPECT_NEAR(g.secondWidth, 1.11, 0.005);
    // The second hand is at least 1 wide: 100/180 would be about 0.56, and a side of 180 reaches
    // exactly 1.
    EXPECT_EQ(MakeAnalogGeometry(100, 100).secondWidth, 1);
    EXPECT_EQ(MakeAnalogGeometry(180, 300).secondWidth, 1);

    // Clock angles run clockwise from 12 with y downwards.
    const Point c{100, 100};
    const Point up = ClockPoint(c, 10, 0), right = ClockPoint(c, 10, 90), down = ClockPoint(c, 10, 180);
    EXPECT_NEAR(up.x, 100, 1e-9);
    EXPECT_NEAR(up.y, 90, 1e-9);
    EXPECT_NEAR(right.x, 110, 1e-9);
    EXPECT_NEAR(right.y, 100, 1e-9);
    EXPECT_NEAR(down.y, 110, 1e-9);
}

TEST(ClockLayout, TicksQuartersDoubledSideways)
{
    const AnalogGeometry g = MakeAnalogGeometry(400, 400);
    const auto ticks = ClockTicks(g);
    // Eight hours have one line and the four quarters have two, 16 in all. They run clockwise from
    // 12, so indices 0 and 1 are 12 o'clock, 2 is 1 o'clock, and 4 and 5 are 3 o'clock.
    ASSERT_EQ(ticks.size(), 8u + 4u * 2u);
    // 12 o'clock: two vertical lines 0.75 pen widths (7.5 px) either side of x = 200.
    EXPECT_NEAR(ticks[0].from.x, 200 - 7.5, 1e-9);
    EXPECT_NEAR(ticks[1].from.x, 200 + 7.5, 1e-9);
    // Quarter ticks run from 0.47 to 0.43 of m, 188 to 172 pixels from the centre, which makes
    // them longer than the other hours' ticks.
    EXPECT_NEAR(ticks[0].from.y, 200 - 188, 1e-9);
    EXPECT_NEAR(ticks[0].to.y, 200 - 172, 1e-9);
    // 1 o'clock: from 0.47 m to 0.46 m on the radius.
    const double r1 = std::hypot(ticks[2].from.x - 200, ticks[2].from.y - 200);
    const double r2 = std::hypot(ticks[2].to.x - 200, ticks[2].to.y - 200);
    EXPECT_NEAR(r1, 188, 1e-9);
    EXPECT_NEAR(r2, 184, 1e-9);
    // 3 o'clock: offset vertically.
    EXPECT_NEAR(ticks[4].from.y, 200 - 7.5, 1e-9);
    EXPECT_NEAR(ticks[5].from.y, 200 + 7.5, 1e-9);
}

TEST(ClockLayout, AnalogRedrawByMinuteOrSecond)
{
    const SystemTime a = MakeSystemTime(2014, 3, 23, 12, 34, 56);
    const SystemTime sameMinute = MakeSystemTime(2014, 3, 23, 12, 34, 57);
    const SystemTime nextMinute = MakeSystemTime(2014, 3, 23, 12, 35, 0);
    // The last argument says whether seconds count: one second later is the same picture without a
    // second hand and a new one with it.
    EXPECT_TRUE(SameAnalogTime(a, sameMinute, false));
    EXPECT_FALSE(SameAnalogTime(a, sameMinute, true));
    EXPECT_FALSE(SameAnalogTime(a, nextMinute, false));
    EXPECT_TRUE(SameAnalogTime(a, a, true));
    // The same clock reading in another year is still a different time, even when seconds are
    // ignored.
    EXPECT_FALSE(SameAnalogTime(a, MakeSystemTime(2015, 3, 23, 12, 34, 56), false));
}

TEST(ClockLayout, QtFormatLettersBecomeClockPictures)
{
    struct Case {
        const char* qt;
        const char* picture;
    };
    // Any AM/PM marker becomes tt and keeps h as it is; without one, h becomes H. Time zone
    // letters and milliseconds go together with the space or dot before them. Unsupported run
    // lengths are brought to four letters, an unknown letter is quoted, and an open quote is
    // closed.
    const Case cases[] = {
        {"M/d/yy", "M/d/yy"},
        {"dd.MM.yyyy", "dd.MM.yyyy"},
        {"dddd, MMMM d, yyyy", "dddd, MMMM d, yyyy"},
        {"dddd, d. MMMM yyyy", "dddd, d. MMMM yyyy"},
        {"yyyy. MM. dd.", "yyyy. MM. dd."},
        {"h:mm AP", "h:mm tt"},
        {"h:mm:ss ap t", "h:mm:ss tt"},
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm", "H:mm"},  // Qt's h is 24-hour without a marker
        {"hh:mm:ss", "HH:mm:ss"},
        {"hh:mm:ss A", "hh:mm:ss tt"},
        {"HH:mm:ss.zzz", "HH:mm:ss"},
        {"d 'de' MMMM 'de' yyyy", "d 'de' MMMM 'de' yyyy"},
        {"h 'o''clock' ap", "h 'o''clock' tt"},
        {"'a' HH:mm", "'a' HH:mm"},  // a quoted a is no marker
        {"HH 'open", "HH 'open'"},
        {"ddddd MMMMM yyy", "dddd MMMM yyyy"},
        {"HH x mm", "HH 'x' mm"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtFormatToClockPicture(c.qt), c.picture) << c.qt;
}
