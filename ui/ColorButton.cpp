/*
 * Paints a colour swatch, turns mouse, key and screen-reader presses into clicked, and finds a
 * spoken name for the swatch. SetColor, ShowDisabled and a palette change set shown_ and hatched_,
 * which paintEvent draws from. chosen_ keeps the colour while the hatch shows, so
 * EnableColor(true) can bring it back. Names are looked up in the layout at each query, through
 * the SwatchAccessible that SwatchFactory makes.
 */
#include "ui/ColorButton.h"

#include "model/core/StringTable.h"
#include "ui/AppText.h"
#include "ui/ControlRows.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <vector>

namespace {

// The widgets before the swatch in its row of a grid or box layout, nearest
// first.
std::vector<QWidget*> WidgetsBefore(const QWidget* swatch)
{
    std::vector<QWidget*> before;
    int index = -1;
    // When no layout holds the swatch this is null, both branches are skipped and the list stays
    // empty.
    QLayout* layout = HoldingLayout(swatch, index);
    if (auto* grid = qobject_cast<QGridLayout*>(layout)) {
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        // A widget spanning several columns is found once for each cell it covers, so it can be
        // listed twice; NameFromRow is not affected, as it acts on the first one.
        for (int c = column - 1; c >= 0; --c)
            if (QLayoutItem* item = grid->itemAtPosition(row, c); item && item->widget())
                before.push_back(item->widget());
    } else if (layout) {
        // Spacers and nested layouts have no widget and are passed over.
        for (int i = index - 1; i >= 0; --i)
            if (QWidget* widget = layout->itemAt(i)->widget())
                before.push_back(widget);
    }
    return before;
}

QString ColorName(const QString& what)
{
    return QString::fromUtf8(FormatStringId(IDS_COLOR_BUTTON_NAME, AccessibleText(what).toUtf8().constData()).c_str());
}

// The nearest widget that is not a swatch decides. With a check box "Grid" followed by swatches A
// and B, B passes over A and is named from "Grid". Any other control ends the search, so a label
// further off is not borrowed.
QString NameFromRow(const QWidget* swatch)
{
    for (QWidget* widget : WidgetsBefore(swatch)) {
        if (qobject_cast<ColorButton*>(widget))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            return AccessibleText(label->text());
        if (auto* box = qobject_cast<QAbstractButton*>(widget); box && !box->text().isEmpty())
            return ColorName(box->text());
        break;
    }
    return {};
}

class SwatchAccessible final : public QAccessibleWidget {
public:
    explicit SwatchAccessible(ColorButton* swatch) : QAccessibleWidget(swatch, QAccessible::Button) {}

    // Its own name, its buddy label's text, the row's, and only then what
    // Qt would give it (the title of a group box around it).
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(t);
        // Only labels that are direct children of the swatch's own parent are searched for a
        // buddy.
        if (const QWidget* parent = widget()->parentWidget())
            for (const QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
                if (label->buddy() == widget())
                    return AccessibleText(label->text());
        const QString row = NameFromRow(widget());
        return row.isEmpty() ? QAccessibleWidget::text(t) : row;
    }
    QStringList actionNames() const override
    {
        return QStringList(pressAction()) << QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override
    {
        if (action == pressAction()) {
            // Emitting the signal directly bypasses Qt's event delivery, which otherwise keeps
            // input from a disabled widget, so the state is checked here.
            if (widget()->isEnabled())
                emit static_cast<ColorButton*>(widget())->clicked();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

QAccessibleInterface* SwatchFactory(const QString& key, QObject* object)
{
    // Qt offers the factory other classes and objects too; null lets it try elsewhere.
    if (key == QLatin1String("ColorButton"))
        if (auto* swatch = qobject_cast<ColorButton*>(object))
            return new SwatchAccessible(swatch);
    return nullptr;
}

} // namespace

ColorButton::ColorButton(QWidget* parent) : QWidget(parent)
{
    // The static's initialiser runs once, with the first button made, however many follow.
    static const bool accessible = [] {
        QAccessible::installFactory(SwatchFactory);
        return true;
    }();
    (void)accessible;
    // Until SetColor is called the swatch is plain grey without a hatch, while GetColor gives 0.
    shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(40, 18);
}

void ColorButton::NameAfter(const QString& what) { setAccessibleName(ColorName(what)); }

void ColorButton::SetColor(uint32_t colorRef)
{
    // The top byte is dropped: 0xFF102030 is kept as 0x00102030.
    chosen_ = colorRef & 0xFFFFFF;
    shown_ = ColorFromRef(chosen_);
    hatched_ = false;
    RedrawNow();
}

void ColorButton::EnableColor(bool enable)
{
    if (enable)
        SetColor(chosen_);
    else
        ShowDisabled();
    setEnabled(enable);
}

void ColorButton::ShowDisabled()
{
    shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    hatched_ = true;
    RedrawNow();
}

void ColorButton::RedrawNow()
{
    // repaint draws before it returns, so the change shows even if the caller stays busy; a hidden
    // swatch is painted when it is shown.
    if (isVisible())
        repaint();
    else
        update();
}

void ColorButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A one-pixel pen draws one pixel past the rectangle's right and bottom, hence the -1. At
    // width 64 the frame covers pixels 0 to 63 and the swatch 2 to 61, leaving pixel 1 for the
    // focus rectangle.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect swatch = rect().adjusted(2, 2, -2, -2);
    painter.fillRect(swatch, shown_);
    if (hatched_) {
        // Lines in the window colour over the grey-text colour.
        painter.fillRect(swatch, QBrush(palette().color(QPalette::Active, QPalette::Base), Qt::BDiagPattern));
    }
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(frame);
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void ColorButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The release comes to the widget that was pressed even when the pointer has left it, so
    // letting go outside cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isEnabled()) {
        emit clicked();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ColorButton::keyPressEvent(QKeyEvent* event)
{
    // A handled key is not passed to the base class, which would let it go on to the parent, where
    // Return could press a dialog's default button.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit clicked();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorButton::changeEvent(QEvent* event)
{
    // A palette change moves the grey of the hatch with the theme.
    if (event->type() == QEvent::PaletteChange && hatched_)
        shown_ = palette().color(QPalette::Disabled, QPalette::WindowText);
    QWidget::changeEvent(event);
}
