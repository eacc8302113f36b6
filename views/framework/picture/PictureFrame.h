#pragma once
// What a drawing view's worker hands to its window: the picture drawn for a
// client rectangle, the tool-tip areas of the objects it drew (with their
// tool points, made once on the worker) and the objects it found unusable.
// Immutable once published: the window holds the frame by its counted
// reference, so a frame being drawn never replaces the one being painted.
// A view that hands over more (the map's centre, the globe's matrices)
// derives from it and copies itself in Copy.

#include "model/core/ObjectId.h"
#include "model/core/SmartPtr.h"
#include "views/framework/objects/ViewTooltips.h"
#include "views/framework/worker/ViewResult.h"

#include <QImage>
#include <QRect>

#include <memory>
#include <string>
#include <vector>

class PictureFrame : public ViewResult {
public:
    // An object's tool-tip area; its tool point is the area's centre (a
    // one-pixel area for a point).
    struct TooltipArea {
        QRect rect;
        ObjectId id = kNoObjectId;
        CSharedPtr<CSmartPtr> instance;
    };

    bool HasRemoved() const override;
    std::shared_ptr<const ViewResult> WithoutRemoved() const override;
    // A copy without the picture and what only drawing it needed, keeping
    // the rest (a released view's frame: its tool points and rectangle stay).
    std::shared_ptr<const PictureFrame> WithoutPicture() const;

    // The tool points of the areas (one per id), made when the frame is
    // finished.
    void FinishToolPoints();
    // An object the drawing could not use, with the warning to log when the
    // window's removal takes it out (none when empty).
    void AddInvalid(ObjectId id, std::string warning = {});

    QImage image;
    QRect rect;
    std::vector<TooltipArea> tooltips;
    SharedToolPointSet toolPoints;
    std::vector<ObjectId> invalidObjects;
    std::vector<std::string> invalidWarnings;

protected:
    virtual std::shared_ptr<PictureFrame> Copy() const { return std::make_shared<PictureFrame>(*this); }
    // Drops the picture; a view whose frame holds more for its picture
    // drops that too.
    virtual void DropPicture() { image = QImage(); }
};
