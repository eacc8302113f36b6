// The view's side of the tool-tip protocol with its frame: the frame keeps a
// 10 by 10 tool round each point a drawing view reports and asks the view for
// the text of the tool under the mouse.

#include "app/core/AppMessages.h"
#include "model/bodies/SPICEBody.h"
#include "views/framework/ViewBase.h"

// The frame gets an object id instead of the bare index, so satellite 5 and observer 5 have
// separate tools, and ToolTipTextOf can tell the kind from the id it is given.
void ViewBase::SetSatelliteToolTipAt(int x, int y, uint32_t index)
{
    PostToFrame(UWM_SET_TOOLTIP_POINT, MakeSatelliteId(index), MessagePayload::Of(QPoint(x, y)));
}

void ViewBase::SetSPICEBodyToolTipAt(int x, int y, uint32_t index)
{
    PostToFrame(UWM_SET_TOOLTIP_POINT, MakeSPICEBodyId(index), MessagePayload::Of(QPoint(x, y)));
}

void ViewBase::SetObserverToolTipAt(int x, int y, uint32_t index)
{
    PostToFrame(UWM_SET_TOOLTIP_POINT, MakeObserverId(index), MessagePayload::Of(QPoint(x, y)));
}

// Each removal must build its id with the same function as the matching Set call, or the frame
// would be told of another tool.
void ViewBase::RemoveSatelliteToolTip(uint32_t index) { DeleteToolTip(MakeSatelliteId(index)); }
void ViewBase::RemoveSPICEBodyToolTip(uint32_t index) { DeleteToolTip(MakeSPICEBodyId(index)); }
void ViewBase::RemoveObserverToolTip(uint32_t index) { DeleteToolTip(MakeObserverId(index)); }

void ViewBase::DeleteToolTip(ObjectId id)
{
    PostToFrame(UWM_DELETE_TOOLTIP, id);
}

// Text for the tool under the mouse, or empty text when the id no longer leads to an object.
QString ViewBase::ToolTipTextOf(ObjectId objectId)
{
    // The groups are searched by the id without its sub-index, and a removal below names this
    // reduced id too.
    const ObjectId id = ClearIdSubIndex(objectId);
    std::string text;
    // Kept apart from the text: an object whose tip is empty still exists and keeps its tool.
    bool found = false;
    {
        // Covers the formatting as well as the lookup, as the texts are built from objects reached
        // through the groups. It is released before anything is posted to the frame.
        std::lock_guard lock(InstanceGroupLock());
        if (IsSatelliteId(id)) {
            if (CSharedPtr<SatelliteInstance> instance = GetSatelliteGroup().Lookup(id))
                if (Satellite* satellite = instance->GetSatellite(&GetSatelliteGroup())) {
                    text = satellite->FormatTooltipAtInstance(*instance);
                    found = true;
                }
        } else if (IsSPICEBodyId(id)) {
            if (CSharedPtr<SPICEBodyInstance> instance = GetSPICEBodyGroup().Lookup(id))
                if (SPICEBody* body = instance->GetBody(&GetSPICEBodyGroup())) {
                    text = body->FormatTooltipAtInstance(*instance);
                    found = true;
                }
        } else if (IsObserverId(id)) {
            CSharedPtr<ObserverInstance> instance;
            if (GetObserverGroup().Lookup(instance, id) && instance)
                if (Observer* observer = instance->GetObserver(&GetObserverGroup())) {
                    text = observer->GetTooltipText();
                    found = true;
                }
        }
    }
    if (!found) {
        // The object left the view: its tool goes too.
        DeleteToolTip(id);
        return {};
    }
    return QString::fromStdString(text);
}
