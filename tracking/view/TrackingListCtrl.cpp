#include "tracking/view/TrackingListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QStyle>

TrackingListCtrl::TrackingListCtrl(ViewBaseTextual& owner) : TextualListCtrl(owner)
{
    horizontalHeader()->viewport()->installEventFilter(this);
    // A resize seen while the button is held is a divider drag too (keys
    // or a press the edge test missed).
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        if (QApplication::mouseButtons() & Qt::LeftButton)
            draggingDivider_ = true;
    });
}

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
    return TextualListCtrl::eventFilter(watched, event);
}

void TrackingListCtrl::startDrag(Qt::DropActions supportedActions)
{
    if (draggingDivider_)
        return;
    TextualListCtrl::startDrag(supportedActions);
}
