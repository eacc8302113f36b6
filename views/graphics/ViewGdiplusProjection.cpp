/*
 * Lays out and paints the text that goes over a projection's picture, which is object labels
 * beside their markers and the date stamp at the top right, and turns Qt mouse events into calls
 * on the view's own pointer handlers. A label goes through three steps: a font is chosen for the
 * device, the measured text is placed as a box around the marker, then the box is painted.
 * DrawLabel runs all three for one label, while a caller with many labels can fetch the font once
 * and run the other two itself. Placing and painting must use the same font, because the box is
 * not measured again.
 */
#include "views/graphics/ViewGdiplusProjection.h"

#include "model/astro/DateTimeFormat.h"
#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "ui/AppText.h"
#include "views/framework/ViewServices.h"
#include "views/graphics/GraphicServices.h"
#include "views/framework/ShownText.h"

#include <QDateTime>
#include <QDrag>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QTimeZone>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>

namespace {

// The name of the computer's zone at an instant, as a date stamp formatted
// in it should carry: its abbreviation (with daylight saving as it is at
// that instant), or its offset from UTC where the abbreviation is missing or
// would read as another zone (a zone spelled "UTC-3" abbreviates as "UTC").
QString LocalZoneName(double julianDate)
{
    SystemTime utc{};
    JulianDateToSystemTime(utc, julianDate);
    // Built as a UTC instant of whole seconds, so that toLocalTime applies the offset in force at
    // that date and not today's.
    const QDateTime when(QDate(utc.year, utc.month, utc.day), QTime(utc.hour, utc.minute, utc.second),
                         QTimeZone::utc());
    const QDateTime local = when.toLocalTime();
    const QString abbreviation = local.timeZoneAbbreviation();
    // Letters only: "CET" passes, while an abbreviation such as "+03" falls through to the offset
    // form below.
    const bool named = !abbreviation.isEmpty() && abbreviation.front().isLetter() &&
                       std::all_of(abbreviation.begin(), abbreviation.end(), [](QChar c) { return c.isLetter(); });
    const bool misleading = (abbreviation == QLatin1String("UTC") || abbreviation == QLatin1String("GMT")) &&
                            local.offsetFromUtc() != 0;
    if (named && !misleading)
        return abbreviation;
    // The sign is written apart from the digits, so it survives when the hours are zero: an offset
    // of -1800 seconds gives 30 minutes and "UTC-00:30", and 20700 gives 345 minutes and
    // "UTC+05:45".
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

ViewGdiplusProjection::ViewGdiplusProjection(QWidget* parent) : ViewProjection(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and PointerMoved would
    // miss plain hovering.
    setMouseTracking(true);
}

// On a printer, or when the caller asks for printing fonts, the size is the fixed minimum setting;
// elsewhere it follows the size of the picture.
float ViewGdiplusProjection::GetLabelFontSize(QPainter& painter, const QRect& rect, bool printingFonts) const
{
    const QPaintDevice* device = painter.device();
    if (printingFonts || (device && device->devType() == QInternal::Printer))
        return static_cast<float>(GetMinFontSize());
    return static_cast<float>(GetScaledFontSize(rect));
}

QFont ViewGdiplusProjection::LabelFont(float points) const
{
    const FontSettings& committed = CommittedFont();
    QFont font(committed.faceName);
    font.setStyleHint(QFont::SansSerif);
    // Qt refuses point sizes of zero or less, so these become 1 point.
    font.setPointSizeF(points > 0 ? points : 1.0);
    font.setBold(committed.bold);
    font.setItalic(committed.italic);
    return font;
}

QFont ViewGdiplusProjection::LabelFontFor(QPainter& painter, const QRect& rect, bool printingFonts) const
{
    return LabelFont(GetLabelFontSize(painter, rect, printingFonts));
}

ViewGdiplusProjection::PlacedLabel ViewGdiplusProjection::PlaceLabel(const QFontMetricsF& metrics,
                                                                    const QString& text, int markerSize, int x,
                                                                    int y, const QRect& rect, int vertical,
                                                                    int horizontal)
{
    if (text.isEmpty())
        return {};
    // Only the size of this rectangle is passed on; the anchor given here does not decide where
    // the label goes.
    const QRectF measured = metrics.boundingRect(QRectF(x, y, 0, 0), Qt::TextDontClip, text);
    return PlaceLabel(measured.size(), markerSize, x, y, rect, vertical, horizontal);
}

// Automatic placement is settled first, then the box is computed. In a rectangle 800 wide with a
// marker size of 5, a label 100 wide is centred at x = 400, starts at x = 20 (centring would reach
// -30), and ends at x = 790 (neither other choice fits). A placement that is neither near nor far
// keeps the centred defaults.
ViewGdiplusProjection::PlacedLabel ViewGdiplusProjection::PlaceLabel(const QSizeF& measured, int markerSize, int x,
                                                                    int y, const QRect& rect, int vertical,
                                                                    int horizontal)
{
    PlacedLabel placed;
    const double bw = measured.width(), bh = measured.height();
    const double width = rect.width(), height = rect.height();
    const double s = markerSize;

    if (horizontal == kPlaceAutomatic) {
        if (width > x + bw / 2 && x - bw / 2 > 0)
            horizontal = kPlaceCentered;
        else if (width > x + s + bw)
            horizontal = kPlaceNear;
        else
            horizontal = kPlaceFar;
    }
    double bx = x - bw / 2;
    placed.alignment = Qt::AlignHCenter;
    if (horizontal == kPlaceNear) {
        bx = x;
        placed.alignment = Qt::AlignLeft;
    } else if (horizontal == kPlaceFar) {
        bx = x - bw;
        placed.alignment = Qt::AlignRight;
    }

    // Below the marker if it fits, else above: with height 600, marker size 5 and text 16 high, y
    // = 100 puts the top at 106, and y = 590 puts it at 569. DrawSatellites repeats this top
    // position, and relies on the box holding x, to skip labels before measuring them, so a change
    // here must be made there too.
    if (vertical == kPlaceAutomatic)
        vertical = height > y + s + bh ? kPlaceNear : kPlaceFar;
    double by = y - bh / 2;
    if (vertical == kPlaceNear)
        by = y + s + 1;
    else if (vertical == kPlaceFar)
        by = y - s - bh;
    placed.box = QRectF(bx, by, bw, bh);
    return placed;
}

void ViewGdiplusProjection::PaintLabel(QPainter& painter, const QFont& font, const PlacedLabel& placed,
                                       const QString& text, const QColor& textColor, const QColor& backgroundColor,
                                       bool drawBackground)
{
    if (text.isEmpty())
        return;
    const QRectF& box = placed.box;
    painter.save();
    if (drawBackground)
        PaintLabelBackground(painter, box, backgroundColor);
    painter.setFont(font);
    painter.setPen(textColor);
    // TextDontClip lets text run past a box that is slightly too small; the horizontal alignment
    // also lines up the lines of a name that has several.
    painter.drawText(box, placed.alignment | Qt::AlignVCenter | Qt::TextDontClip, text);
    painter.restore();
}

void ViewGdiplusProjection::PaintLabelBackground(QPainter& painter, const QRectF& box, const QColor& backgroundColor)
{
    const double bh = box.height();
    QPainterPath pill;
    // The circles overlap the rectangle, and the default odd-even rule would leave those overlaps
    // unfilled. Each circle is centred on an end of the box, so a box 100 by 16 is painted 116
    // wide; DrawSatellites reserves that extra half height on both sides.
    pill.setFillRule(Qt::WindingFill);
    pill.addRect(box);
    pill.addEllipse(QRectF(box.left() - bh / 2, box.top(), bh, bh));
    pill.addEllipse(QRectF(box.left() + box.width() - bh / 2, box.top(), bh, bh));
    painter.fillPath(pill, backgroundColor);
}

// Returns the text's box without the background's round ends, or an empty rectangle when there is
// no name.
QRectF ViewGdiplusProjection::DrawLabel(QPainter& painter, const QString& name, const QColor& textColor,
                                        const QColor& backgroundColor, bool drawBackground, int markerSize, int x,
                                        int y, const QRect& rect, int vertical, int horizontal,
                                        bool printingFonts) const
{
    if (name.isEmpty())
        return {};
    // A name of any length is laid out at its shown length.
    const QString text = ShownName(name);
    const QFont font = LabelFontFor(painter, rect, printingFonts);
    const QFontMetricsF metrics(font, painter.device());
    const PlacedLabel placed = PlaceLabel(metrics, text, markerSize, x, y, rect, vertical, horizontal);
    PaintLabel(painter, font, placed, text, textColor, backgroundColor, drawBackground);
    return placed.box;
}

// Empty when the date cannot be formatted, in which case DrawLegend draws nothing.
QString ViewGdiplusProjection::LegendText(double julianDate)
{
    std::string dateText;
    // The date is shown in the computer's zone only when the display zone
    // setting asks for it as well.
    const bool local =
        CurrentViewServices().DisplaysLocalTime() && GetDisplayTimeZone() == kDisplayTimeZoneLocal;
    if (!FormatJulianDate(julianDate, dateText, true, local))
        return {};
    // Named by the zone the date was formatted in.
    return QStringLiteral("%1 %2").arg(QString::fromStdString(dateText),
                                       local ? LocalZoneName(julianDate) : Text(IDS_TIME_ZONE_UTC));
}

QRectF ViewGdiplusProjection::DrawLegend(QPainter& painter, const QRect& rect, double julianDate,
                                         const SaveImageOptions& options) const
{
    if (options.timestamp == 0)
        return {};
    const QString label = LegendText(julianDate);
    if (label.isEmpty())
        return {};
    // The option is added to the scaled size, and LabelFont turns a sum of zero or less into 1
    // point.
    const QFont font = LabelFont(static_cast<float>(GetScaledFontSize(rect) + options.timestampFontSize));
    const QFontMetricsF metrics(font, painter.device());
    const QRectF measured = metrics.boundingRect(QRectF(), Qt::TextDontClip, label);
    const double bw = measured.width(), h = measured.height();
    // Right-aligned at (right - h, h): one text height in from the top and right.
    const double bx = rect.right() + 1 - h - bw;
    const double by = h;

    // The background is 1.5 text heights tall, with half circles centred on the box's ends. With h
    // = 20 it runs from y = 15 to 45 and each end adds 15, which leaves 5 of the 20 to the right
    // edge. Each moveTo goes to the top of its arc, so no connecting line is added; the sweeps of
    // -180 and 180 bulge right and left.
    QPainterPath background;
    background.setFillRule(Qt::WindingFill);
    background.addRect(QRectF(bx, by - h / 4, bw, 1.5 * h));
    background.moveTo(bx + bw, by - h / 4);
    background.arcTo(QRectF(bx + bw - 0.75 * h, by - h / 4, 1.5 * h, 1.5 * h), 90, -180);
    background.moveTo(bx, by - h / 4);
    background.arcTo(QRectF(bx - 0.75 * h, by - h / 4, 1.5 * h, 1.5 * h), 90, 180);
    painter.fillPath(background, ColorFromRef(ContrastTextColor(options.timestampColor), 0x7F));

    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setFont(font);
    painter.setPen(ColorFromRef(options.timestampColor));
    const QRectF box(bx, by, bw, h);
    painter.drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, label);
    painter.restore();
    return box;
}

void ViewGdiplusProjection::leaveEvent(QEvent* event)
{
    PointerLeft();
    ViewProjection::leaveEvent(event);
}

void ViewGdiplusProjection::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button of its own, so the held ones are read from buttons().
    PointerMoved(event->position().toPoint(), (event->buttons() & Qt::LeftButton) != 0);
    ViewProjection::mouseMoveEvent(event);
}

// Does nothing when the object yields no payload. Otherwise the tool tip is hidden first, and exec
// returns only once the drag has ended.
void ViewGdiplusProjection::StartObjectDrag(ObjectId id)
{
    std::unique_ptr<QMimeData> payload = ObjectPayload(id);
    if (!payload)
        return;
    QToolTip::hideText();
    // QDrag must live on the heap, as Qt deletes it after the drag. It also takes ownership of the
    // payload, hence the release.
    auto* drag = new QDrag(this);
    drag->setMimeData(payload.release());
    drag->exec(Qt::CopyAction);
}
