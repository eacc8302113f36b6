#pragma once
// Object labels measured and shaped once and kept between a view's screen
// frames. A layer that draws the same names frame after frame (a sky plot of
// the whole catalogue: 30,000 labels) otherwise shapes every name twice a
// frame, once to place it and once to paint it. A kept label paints the
// pixels ViewGdiplusProjection::PlaceLabel and PaintLabel give it: the same
// text line at the same point through the same glyph drawing.
//
// Threads: one drawing thread's (the screen worker's); outputs draw their
// labels afresh. Other threads may lay out new labels (LayOutNew) and paint
// kept ones (Paint with a ThreadFont) while the drawing thread waits for
// them: fonts are not shared between threads (each has its own font
// engines and glyph caches), so each of them works in its own copy of the
// font, which lays out the same glyphs at the same places.

#include "views/framework/output/FontSettings.h"
#include "views/graphics/ViewGdiplusProjection.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRawFont>
#include <QSizeF>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class QPaintDevice;
class QPainter;

class LabelLayouts {
public:
    struct Label {
        // The name as shown (ShownName) for a text drawText treats specially
        // (line breaks, tabs, right-to-left), which drawText itself measures
        // and paints; empty for one kept as glyphs.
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
        // Whether another thread may paint it in its copy of the font: every
        // glyph is in the font's own face (not a fallback for some
        // characters).
        bool InFontOwnFace() const;
    };
    // The font as one thread other than the drawing's has it.
    struct ThreadFont {
        std::thread::id thread;
        QFont font;   // as set on a painter of the drawing's device
        QRawFont raw; // its own face, in which the kept glyphs are drawn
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
    // The label of a name when it is kept (null: none made yet), not counted
    // as found: any thread while the drawing thread changes no label (the
    // search threads of a frame look the names up so).
    const Label* Peek(const std::string& name) const;
    // Counts a kept label as found in this frame (Find does for its own).
    void CountFound(const Label& label);
    // Lays out the names not kept yet over the search threads, each in its
    // own copy of the font, so that a frame with many new names does not
    // shape them one after the other, in their order until the deadline when
    // there is one; a name one of those threads cannot lay out (another face
    // than the font's own for some of its characters, several lines) is laid
    // out here after them. False when the deadline left names to a later
    // call. On the drawing thread.
    bool LayOutNew(const std::vector<const std::string*>& names,
                   std::optional<std::chrono::steady_clock::time_point> deadline = std::nullopt);
    // PaintLabel's picture of a kept label.
    void Paint(QPainter& painter, const Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
               const QColor& textColor, const QColor& backgroundColor, bool drawBackground) const;
    // The same on another thread, in its copy of the font (a label in the
    // font's own face: InFontOwnFace).
    void Paint(QPainter& painter, const Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
               const QColor& textColor, const QColor& backgroundColor, bool drawBackground,
               const ThreadFont& font) const;
    // The calling thread's copy of the font of the last Use, made on its
    // first call in that thread since and kept until the next Use with
    // another font; null when the copy does not lay out a sample line as the
    // drawing thread's font does (that thread then paints no label).
    const ThreadFont* FontOfThisThread();
    // Ends a frame: forgets the labels it did not find (the objects gone).
    void DropUnused();
    size_t Size() const { return labels_.size(); }

private:
    bool Matches(QPainter& painter, const FontSettings& settings, float points) const;
    void Reset(QPainter& painter, const FontSettings& settings, float points, const QFont& font);
    // The label of a name, made and kept when there is none.
    Label& Keep(const std::string& name);
    // Keeps the glyphs of a text drawText draws as one plain line.
    bool KeepGlyphs(const QString& text, Label& label);
    // Makes the calling thread's copy of the font.
    std::unique_ptr<ThreadFont> MakeThreadFont() const;

    FontSettings settings_;
    float points_ = -1;
    const QPaintDevice* device_ = nullptr;
    int dpiX_ = 0, dpiY_ = 0;
    QFont font_;
    QFont drawnFont_; // font_ as set on the painter
    Qt::LayoutDirection direction_ = Qt::LeftToRight;
    std::optional<QFontMetricsF> metrics_;
    std::unordered_map<std::string, Label> labels_;
    std::vector<QRawFont> rawFonts_; // the fonts of the kept glyphs, the font's own face first
    Label sample_; // a sample line in the drawing thread's font, to check a thread's copy against
    std::mutex threadFontsMutex_;
    std::vector<std::unique_ptr<ThreadFont>> threadFonts_;
    uint64_t frame_ = 1;
    size_t found_ = 0; // labels found in this frame
};
