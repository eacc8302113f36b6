#pragma once
// The base of the views that draw themselves with QPainter into images (the
// world maps, the radar sky plot, the altitude plot): object labels on a
// pill-shaped background placed around a marker, the date and time legend,
// the label font size on screen and on paper, and the status text cleared
// when the pointer leaves.
//
// Threads: the drawing functions run on the worker (or the print thread)
// with the committed font; they touch no widget.

#include "ui/ColorRefs.h"
#include "views/framework/output/ViewOutputCommands.h"
#include "views/framework/picture/DrawingContext.h"
#include "views/graphics/ViewProjection.h"

#include <QColor>
#include <QFont>
#include <QRect>

class QFontMetricsF;
class QPainter;


class ViewGdiplusProjection : public ViewProjection {
    Q_OBJECT
public:
    explicit ViewGdiplusProjection(QWidget* parent = nullptr);

    // Label font size in points: the committed font's smallest size when the
    // painter draws on a printer or the drawing asks for printing fonts (a
    // page drawn into a picture first; sizes must not grow with the page),
    // else the size scaled to the rectangle.
    float GetLabelFontSize(QPainter& painter, const QRect& rect, bool printingFonts = false) const;

    // Draws text beside a marker of half-size markerSize at (x, y), placed by
    // the LabelPlacement values; with a pill background when drawBackground.
    // Returns the text box drawn (empty for an empty text).
    QRectF DrawLabel(QPainter& painter, const QString& text, const QColor& textColor, const QColor& backgroundColor,
                     bool drawBackground, int markerSize, int x, int y, const QRect& rect, int vertical,
                     int horizontal, bool printingFonts = false) const;
    // DrawLabel's steps, for a layer of many labels that makes the font and
    // its metrics once: the font, where a text goes (its box and alignment)
    // and painting it there.
    struct PlacedLabel {
        QRectF box;
        int alignment = Qt::AlignHCenter;
    };
    QFont LabelFontFor(QPainter& painter, const QRect& rect, bool printingFonts = false) const;
    static PlacedLabel PlaceLabel(const QFontMetricsF& metrics, const QString& text, int markerSize, int x, int y,
                                  const QRect& rect, int vertical, int horizontal);
    // The same for a text measured before (the box PlaceLabel measures).
    static PlacedLabel PlaceLabel(const QSizeF& measured, int markerSize, int x, int y, const QRect& rect,
                                  int vertical, int horizontal);
    static void PaintLabel(QPainter& painter, const QFont& font, const PlacedLabel& placed, const QString& text,
                           const QColor& textColor, const QColor& backgroundColor, bool drawBackground);
    // The pill behind a label's box.
    static void PaintLabelBackground(QPainter& painter, const QRectF& box, const QColor& backgroundColor);
    // The date and time in the display zone and that zone's name ("UTC",
    // or the computer's zone by its abbreviation or offset), right-aligned one text
    // height in from the top right, on the timestamp colour's contrast at
    // alpha 0x7F. Nothing when the options say no timestamp or the date has
    // no text. Returns the label's box (empty when nothing was drawn).
    QRectF DrawLegend(QPainter& painter, const QRect& rect, double julianDate, const SaveImageOptions& options) const;
    // The legend's text at a date; empty when the date has no text.
    static QString LegendText(double julianDate);

    // Layers the derived views fill in; nothing here. Each drawing passes
    // its own context (the worker's frame or an output's).
    virtual void FillBackground(QPainter& /*painter*/, const QRect& /*rect*/) {}
    virtual void DrawObservers(QPainter& /*painter*/, const QRect& /*rect*/, const DrawingContext& /*drawing*/) {}
    virtual void DrawGrid(QPainter& /*painter*/, const QRect& /*rect*/, const DrawingContext& /*drawing*/) {}

protected:
    // PointerLeft and PointerMoved (OnDrag: nothing here).
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void StartObjectDrag(ObjectId id) override;

private:
    QFont LabelFont(float points) const;
};
