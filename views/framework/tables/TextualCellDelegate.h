#pragma once
// How the table list paints a cell: its background and text in the view's
// colours with a one-pixel grid in the button-face colour at its right and
// bottom (the list draws no grid of its own), unless the view draws the
// cell itself (ViewBaseTextual::PaintCell); and the current cell framed
// while the list has the focus. Where a cell's text goes is worked out
// apart from the painting, so that it can be checked without a painter.
// User-interface thread only.

#include <QFontMetrics>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>

class ViewBaseTextual;

// What a cell shows in its rectangle: the text, or as many em dashes as it
// has characters when the rectangle is lower than the font. A text wider
// than the indented cell is cut at its logical end by its own layout and
// ends in an ellipsis, so that it keeps its start whatever its directions:
// a name that mixes left-to-right and right-to-left words keeps its first
// words of either. A text runs from its own start: a right-to-left one (its
// first strong letter Arabic, Hebrew, ...) is aligned right, indented half
// the ascent there and a quarter at the left, and its ellipsis stands at
// the left.
struct TextualCellLayout {
    QString text; // what is drawn, the ellipsis included
    QRect textRect;
    bool ellipsis = false;
    bool rightToLeft = false;
    // Where the text is aligned (absolute: the list's direction aside).
    Qt::Alignment alignment() const
    {
        return (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | Qt::AlignVCenter;
    }
};
TextualCellLayout LayoutTextualCell(const QString& text, const QFontMetrics& metrics, const QRect& cell);

class TextualCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    TextualCellDelegate(ViewBaseTextual& view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ViewBaseTextual& view_;
};
