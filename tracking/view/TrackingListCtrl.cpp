/*
 * Adapts the table's header and drag behaviour to a view whose objects are columns. It watches the
 * header's mouse events and resize signal to keep a flag that says a divider is being dragged,
 * which the view reads before it starts an object drag. The table's own row drag is switched off,
 * and copied data is fetched from the view's selection. While an object is dragged over the table,
 * the view has a thin mark drawn in the header where the column would land.
 */
#include "tracking/view/TrackingListCtrl.h"

#include "tracking/view/ViewTracking.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

TrackingListCtrl::TrackingListCtrl(ViewBaseTextual& owner) : TextualListCtrl(owner)
{
    // Mouse events on the header arrive at its viewport, so the filter has to sit there rather
    // than on the header.
    horizontalHeader()->viewport()->installEventFilter(this);
    // Columns move by dropping an object on the table, not by the header.
    horizontalHeader()->setSectionsMovable(false);
    // Moves without a button clear the status text and hide the tip.
    viewport()->setMouseTracking(true);
    // A resize seen while the button is held is a divider drag too (keys
    // or a press the edge test missed).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (QApplication::mouseButtons() & Qt::LeftButton)
            draggingDivider_ = true;
    });
}

// True within the style's grip margin of either edge of a section. With a margin of 4 and a
// section from 100 to 200, 103 and 197 count and 150 does not.
bool TrackingListCtrl::OnSectionEdge(const QPoint& point) const
{
    const QHeaderView* header = horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, header);
    const int logical = header->logicalIndexAt(point);
    if (logical < 0)
        return false;
    const int left = header->sectionViewportPosition(logical);
    const int right = left + header->sectionSize(logical);
    return point.x() - left <= margin || right - point.x() <= margin;
}

bool TrackingListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == horizontalHeader()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && OnSectionEdge(mouse->position().toPoint()))
                draggingDivider_ = true;
            break;
        }
        case QEvent::MouseButtonRelease: draggingDivider_ = false; break;
        default: break;
        }
    }
    // The events are only watched; passing them on lets the header still do the resizing.
    return TextualListCtrl::eventFilter(watched, event);
}

void TrackingListCtrl::startDrag(Qt::DropActions)
{
    // The view starts object drags itself (its selected columns, not rows).
}

bool TrackingListCtrl::PutSelectionOnDataSource(ClipboardData& data) const
{
    // The cast is unchecked: the owner given to the constructor must be a ViewTracking.
    return static_cast<const ViewTracking&>(const_cast<TrackingListCtrl*>(this)->View())
        .PutSelectedSatellitesOnDataSource(data);
}

void TrackingListCtrl::SetInsertionMark(int index)
{
    QHeaderView* header = horizontalHeader();
    // An index equal to the section count is valid and means behind the last column; a negative
    // one hides the mark.
    if (index < 0 || index > header->count()) {
        insertionMark_ = -1;
        if (markWidget_)
            markWidget_->hide();
        return;
    }
    insertionMark_ = index;
    if (!markWidget_) {
        markWidget_ = new QWidget(header->viewport());
        markWidget_->setObjectName(QStringLiteral("insertionMark"));
        markWidget_->setAutoFillBackground(true);
        QPalette palette = markWidget_->palette();
        palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
        markWidget_->setPalette(palette);
        markWidget_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Behind the last column there is no section to ask, so its right edge is used: with four
    // sections of 100, index 4 gives 300 + 100, and the mark covers 399 to 401.
    const int x = index < header->count() ? header->sectionViewportPosition(index)
                                          : header->sectionViewportPosition(index - 1) +
                                                header->sectionSize(index - 1);
    markWidget_->setGeometry(x - 1, 0, 3, header->viewport()->height());
    markWidget_->show();
    markWidget_->raise();
}
