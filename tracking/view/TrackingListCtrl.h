#pragma once
// The tracking view's status list: a textual list that also says whether
// the user is dragging a header divider, so that resizing a column does not
// start a drag of objects. User-interface thread only.

#include "views/framework/tables/TextualListCtrl.h"

class TrackingListCtrl final : public TextualListCtrl {
    Q_OBJECT
public:
    explicit TrackingListCtrl(ViewBaseTextual& owner);

    // From a press on a section edge of the header (or a resize while the
    // button is held) to the release.
    bool IsDraggingDivider() const { return draggingDivider_; }
    // The insertion mark between header sections: before the section at
    // index (the one-past-last index marks the right end); -1 removes it.
    void SetInsertionMark(int index);
    int InsertionMark() const { return insertionMark_; }
    // Copies carry the view's selected satellites only.
    bool PutSelectionOnDataSource(ClipboardData& data) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;

private:
    // True when the point of the header's viewport lies on a section edge.
    bool OnSectionEdge(const QPoint& point) const;

    bool draggingDivider_ = false;
    int insertionMark_ = -1;
    QWidget* markWidget_ = nullptr;
};
