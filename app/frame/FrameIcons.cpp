/*
 * Draws the severity and shield icons in code and finds themed icons by name. Drawing functions
 * work in a square of side 16, which Painted scales to each pixmap size and IconOf gathers into
 * one icon. Drawn icons are kept in static storage after first use. ThemeIcon tries the desktop
 * theme, then the widget style, and ends with the drawn grey disc. Pixmaps tie all of this to the
 * user-interface thread.
 */
#include "app/frame/FrameIcons.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>

#include <cmath>
#include <map>

namespace frame_icons {

namespace {

// Draws into a square of side 16 scaled to the pixmap.
template <class Draw>
QPixmap Painted(int size, Draw draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, so it is cleared before anything is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // At size 48 the factor is 3, so a disc from 1 to 15 covers pixels 3 to 45.
    painter.scale(size / 16.0, size / 16.0);
    draw(painter);
    return pixmap;
}

void Glyph(QPainter& painter, const QRectF& box, const QString& text, const QColor& color)
{
    QFont font = QApplication::font();
    font.setBold(true);
    // The size is in units of the 16-unit square and grows with the painter's scale: 11 becomes 22
    // pixels in a 32-pixel icon.
    font.setPixelSize(11);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
}

void DrawSeverity(QPainter& painter, int severity)
{
    // The inset of 1 leaves room for the outline, half of whose width lies outside the disc.
    const QRectF disc(1.0, 1.0, 14.0, 14.0);
    switch (severity) {
    case 1: // information: blue disc, "i"
        painter.setPen(QPen(QColor(0x1c, 0x4f, 0x9c), 1.0));
        painter.setBrush(QColor(0x35, 0x84, 0xe4));
        painter.drawEllipse(disc);
        // The outline pen is switched off, or the small shapes of the "i" would be ringed in dark
        // blue.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(7.0, 3.2, 2.0, 2.0));
        painter.drawRoundedRect(QRectF(7.0, 6.3, 2.0, 6.5), 0.8, 0.8);
        break;
    case 2: { // warning: amber triangle, "!"
        QPolygonF triangle;
        triangle << QPointF(8.0, 1.0) << QPointF(15.2, 14.5) << QPointF(0.8, 14.5);
        painter.setPen(QPen(QColor(0x9c, 0x6b, 0x00), 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(QColor(0xf6, 0xc3, 0x2a));
        painter.drawPolygon(triangle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x30, 0x26, 0x00));
        painter.drawRoundedRect(QRectF(7.1, 5.0, 1.8, 5.5), 0.7, 0.7);
        painter.drawEllipse(QRectF(7.1, 11.2, 1.8, 1.8));
        break;
    }
    case 3: // error: red disc, white cross
        painter.setPen(QPen(QColor(0x8f, 0x10, 0x10), 1.0));
        painter.setBrush(QColor(0xe0, 0x1b, 0x24));
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(5.4, 5.4), QPointF(10.6, 10.6));
        painter.drawLine(QPointF(10.6, 5.4), QPointF(5.4, 10.6));
        break;
    case 4: { // space weather: a sun with rays
        painter.setPen(QPen(QColor(0xe6, 0x61, 0x00), 1.4, Qt::SolidLine, Qt::RoundCap));
        // Eight rays stand 45 degrees apart, from radius 5 to 7.2 around (8, 8). For i = 2 the
        // angle is 90 degrees and the ray runs from (8, 13) to (8, 15.2), downwards because y
        // grows down.
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4.0;
            painter.drawLine(QPointF(8.0 + 5.0 * std::cos(angle), 8.0 + 5.0 * std::sin(angle)),
                             QPointF(8.0 + 7.2 * std::cos(angle), 8.0 + 7.2 * std::sin(angle)));
        }
        painter.setPen(QPen(QColor(0xc6, 0x46, 0x00), 1.0));
        painter.setBrush(QColor(0xff, 0xa3, 0x48));
        // The disc has radius 4, so a gap remains between it and the rays, which start at 5.
        painter.drawEllipse(QRectF(4.0, 4.0, 8.0, 8.0));
        break;
    }
    default: // unknown: grey disc, "?"
        painter.setPen(QPen(QColor(0x5e, 0x5c, 0x64), 1.0));
        painter.setBrush(QColor(0x9a, 0x99, 0x96));
        painter.drawEllipse(disc);
        Glyph(painter, disc, QStringLiteral("?"), Qt::white);
        break;
    }
}

void DrawShield(QPainter& painter)
{
    QPainterPath shield;
    shield.moveTo(8.0, 1.0);
    shield.lineTo(14.0, 3.0);
    // The two curves mirror each other about x = 8 and meet at the tip (8, 15); a change to one
    // needs the same change in the other.
    shield.cubicTo(14.0, 9.0, 11.5, 13.0, 8.0, 15.0);
    shield.cubicTo(4.5, 13.0, 2.0, 9.0, 2.0, 3.0);
    shield.closeSubpath();
    painter.setPen(QPen(QColor(0x1c, 0x4f, 0x9c), 1.0));
    painter.setBrush(QColor(0x35, 0x84, 0xe4));
    painter.drawPath(shield);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xf6, 0xc3, 0x2a));
    // The left half repeats the shield's left curve and closes from (2, 3) to the top at (8, 1).
    // It is painted over the blue without a pen.
    QPainterPath half;
    half.moveTo(8.0, 1.0);
    half.lineTo(8.0, 15.0);
    half.cubicTo(4.5, 13.0, 2.0, 9.0, 2.0, 3.0);
    half.closeSubpath();
    painter.drawPath(half.intersected(shield));
}

template <class Draw>
QIcon IconOf(Draw draw)
{
    QIcon icon;
    // Several sizes are drawn, so that Qt can pick a sharp one instead of enlarging the smallest.
    for (int size : {16, 24, 32, 48})
        icon.addPixmap(Painted(size, draw));
    return icon;
}

} // namespace

QIcon SeverityIcon(int severity)
{
    // Values out of range share one entry: both 7 and -1 become 0 and give the grey "?" disc.
    if (severity < 1 || severity > 4)
        severity = 0;
    static std::map<int, QIcon> icons;
    auto it = icons.find(severity);
    // Each severity is drawn at its first request; later calls return a cheap shared copy.
    if (it == icons.end())
        it = icons.emplace(severity, IconOf([severity](QPainter& p) { DrawSeverity(p, severity); })).first;
    return it->second;
}

QIcon ShieldIcon()
{
    static const QIcon icon = IconOf([](QPainter& p) { DrawShield(p); });
    return icon;
}

QIcon ThemeIcon(const QStringList& names, QStyle::StandardPixmap fallback)
{
    // Outside a desktop session Qt knows only hicolor, which has none of
    // these; the desktop's own theme is tried behind whatever is chosen.
    static const bool fallbackSet = [] {
        const QString current = QIcon::fallbackThemeName();
        // A fallback theme already chosen is kept; only an empty name or hicolor is replaced. The
        // static initialiser makes this happen once.
        if (current.isEmpty() || current == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)fallbackSet;
    // Each name is tried plain and then symbolic before the next: "a", "a-symbolic", "b",
    // "b-symbolic". Earlier names therefore take precedence.
    for (const QString& name : names)
        for (const QString& candidate : {name, name + QStringLiteral("-symbolic")}) {
            const QIcon icon = QIcon::fromTheme(candidate);
            // An icon can be non-null and still have nothing to draw, so a 16-pixel pixmap is
            // requested as proof.
            if (!icon.isNull() && !icon.pixmap(16, 16).isNull())
                return icon;
        }
    if (QStyle* style = QApplication::style()) {
        const QIcon icon = style->standardIcon(fallback);
        if (!icon.isNull() && !icon.pixmap(16, 16).isNull())
            return icon;
    }
    // The last resort is drawn here and needs no theme, so callers get a visible icon.
    return SeverityIcon(0);
}

} // namespace frame_icons
