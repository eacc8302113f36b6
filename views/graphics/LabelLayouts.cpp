#include "views/graphics/LabelLayouts.h"

#include "views/framework/ShownText.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QTextLayout>
#include <QTextLine>
#include <QTextOption>

#include <algorithm>

namespace {

// Whether drawText lays the text out as one plain line: it turns line
// breaks, tabs and a few other controls into something else first, and
// aligns right-to-left text by rules of its own.
bool OneLine(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            return false;
    }
    return !text.isRightToLeft();
}

// The line as drawText lays out a text it draws without clipping or
// wrapping (the painter's direction, trailing spaces kept).
std::unique_ptr<QTextLayout> LayOut(const QString& text, const QFont& font, Qt::LayoutDirection direction)
{
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    option.setFlags(option.flags() | QTextOption::IncludeTrailingSpaces);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) {
        line.setLineWidth(0x01000000);
        line.setPosition(QPointF(0, 0));
    }
    while (layout->createLine().isValid()) {
    }
    layout->endLayout();
    if (layout->lineCount() != 1)
        return nullptr;
    return layout;
}

} // namespace

bool LabelLayouts::Matches(QPainter& painter, const FontSettings& settings, float points) const
{
    const QPaintDevice* device = painter.device();
    return points == points_ && settings == settings_ && device == device_ && device &&
           device->logicalDpiX() == dpiX_ && device->logicalDpiY() == dpiY_;
}

void LabelLayouts::Reset(QPainter& painter, const FontSettings& settings, float points, const QFont& font)
{
    labels_.clear();
    rawFonts_.clear();
    found_ = 0;
    settings_ = settings;
    points_ = points;
    device_ = painter.device();
    dpiX_ = device_ ? device_->logicalDpiX() : 0;
    dpiY_ = device_ ? device_->logicalDpiY() : 0;
    font_ = font;
    metrics_.emplace(font_, device_);
    // The font as the painter draws text in it.
    painter.save();
    painter.setFont(font_);
    drawnFont_ = painter.font();
    direction_ = painter.layoutDirection();
    painter.restore();
}

LabelLayouts::Label& LabelLayouts::Find(const std::string& name)
{
    auto [found, added] = labels_.try_emplace(name);
    Label& label = found->second;
    if (label.frame != frame_) {
        label.frame = frame_;
        ++found_;
    }
    if (added) {
        const QString text = ShownName(QString::fromStdString(name));
        if (!OneLine(text) || !KeepGlyphs(text, label)) {
            label.text = text;
            // As PlaceLabel measures it (the box does not depend on the point).
            label.size = metrics_->boundingRect(QRectF(0, 0, 0, 0), Qt::TextDontClip, text).size();
        }
    }
    return label;
}

bool LabelLayouts::KeepGlyphs(const QString& text, Label& label)
{
    const std::unique_ptr<QTextLayout> layout = LayOut(text, drawnFont_, direction_);
    if (!layout)
        return false;
    const QTextLine line = layout->lineAt(0);
    // The box drawText measures for its one line (its height not rounded up).
    label.size = QSizeF(line.naturalTextWidth(), line.ascent() + line.descent());
    label.advance = line.horizontalAdvance();
    const auto fail = [&label] {
        label.runs.clear();
        label.glyphs.clear();
        label.positions.clear();
        return false;
    };
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (glyphs.size() != positions.size() || glyphs.size() > 0xFFFF)
            return fail();
        const QRawFont font = run.rawFont();
        auto found = std::find(rawFonts_.begin(), rawFonts_.end(), font);
        if (found == rawFonts_.end()) {
            if (rawFonts_.size() > 0xFFFF)
                return fail();
            found = rawFonts_.insert(rawFonts_.end(), font);
        }
        label.runs.push_back({uint16_t(found - rawFonts_.begin()), uint16_t(glyphs.size())});
        label.glyphs.insert(label.glyphs.end(), glyphs.begin(), glyphs.end());
        label.positions.insert(label.positions.end(), positions.begin(), positions.end());
    }
    label.glyphs.shrink_to_fit();
    label.positions.shrink_to_fit();
    label.runs.shrink_to_fit();
    return !label.glyphs.empty() || fail();
}

void LabelLayouts::Paint(QPainter& painter, Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
                         const QColor& textColor, const QColor& backgroundColor, bool drawBackground)
{
    if (label.glyphs.empty()) {
        ViewGdiplusProjection::PaintLabel(painter, font_, placed, label.text, textColor, backgroundColor,
                                          drawBackground);
        return;
    }
    const QRectF& box = placed.box;
    // The pen and font put back by hand: a whole catalogue's saved painter
    // states cost more than its labels' glyphs.
    const QPen pen = painter.pen();
    const QFont font = painter.font();
    if (drawBackground)
        ViewGdiplusProjection::PaintLabelBackground(painter, box, backgroundColor);
    painter.setFont(font_);
    painter.setPen(textColor);
    // drawText's offsets of the line in the box.
    double xoff = 0;
    if (placed.alignment & Qt::AlignRight)
        xoff = box.width() - label.advance;
    else if (placed.alignment & Qt::AlignHCenter)
        xoff = (box.width() - label.advance) / 2;
    const double yoff = (box.height() - label.size.height()) / 2;
    const QPointF origin(box.x() + xoff, box.y() + yoff);
    size_t first = 0;
    for (const Label::Run& run : label.runs) {
        QGlyphRun glyphs;
        glyphs.setRawFont(rawFonts_[run.font]);
        glyphs.setRawData(label.glyphs.data() + first, label.positions.data() + first, run.count);
        painter.drawGlyphRun(origin, glyphs);
        first += run.count;
    }
    painter.setPen(pen);
    painter.setFont(font);
}

void LabelLayouts::DropUnused()
{
    // Most frames find every label they keep: nothing to walk through.
    if (found_ < labels_.size())
        std::erase_if(labels_, [this](const auto& entry) { return entry.second.frame != frame_; });
    ++frame_;
    found_ = 0;
}
