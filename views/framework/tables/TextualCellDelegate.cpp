#include "views/framework/tables/TextualCellDelegate.h"

#include "views/framework/tables/TextualTableModel.h"
#include "views/framework/tables/ViewBaseTextual.h"

#include "ui/ColorRefs.h"

#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <memory>

TextualCellLayout LayoutTextualCell(const QString& text, const QFontMetrics& metrics, const QRect& cell)
{
    TextualCellLayout layout;
    const int ascent = metrics.ascent();
    layout.rightToLeft = text.isRightToLeft();
    layout.textRect = layout.rightToLeft ? cell.adjusted(ascent / 4, 0, -(ascent / 2), 0)
                                         : cell.adjusted(ascent / 2, 0, -(ascent / 4), 0);
    // A row lower than the font shows a dash per character.
    const QString shown = cell.height() < metrics.ascent() + metrics.descent()
                              ? QString(text.size(), QChar(0x2014))
                              : text;
    layout.ellipsis = metrics.horizontalAdvance(shown) > layout.textRect.width();
    // Cut in the text's logical order, never at its visual end: drawn
    // clipped with dots over its right end, a left-to-right name ending in
    // a Hebrew or Arabic run lost that run's first words.
    layout.text = layout.ellipsis ? metrics.elidedText(shown, Qt::ElideRight, std::max(layout.textRect.width(), 0))
                                  : shown;
    return layout;
}

TextualCellDelegate::TextualCellDelegate(ViewBaseTextual& view, QObject* parent)
    : QStyledItemDelegate(parent), view_(view)
{
}

void TextualCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    const auto* model = static_cast<const TextualTableModel*>(index.model());
    const std::shared_ptr<const ViewResult>& result = model->Result();
    if (!result)
        return;
    const size_t row = model->ResultRow(index.row());
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect cell = option.rect;
    const QColor grid = option.palette.color(QPalette::Button);
    painter->save();
    const TextualRowKind kind = view_.GetRowKind(*result, row);
    // Until the colours are first read the rows show the plain background.
    const bool plain = kind == TextualRowKind::Plain || !view_.PaintColorsRead();
    const TextualCellColors colors =
        plain ? TextualCellColors{view_.PaintColors().normal, 0} : view_.GetCellColors(*result, row, index.column(), selected);
    const QColor background = ColorFromRef(colors.background);
    const bool drawn = !plain && view_.PaintCell(*painter, cell, *result, row, index.column(), index.row(), selected);
    if (!drawn) {
        painter->fillRect(cell, background);
        if (!plain) {
            painter->setFont(option.font);
            const QFontMetrics metrics(option.font);
            const TextualCellLayout layout = LayoutTextualCell(model->data(index).toString(), metrics, cell);
            painter->setPen(ColorFromRef(colors.text));
            painter->setClipRect(cell);
            QTextOption text(layout.alignment());
            text.setWrapMode(QTextOption::NoWrap);
            text.setTextDirection(layout.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            painter->drawText(QRectF(layout.textRect), layout.text, text);
            painter->setClipping(false);
        }
        // One-pixel grid at the right and bottom of each cell (the table's
        // own grid is off).
        painter->setPen(grid);
        painter->drawLine(cell.topRight(), cell.bottomRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    }
    // The current cell while the list has the focus: a dotted frame inside
    // the grid in the cell's text colour, which stands out from its
    // background whatever the row's colours.
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QPen pen(ColorFromRef(colors.text), 1, Qt::DotLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(cell.adjusted(1, 1, -3, -3));
    }
    painter->restore();
}
