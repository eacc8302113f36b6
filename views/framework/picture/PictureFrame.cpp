/*
 * Makes changed copies of a frame, leaving the original as it is, and gathers a new frame's tool
 * points and unusable objects.
 */
#include "views/framework/picture/PictureFrame.h"

#include <algorithm>
#include <utility>

namespace {

bool Removed(const PictureFrame::TooltipArea& area)
{
    // An area without an instance counts as not removed, so it stays.
    return area.instance && area.instance->IsDeleted();
}

} // namespace

bool PictureFrame::HasRemoved() const
{
    return std::any_of(tooltips.begin(), tooltips.end(), Removed);
}

std::shared_ptr<const ViewResult> PictureFrame::WithoutRemoved() const
{
    std::shared_ptr<PictureFrame> copy = Copy();
    std::erase_if(copy->tooltips, Removed);
    // The copied tool points still cover the removed areas, so the set is made again.
    copy->FinishToolPoints();
    return copy;
}

std::shared_ptr<const PictureFrame> PictureFrame::WithoutPicture() const
{
    std::shared_ptr<PictureFrame> copy = Copy();
    copy->DropPicture();
    return copy;
}

void PictureFrame::FinishToolPoints()
{
    std::vector<std::pair<ObjectId, QPoint>> points;
    points.reserve(tooltips.size());
    for (const TooltipArea& area : tooltips)
        points.emplace_back(area.id, area.rect.center());
    toolPoints = MakeToolPointSet(std::move(points));
}

void PictureFrame::AddInvalid(ObjectId id, std::string warning)
{
    invalidObjects.push_back(id);
    // Pushed even when empty, so both lists keep one index per object.
    invalidWarnings.push_back(std::move(warning));
}
