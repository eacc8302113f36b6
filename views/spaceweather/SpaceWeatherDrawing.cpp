/*
 * Lays out and paints the space-weather panels in one pass over a painter. DrawScales first splits
 * the rectangle into one panel per record, then searches for the largest letter size that fits the
 * first panel, then cuts each panel into a title strip and three boxes, and last fills the boxes.
 * Days up to 0 go to DrawObserved, which shows a level, and later days to DrawForecast, which
 * shows probabilities as bars. The steps depend on each other: the letter size needs the panels,
 * the boxes need the title strip, and the bar direction needs the boxes. The choices made are
 * returned in a ScalesDrawing.
 */
#include "views/spaceweather/SpaceWeatherDrawing.h"

#include "model/core/StringIds.h"
#include "ui/AppText.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace spaceweather {

namespace {

constexpr double kTitlePoints = 10;
// Bounds the search for the letter size in DrawScales, which tries one size after another.
constexpr int kMaxLetterPoints = 4096;
constexpr uint32_t kYellowBar = 0xFAD90A;
constexpr uint32_t kRedBar = 0xFF0000;
constexpr uint32_t kOrangeBar = 0xFF9600;

QFont MakeFont(const ScalesFont& f, double points)
{
    QFont font(f.face.isEmpty() ? QStringLiteral("Sans Serif") : f.face);
    font.setStyleHint(QFont::SansSerif);
    // Qt accepts only point sizes above zero, so smaller values are raised to 1.
    font.setPointSizeF(std::max(points, 1.0));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return font;
}

QString Title(const SpaceWeatherPrediction& record, const QString& dayZeroStamp)
{
    // A day without a row in kDayKeys gets an empty title, since DayIndex gives -1 for it.
    const int index = DayIndex(record.day);
    QString title = index >= 0 ? Text(kDayKeys[static_cast<size_t>(index)].titleId) : QString();
    if (record.day == 0 && !dayZeroStamp.isEmpty())
        title += Text(IDS_SPACE_WEATHER_STAMP).replace(QLatin1String("%s"), dayZeroStamp);
    return title;
}

// Text centred at the bottom of the box, each line elided on its own.
void DrawBottomText(QPainter& painter, const QRect& box, const QString& text, const QFont& font)
{
    // Measured for the painter's own device, because the same point size covers a different number
    // of pixels on another resolution.
    const QFontMetricsF metrics(font, painter.device());
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, box.width());
    painter.setFont(font);
    painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextDontClip, lines.join(QLatin1Char('\n')));
}

// A bar of percent of the box's length from the bars' edge.
void DrawBar(QPainter& painter, const QRect& box, int percent, uint32_t color, bool downward)
{
    if (percent <= 0)
        return;
    const int length = downward ? box.height() : box.width();
    // Rounded up so that a small chance still shows: 1 percent of 50 pixels is 0.5 and becomes a
    // bar of 1. The minimum holds a percentage above 100 to the length of the box.
    const int bar = std::min(length, static_cast<int>(std::ceil(percent * static_cast<double>(length) / 100.0)));
    const QRect area = downward ? QRect(box.left(), box.top(), box.width(), bar)
                                : QRect(box.left() + box.width() - bar, box.top(), bar, box.height());
    painter.fillRect(area, RgbColor(color));
}

void DrawCenteredLetter(QPainter& painter, const QRect& box, const QString& label, const QFont& letterFont,
                       const QColor& color)
{
    painter.setFont(letterFont);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, label);
}

QString LevelLabel(const char* letter, int level)
{
    // Level 3 of "G" gives "G3"; 0 and the -1 of a null scale give the bare letter.
    return level >= 1 ? QStringLiteral("%1%2").arg(QLatin1String(letter)).arg(level) : QLatin1String(letter);
}

// Draws a measured level: the box in the level's colour, and on it a badge with the two colours
// swapped. The description at the bottom may run into the badge, so it is drawn twice, first in
// the text colour over the whole box and then in the fill colour inside the badge only. Either way
// it stands out from what lies behind it.
void DrawObserved(QPainter& painter, const QRect& box, const char* letter, const ScaleEntry& entry,
                  const QFont& letterFont, const QFont& titleFont, double letterPoints)
{
    const LevelColors colors = ColorsOfLevel(entry.scale);
    const QColor fill = RgbColor(colors.fill);
    const QColor text = RgbColor(colors.text);
    painter.fillRect(box, fill);
    const QString label = LevelLabel(letter, entry.scale);
    const QFontMetricsF metrics(letterFont, painter.device());
    const double width = metrics.horizontalAdvance(label);
    const double height = metrics.height();
    // QRect::center() names a whole pixel, and adding 0.5 moves to the middle of it: a box from 0
    // with a width of 101 has center 50 and its true middle at 50.5.
    const QRectF labelRect(box.center().x() + 0.5 - width / 2, box.center().y() + 0.5 - height / 2, width, height);
    // The badge: the label's rectangle grown by m, outlined 2m wide with
    // round joins and filled: a rounded rectangle grown by 2m.
    const double m = std::max(1.0, std::floor(letterPoints / 4));
    // At 40 points m is 10, so the badge reaches 20 pixels beyond the label on each side; below 4
    // points the quotient floors to 0 and the maximum keeps m at 1.
    QPainterPath badge;
    badge.addRoundedRect(labelRect.adjusted(-2 * m, -2 * m, 2 * m, 2 * m), m, m);
    painter.fillPath(badge, text);
    DrawCenteredLetter(painter, box, label, letterFont, fill);
    const QString description = QString::fromStdString(entry.text);
    painter.setPen(text);
    DrawBottomText(painter, box, description, titleFont);
    painter.save();
    // Intersected, not replaced: the clip to the box set by DrawScales must stay in force, or a
    // badge wider than its box would carry the text into the next one.
    painter.setClipPath(badge, Qt::IntersectClip);
    painter.setPen(fill);
    DrawBottomText(painter, box, description, titleFont);
    painter.restore();
}

bool OutOfRange(int percent) { return percent > 100 || percent < 0; }

// Draws a forecast: R and S from their probabilities, G from its scale. A probability outside 0 to
// 100, such as the -1 read for null, turns the box to the colour of an unknown level and leaves
// the entry's own text at the bottom in place of the percentages.
void DrawForecast(QPainter& painter, const QRect& box, char letter, const ScaleEntry& entry, const QFont& letterFont,
                  const QFont& titleFont, bool downward)
{
    QString bottom = QString::fromStdString(entry.text);
    QString label;
    if (letter == 'R') {
        const bool bad = OutOfRange(entry.minorProb) || OutOfRange(entry.majorProb);
        painter.fillRect(box, RgbColor(ColorsOfLevel(bad ? -1 : 0).fill));
        if (entry.minorProb >= 1 && entry.minorProb <= 100 && entry.majorProb > 0) {
            // The red bar is painted over the yellow one, so the yellow one is drawn at the sum:
            // with 30 and 10 it covers 40 percent, red covers the first 10, and 30 stay yellow.
            // With 80 and 30 the sum passes 100 and yellow is drawn at 80.
            const int sum = entry.minorProb + entry.majorProb;
            DrawBar(painter, box, sum <= 100 ? sum : entry.minorProb, kYellowBar, downward);
            DrawBar(painter, box, entry.majorProb, kRedBar, downward);
        }
        label = QStringLiteral("R");
        if (!bad)
            bottom = QStringLiteral("R1-R2: %1%\nR3-R5: %2%").arg(entry.minorProb).arg(entry.majorProb);
    } else if (letter == 'S') {
        const bool bad = OutOfRange(entry.prob);
        painter.fillRect(box, RgbColor(ColorsOfLevel(bad ? -1 : 0).fill));
        if (entry.prob > 0)
            DrawBar(painter, box, entry.prob, kOrangeBar, downward);
        label = QStringLiteral("S");
        if (!bad)
            bottom = QStringLiteral(">S0: %1%").arg(entry.prob);
    } else {
        painter.fillRect(box, RgbColor(ColorsOfLevel(entry.scale).fill));
        label = LevelLabel("G", entry.scale);
    }
    DrawCenteredLetter(painter, box, label, letterFont, Qt::white);
    painter.setPen(Qt::black);
    DrawBottomText(painter, box, bottom, titleFont);
}

// Whether "G5" fits the first panel at a size.
bool LetterFits(const QFont& font, const QPaintDevice* device, const QRect& panel, bool boxesStacked)
{
    const QFontMetricsF metrics(font, device);
    // "G5" stands for every label, so that all boxes share one size. With a panel of 400 by 200
    // and boxes side by side, it may be at most 100 wide (a quarter, stricter than the 320 of four
    // fifths) and 160 high.
    const double width = metrics.horizontalAdvance(QStringLiteral("G5"));
    const double height = metrics.height();
    if (width > panel.width() * 4.0 / 5.0 || height > panel.height() * 4.0 / 5.0)
        return false;
    if (!boxesStacked && width > panel.width() / 4.0)
        return false;
    if (boxesStacked && height > panel.height() / 4.0)
        return false;
    return true;
}

} // namespace

ScalesDrawing DrawScales(QPainter& painter, const QRect& rect, const std::vector<SpaceWeatherPrediction>& records,
                         const ScalesFont& font, const QString& dayZeroStamp)
{
    ScalesDrawing drawing;
    if (rect.isEmpty())
        return drawing;
    painter.fillRect(rect, Qt::black);
    if (records.empty())
        return drawing;

    const int n = static_cast<int>(records.size());
    drawing.panels = n;
    drawing.panelsStacked = rect.width() < rect.height();
    // The margin is 3 pixels on all sides, but the one after the last panel comes from the gap
    // that each panel leaves behind it, so only 3 are taken off along the stacking direction. A
    // height of 303 with three stacked panels gives an inset of 300 from 3 and panels covering 3
    // to 100, 103 to 200 and 203 to 300.
    const QRect inset = drawing.panelsStacked
                            ? QRect(rect.left() + 3, rect.top() + 3, rect.width() - 6, rect.height() - 3)
                            : QRect(rect.left() + 3, rect.top() + 3, rect.width() - 3, rect.height() - 6);
    std::vector<QRect> panels;
    for (int i = 0; i < n; ++i) {
        if (drawing.panelsStacked) {
            // Multiplied before dividing, so the remainder is spread over the panels and the last
            // one ends at the inset's edge less the gap.
            const int from = inset.top() + inset.height() * i / n;
            const int to = inset.top() + inset.height() * (i + 1) / n - 3;
            panels.emplace_back(inset.left(), from, inset.width(), std::max(0, to - from));
        } else {
            const int from = inset.left() + inset.width() * i / n;
            const int to = inset.left() + inset.width() * (i + 1) / n - 3;
            panels.emplace_back(from, inset.top(), std::max(0, to - from), inset.height());
        }
    }
    const QRect& first = panels.front();
    drawing.boxesStacked = first.width() < first.height();

    int points = 1;
    while (points < kMaxLetterPoints && LetterFits(MakeFont(font, points), painter.device(), first, drawing.boxesStacked))
        ++points;
    // The loop stops at the first size that does not fit, so the one before it is taken: a stop at
    // 33 gives 32. When even 1 does not fit, the maximum keeps the size at 1.
    drawing.letterFontSize = std::max(1, points - 1);
    const QFont letterFont = MakeFont(font, drawing.letterFontSize);
    const QFont titleFont = MakeFont(font, kTitlePoints);
    const QFontMetricsF titleMetrics(titleFont, painter.device());

    std::vector<QString> titles;
    int strip = 0;
    for (const SpaceWeatherPrediction& record : records) {
        titles.push_back(Title(record, dayZeroStamp));
        // The tallest title sets the strip for all panels, which keeps their boxes aligned.
        strip = std::max(strip, static_cast<int>(std::ceil(titleMetrics.boundingRect(titles.back()).height())));
    }

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (int i = 0; i < n; ++i) {
        const QRect& panel = panels[static_cast<size_t>(i)];
        painter.fillRect(panel, Qt::black);
        const QRect titleRect(panel.left(), panel.top(), panel.width(), strip);
        painter.setFont(titleFont);
        painter.setPen(Qt::white);
        painter.drawText(titleRect, Qt::AlignCenter,
                         titleMetrics.elidedText(titles[static_cast<size_t>(i)], Qt::ElideRight, panel.width()));
        const QRect area(panel.left(), panel.top() + strip, panel.width(), std::max(0, panel.height() - strip));
        const int length = drawing.boxesStacked ? area.height() : area.width();
        const int start = drawing.boxesStacked ? area.top() : area.left();
        for (int k = 0; k < 3; ++k) {
            const int from = start + length * k / 3;
            // The first two boxes give up a pixel as a gap and the third ends at the area's edge:
            // a length of 100 from 0 gives 0 to 32, 33 to 65 and 66 to 100.
            const int to = k == 2 ? start + length : start + length * (k + 1) / 3 - 1;
            drawing.boxes.push_back(drawing.boxesStacked ? QRect(area.left(), from, area.width(), std::max(0, to - from))
                                                         : QRect(from, area.top(), std::max(0, to - from), area.height()));
        }
    }
    if (!drawing.boxes.empty())
        drawing.barsDownward = drawing.boxes.front().width() < drawing.boxes.front().height();

    for (int i = 0; i < n; ++i) {
        const SpaceWeatherPrediction& record = records[static_cast<size_t>(i)];
        const bool observed = record.day <= 0;
        const ScaleEntry* entries[3] = {&record.radio, &record.solar, &record.geomagnetic};
        static constexpr char kLetters[3] = {'R', 'S', 'G'};
        static constexpr const char* kNames[3] = {"R", "S", "G"};
        for (int k = 0; k < 3; ++k) {
            // Every panel added three boxes above, empty ones included, and this index relies on
            // that. An entry that is not valid leaves its box black.
            const QRect& box = drawing.boxes[static_cast<size_t>(i * 3 + k)];
            const ScaleEntry& entry = *entries[k];
            if (!entry.valid || box.isEmpty())
                continue;
            // A badge wider than its box would cover the next one.
            painter.save();
            painter.setClipRect(box);
            if (observed)
                DrawObserved(painter, box, kNames[k], entry, letterFont, titleFont, drawing.letterFontSize);
            else
                DrawForecast(painter, box, kLetters[k], entry, letterFont, titleFont, drawing.barsDownward);
            painter.restore();
        }
    }
    return drawing;
}

} // namespace spaceweather
