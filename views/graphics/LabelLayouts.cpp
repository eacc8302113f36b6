#include "views/graphics/LabelLayouts.h"

#include "views/framework/ShownText.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>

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
std::unique_ptr<QTextLayout> LayOut(const QString& text, QPainter& painter)
{
    auto layout = std::make_unique<QTextLayout>(text, painter.font());
    QTextOption option;
    option.setTextDirection(painter.layoutDirection());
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
    settings_ = settings;
    points_ = points;
    device_ = painter.device();
    dpiX_ = device_ ? device_->logicalDpiX() : 0;
    dpiY_ = device_ ? device_->logicalDpiY() : 0;
    font_ = font;
    metrics_.emplace(font_, device_);
}

LabelLayouts::Label& LabelLayouts::Find(const std::string& name)
{
    auto [found, added] = labels_.try_emplace(name);
    Label& label = found->second;
    label.used = true;
    if (added) {
        label.text = ShownName(QString::fromStdString(name));
        // As PlaceLabel measures it (the box does not depend on the point).
        label.size = metrics_->boundingRect(QRectF(0, 0, 0, 0), Qt::TextDontClip, label.text).size();
        label.simple = OneLine(label.text);
    }
    return label;
}

void LabelLayouts::Paint(QPainter& painter, Label& label, const ViewGdiplusProjection::PlacedLabel& placed,
                         const QColor& textColor, const QColor& backgroundColor, bool drawBackground)
{
    if (label.text.isEmpty())
        return;
    if (!label.simple) {
        ViewGdiplusProjection::PaintLabel(painter, font_, placed, label.text, textColor, backgroundColor,
                                          drawBackground);
        return;
    }
    const QRectF& box = placed.box;
    painter.save();
    if (drawBackground)
        ViewGdiplusProjection::PaintLabelBackground(painter, box, backgroundColor);
    painter.setFont(font_);
    painter.setPen(textColor);
    if (!label.layout) {
        label.layout = LayOut(label.text, painter);
        label.simple = label.layout != nullptr;
    }
    if (label.layout) {
        // drawText's offsets of the line in the box.
        const QTextLine line = label.layout->lineAt(0);
        double xoff = 0;
        if (placed.alignment & Qt::AlignRight)
            xoff = box.width() - line.horizontalAdvance();
        else if (placed.alignment & Qt::AlignHCenter)
            xoff = (box.width() - line.horizontalAdvance()) / 2;
        const double yoff = (box.height() - label.size.height()) / 2;
        line.draw(&painter, QPointF(box.x() + xoff, box.y() + yoff));
    } else {
        painter.drawText(box, placed.alignment | Qt::AlignVCenter | Qt::TextDontClip, label.text);
    }
    painter.restore();
}

void LabelLayouts::DropUnused()
{
    std::erase_if(labels_, [](const auto& entry) { return !entry.second.used; });
    for (auto& [name, label] : labels_)
        label.used = false;
}
