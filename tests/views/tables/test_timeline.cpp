// The timeline chart painted into an image and read back at pixel columns
// computed from the chart's mapping: a 24-hour chart 240 pixels wide, so one
// hour is ten pixels.

#include "views/tables/Timeline.h"

#include <QImage>
#include <QPainter>

#include "table_test_values.h"

#include <gtest/gtest.h>

namespace {

// 2026-12-12 18:00 UTC (Julian days begin at 12:00 UTC).
constexpr double kSixPm = 2461387.0 + 6.0 * kHour;

const QColor kInProgress = ColorFromRef(0x00FF00);
const QColor kFuture = ColorFromRef(0x00FFFF);
const QColor kBandA(200, 200, 200);
const QColor kBandB(255, 255, 255);

struct Chart {
    QImage image{QSize(260, 20), QImage::Format_RGB32};
    QRect cell{10, 0, 240, 20};

    Chart(double viewDate, const std::vector<TimelineBar>& bars, TimelineKind kind, bool parity)
    {
        image.fill(Qt::black);
        QPainter painter(&image);
        const TimelineStyle style{kInProgress, kFuture, kBandA, kBandB, parity, false};
        DrawTimeline(painter, TimelineMapping(viewDate, 24, cell), bars, kind, style);
    }
    QColor At(int x) const { return image.pixelColor(x, 10); }
};

TEST(Timeline, HourBandsStartAtWholeUtcHoursAndAlternate)
{
    // 18:00: the band 16:00-17:00 lies left of the chart, 18:00-19:00 starts
    // at its left edge; bands beginning at even hours share a colour.
    const Chart even(kSixPm, {}, TimelineKind::Eclipses, true);
    EXPECT_EQ(even.At(9), QColor(Qt::black)) << "nothing is drawn left of the cell";
    EXPECT_EQ(even.At(10), kBandB);  // 18:00, even hour, parity set -> B
    EXPECT_EQ(even.At(19), kBandB);
    EXPECT_EQ(even.At(20), kBandA);  // 19:00
    EXPECT_EQ(even.At(30), kBandB);  // 20:00
    EXPECT_EQ(even.At(249), kBandA); // 17:54 of the next day: the odd band 17:00-18:00
    const Chart odd(kSixPm, {}, TimelineKind::Eclipses, false);
    EXPECT_EQ(odd.At(10), kBandA) << "the next row has the other colour: a chequered pattern";
    EXPECT_EQ(odd.At(20), kBandB);

    // 18:30: the chart starts half way through the 18:00 band.
    const Chart half(kSixPm + 0.5 * kHour, {}, TimelineKind::Eclipses, true);
    EXPECT_EQ(half.At(10), kBandB);
    EXPECT_EQ(half.At(14), kBandB);
    EXPECT_EQ(half.At(15), kBandA); // 19:00 is five pixels in
}

TEST(Timeline, MappingRoundsToTheNearestPixel)
{
    const TimelineMapping mapping(kSixPm, 24, QRect(10, 0, 240, 20));
    EXPECT_EQ(mapping.X(kSixPm), 10);
    EXPECT_EQ(mapping.X(kSixPm + kHour), 20);
    EXPECT_EQ(mapping.X(kSixPm + 0.06 * kHour), 11); // 0.6 px
    EXPECT_EQ(mapping.X(kSixPm + 0.04 * kHour), 10); // 0.4 px
    EXPECT_EQ(mapping.X(kSixPm - 0.06 * kHour), 9);
    EXPECT_EQ(mapping.BandX(2), 10);
    EXPECT_EQ(mapping.BandX(0), -10);
}

TEST(Timeline, BarInProgressAndLaterOnes)
{
    const std::vector<TimelineBar> bars = {{kSixPm - kHour, kSixPm + 0.5 * kHour},
                                           {kSixPm + 2 * kHour, kSixPm + 3 * kHour},
                                           {kSixPm + 5 * kHour, kSixPm + 5 * kHour + 1.0 / 86400.0}};
    for (TimelineKind kind : {TimelineKind::Eclipses, TimelineKind::Passes}) {
        const Chart chart(kSixPm, bars, kind, true);
        EXPECT_EQ(chart.At(10), kInProgress) << "drawn from the chart's left edge";
        EXPECT_EQ(chart.At(14), kInProgress);
        EXPECT_EQ(chart.At(15), kBandB);
        EXPECT_EQ(chart.At(29), kBandA);
        EXPECT_EQ(chart.At(30), kFuture);
        EXPECT_EQ(chart.At(39), kFuture);
        EXPECT_EQ(chart.At(40), kBandA);
        // Shorter than a pixel: one pixel wide.
        EXPECT_EQ(chart.At(59), kBandB);
        EXPECT_EQ(chart.At(60), kFuture);
        EXPECT_EQ(chart.At(61), kBandA);
    }
}

TEST(Timeline, LaterBarsDoNotPaintOverTheOneInProgress)
{
    // A cached pass that overlaps the one in progress keeps only its own part.
    const std::vector<TimelineBar> bars = {{kSixPm - kHour, kSixPm + kHour}, {kSixPm + 0.5 * kHour, kSixPm + 2 * kHour}};
    const Chart chart(kSixPm, bars, TimelineKind::Passes, true);
    EXPECT_EQ(chart.At(19), kInProgress);
    EXPECT_EQ(chart.At(20), kFuture);
    EXPECT_EQ(chart.At(29), kFuture);
}

TEST(Timeline, EclipseBeyondTheSpanEndsTheLoopPassesDoNot)
{
    const std::vector<TimelineBar> bars = {{kSixPm + 30 * kHour, kSixPm + 31 * kHour},
                                           {kSixPm + 1 * kHour, kSixPm + 2 * kHour}};
    const Chart eclipses(kSixPm, bars, TimelineKind::Eclipses, true);
    EXPECT_EQ(eclipses.At(25), kBandA) << "the loop ended at the eclipse beyond the span";
    const Chart passes(kSixPm, bars, TimelineKind::Passes, true);
    EXPECT_EQ(passes.At(25), kFuture);
    EXPECT_EQ(passes.At(255), QColor(Qt::black)) << "bars are clipped to the cell";
}

TEST(Timeline, HitTestFindsTheFirstBarHoldingThePoint)
{
    const TimelineMapping mapping(kSixPm, 24, QRect(10, 0, 240, 20));
    const std::vector<TimelineBar> bars = {{kSixPm + kHour, kSixPm + 2 * kHour},
                                           {kSixPm + 1.5 * kHour, kSixPm + 4 * kHour},
                                           {kSixPm + 5 * kHour, kSixPm + 5 * kHour + 1.0 / 86400.0}};
    EXPECT_EQ(HitTestTimeline(mapping, bars, 19), std::nullopt);
    EXPECT_EQ(HitTestTimeline(mapping, bars, 20), 0u);
    EXPECT_EQ(HitTestTimeline(mapping, bars, 29), 0u);
    EXPECT_EQ(HitTestTimeline(mapping, bars, 30), 1u);
    EXPECT_EQ(HitTestTimeline(mapping, bars, 60), std::nullopt) << "a bar narrower than a pixel has no tool";
}

} // namespace
