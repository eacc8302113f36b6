#pragma once
// Object labels measured and shaped once and kept between a view's screen
// frames. A layer that draws the same names frame after frame (a sky plot of
// the whole catalogue: 30,000 labels) otherwise shapes every name twice a
// frame, once to place it and once to paint it. A kept label paints the
// pixels ViewGdiplusProjection::PlaceLabel and PaintLabel give it: the same
// text line at the same point through the same glyph drawing.
//
// Threads: one drawing thread's (the screen worker's); outputs draw their
// labels afresh.

#include "views/framework/output/FontSettings.h"
#include "views/graphics/ViewGdiplusProjection.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QPainter;

class LabelLayouts {
public:
    struct Label {
        // The name as shown (ShownName) for a text drawText treats specially
        // (line breaks, tabs, right-to-left), which is measured and painted
        // as before; empty for one kept as glyphs.
        QString text;
        QSizeF size; // the box PlaceLabel measures
        // The glyphs of the text line as drawText lays it out, each run in
        // one font, placed from the line's origin.
        struct Run {
            uint16_t font = 0; // in rawFonts_
            uint16_t count = 0;
        };
        std::vector<Run> runs;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;
        double advance = 0;
        uint64_t frame = 0; // the last frame that found it
    };

    // Takes the labels of a drawing in a font (the committed font at a size in
    // points, made by make) on the painter's device: another font, size or
    // device drops what is kept. Returns the font to draw them in.
    template <class MakeFont>
    const QFont& Use(QPainter& painter, const FontSettings& settings, float points, MakeFont&& make)
    {
        if (!Matches(painter, settings, points))
            Reset(painter, settings, points, make());
        return font_;
    }
    // The label of a name, measured with the font of the last Use (kept).
    Label& Find(const std::string& name);
    // PaintLabel's picture of a kept label.
    void Paint(QPainter& painter, Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
               const QColor& textColor, const QColor& backgroundColor, bool drawBackground);
    // Ends a frame: forgets the labels it did not find (the objects gone).
    void DropUnused();
    size_t Size() const { return labels_.size(); }

private:
    bool Matches(QPainter& painter, const FontSettings& settings, float points) const;
    void Reset(QPainter& painter, const FontSettings& settings, float points, const QFont& font);
    // Keeps the glyphs of a text drawText draws as one plain line.
    bool KeepGlyphs(const QString& text, Label& label);

    FontSettings settings_;
    float points_ = -1;
    const QPaintDevice* device_ = nullptr;
    int dpiX_ = 0, dpiY_ = 0;
    QFont font_;
    QFont drawnFont_; // font_ as set on the painter
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    std::optional<QFontMetricsF> metrics_;
    std::unordered_map<std::string, Label> labels_;
    std::vector<QRawFont> rawFonts_; // the fonts of the kept glyphs
    uint64_t frame_ = 1;
    size_t found_ = 0; // labels found in this frame
};
