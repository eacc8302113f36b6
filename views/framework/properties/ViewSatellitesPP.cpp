#include "views/framework/properties/ViewSatellitesPP.h"

#include "ui/AppMessages.h"
#include "ui/ClipboardMime.h"
#include "ui/ColorButton.h"
#include "ui/ControlIds.h"
#include "ui/PrivateMessages.h"
#include "views/framework/properties/InstanceListCtrls.h"
#include "ui/SatelliteEditDefaults.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/ViewServices.h"

#include <QCursor>

const std::array<EditorControlEntry, 16> ViewSatellitesPP::kControlTable = {{
    {control_id::kSatelliteGroup, control_id::kDisplay, 0},
    {0, control_id::kLabel, 0},
    {0, control_id::kLabelBackground, 0},
    {0, control_id::kColor, 0},
    {0, control_id::kBackgroundColor, 0},
    {control_id::kSymbolLabel, control_id::kSymbol, 0},
    {0, control_id::kFootprintOutline, control_id::kFootprintGroup},
    {0, control_id::kFootprintShade, 0},
    {0, control_id::kFootprintElevations, 0},
    {control_id::kTrackUnitsLabel, control_id::kTrackUnits, control_id::kTrackGroup},
    {control_id::kTrackForwardLabel, control_id::kTrackForward, 0},
    {control_id::kTrackBackwardLabel, control_id::kTrackBackward, 0},
    {0, control_id::kTrackForwardLine, 0},
    {0, control_id::kTrackBackwardLine, 0},
    {control_id::kTrackStyleLabel, control_id::kTrackStyle, 0},
    {0, control_id::kFootprintOutlineLine, 0},
}};

ViewSatellitesPP::ViewSatellitesPP(ViewBase* view, QWidget* parent)
    : ViewInstancesPP(view, new SatelliteInstanceListCtrl(view), IDT_SATELLITES_PAGE_DEFER_MS, kHelpTopic, parent)
{
    setObjectName(QStringLiteral("138"));
    list_ = static_cast<SatelliteInstanceListCtrl*>(BaseList());
    pointer_ = [] { return QCursor::pos(); };
}

ViewSatellitesPP::~ViewSatellitesPP() = default;

QWidget* ViewSatellitesPP::BuildControls()
{
    list_->InitColumns();
    // Observers are never taken here; satellites and bodies as the view says.
    dropTarget_->SetAcceptObservers(false);
    dropTarget_->SetAcceptSPICEBodies(View() && View()->Capabilities().spiceBodies);
    if (View() && View()->Capabilities().acceptsSatellites) {
        dropTarget_->Register(list_);
        dropTarget_->SetOwner(View());
    } else {
        dropTarget_->SetAcceptSatellites(false);
    }
    if (!View() || !View()->Capabilities().satellitesPage)
        list_->setEnabled(false);
    if (!editor_)
        editor_ = new SatelliteEditDefaults(this, this);
    return editor_;
}

void ViewSatellitesPP::FillList()
{
    list_->Fill(*View());
}

bool ViewSatellitesPP::DeleteKeyApplies() const
{
    const QRect listRect(list_->mapToGlobal(QPoint(0, 0)), list_->size());
    return listRect.contains(pointer_());
}

void ViewSatellitesPP::SelectObject(ObjectId id)
{
    if (IsInitialized())
        list_->SelectObject(id);
}

bool ViewSatellitesPP::ApplyToView()
{
    if (!IsInitialized() || !editor_)
        return true;
    CountEditorLoad();
    const std::vector<ObjectId> ids = list_->SelectedIds();
    if (ids.empty() || !View()) {
        editor_->EnableForView(View(), kControlTable, false);
        return true;
    }
    editor_->EnableForView(View(), kControlTable, true);
    const uint32_t gray = GrayTextColor();
    MixedValue<uint32_t> color{gray}, background{gray};
    MixedValue<int32_t> shape, lineForward, lineBackward, units, lineFootprint, styleTracks;
    MixedValue<bool> display, label, opaque, outline{true}, shade{true};
    MixedValue<double> forward, backward;
    MixedValue<std::string> elevations;
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<TrackableObjectInstance> instance;
            CSharedPtr<SatelliteInstance> satellite;
            if (IsSatelliteId(id)) {
                satellite = View()->GetSatelliteGroup().Lookup(id);
                instance = satellite.Get();
            } else if (IsSPICEBodyId(id)) {
                instance = View()->GetSPICEBodyGroup().Lookup(id).Get();
            }
            if (!instance)
                continue;
            const TrackableObjectInstance::Attributes a = instance->GetAttributes();
            color.Take(a.color);
            background.Take(a.colorBackground);
            shape.Take(a.shape);
            lineForward.Take(a.lineForward);
            lineBackward.Take(a.lineBackward);
            display.Take(a.display);
            label.Take(a.displayLabel);
            opaque.Take(a.opaque);
            forward.Take(a.numTracksForward);
            backward.Take(a.numTracksBackward);
            units.Take(a.unitTracks);
            if (satellite) {
                const SatelliteInstance::Style s = satellite->GetStyle();
                lineFootprint.Take(s.lineFootprint);
                outline.Take(s.footprint);
                shade.Take(s.shadow);
                elevations.Take(s.elevationsText);
                styleTracks.Take(s.styleTracks);
            }
        }
    }
    editor_->SetColor(color.value, color.mixed);
    editor_->SetBackgroundColor(background.value, background.mixed);
    editor_->SetShape(shape.value, shape.mixed);
    editor_->SetForwardLineStyle(lineForward.value, lineForward.mixed);
    editor_->SetBackwardLineStyle(lineBackward.value, lineBackward.mixed);
    editor_->SetOutlineLineStyle(lineFootprint.value, lineFootprint.mixed);
    editor_->SetOutline(outline.value, outline.mixed);
    editor_->SetShade(shade.value, shade.mixed);
    editor_->SetElevationsText(elevations.value, elevations.mixed);
    editor_->SetDisplay(display.value, display.mixed);
    editor_->SetLabel(label.value, label.mixed);
    editor_->SetBackground(opaque.value, opaque.mixed);
    editor_->SetForwardTrackLength(forward.value, forward.mixed);
    editor_->SetBackwardTrackLength(backward.value, backward.mixed);
    editor_->SetTrackUnits(units.value, units.mixed);
    editor_->SetTrackStyle(styleTracks.value, styleTracks.mixed);
    return true;
}

void ViewSatellitesPP::OnAttribute(uint32_t message)
{
    if (!View() || !editor_)
        return;
    using Attributes = TrackableObjectInstance::Attributes;
    using Style = SatelliteInstance::Style;
    std::function<void(Attributes&)> attribute;
    std::function<void(Style&)> style;
    bool satellitesOnly = true;
    switch (message) {
    case UWM_SATELLITE_COLOR_CHANGED: {
        const uint32_t v = editor_->GetColor();
        attribute = [v](Attributes& a) { a.color = v; };
        satellitesOnly = false;
        break;
    }
    case UWM_SATELLITE_SYMBOL_CHANGED: {
        const int v = editor_->GetShape();
        if (v < 0)
            return;
        attribute = [v](Attributes& a) { a.shape = v; };
        satellitesOnly = false;
        break;
    }
    case UWM_SATELLITE_FORWARD_UNITS_CHANGED: {
        const int v = editor_->GetForwardLineStyle();
        if (v < 0)
            return;
        attribute = [v](Attributes& a) { a.lineForward = v; };
        break;
    }
    case UWM_SATELLITE_BACKWARD_UNITS_CHANGED: {
        const int v = editor_->GetBackwardLineStyle();
        if (v < 0)
            return;
        attribute = [v](Attributes& a) { a.lineBackward = v; };
        break;
    }
    case UWM_SATELLITE_FOOTPRINT_LINE_CHANGED: {
        const int v = editor_->GetOutlineLineStyle();
        if (v < 0)
            return;
        style = [v](Style& s) { s.lineFootprint = v; };
        break;
    }
    case UWM_SATELLITE_FOOTPRINT_OUTLINE_CHANGED: {
        const bool v = editor_->IsOutlineChecked();
        style = [v](Style& s) { s.footprint = v; };
        break;
    }
    case UWM_SATELLITE_FOOTPRINT_SHADE_CHANGED: {
        const bool v = editor_->IsShadeChecked();
        style = [v](Style& s) { s.shadow = v; };
        break;
    }
    case UWM_SATELLITE_FOOTPRINT_ELEVATIONS_CHANGED: {
        const std::string v = editor_->GetElevationsText();
        style = [v](Style& s) { s.elevationsText = v; };
        break;
    }
    case UWM_SATELLITE_DISPLAY_CHANGED: {
        const bool v = editor_->IsDisplayChecked();
        attribute = [v](Attributes& a) { a.display = v; };
        satellitesOnly = false;
        break;
    }
    case UWM_SATELLITE_LABEL_CHANGED: {
        const bool v = editor_->IsLabelChecked();
        attribute = [v](Attributes& a) { a.displayLabel = v; };
        satellitesOnly = false;
        break;
    }
    case UWM_SATELLITE_TRACK_UNITS_CHANGED: {
        const int v = editor_->GetTrackUnits();
        if (v == -1)
            return;
        attribute = [v](Attributes& a) { a.unitTracks = v; };
        break;
    }
    case UWM_SATELLITE_TRACK_STYLE_CHANGED: {
        const int v = editor_->GetTrackStyle();
        if (v == -1)
            return;
        style = [v](Style& s) { s.styleTracks = v; };
        break;
    }
    case UWM_SATELLITE_TRACK_FORWARD_CHANGED: {
        const double v = editor_->GetForwardTrackLength();
        attribute = [v](Attributes& a) { a.numTracksForward = v; };
        break;
    }
    case UWM_SATELLITE_TRACK_BACKWARD_CHANGED: {
        const double v = editor_->GetBackwardTrackLength();
        attribute = [v](Attributes& a) { a.numTracksBackward = v; };
        break;
    }
    case UWM_SATELLITE_BACKGROUND_COLOR_CHANGED: {
        const uint32_t v = editor_->GetBackgroundColor();
        attribute = [v](Attributes& a) { a.colorBackground = v; };
        satellitesOnly = false;
        break;
    }
    case UWM_SATELLITE_BACKGROUND_CHANGED: {
        const bool v = editor_->IsBackgroundChecked();
        attribute = [v](Attributes& a) { a.opaque = v; };
        satellitesOnly = false;
        break;
    }
    default: return;
    }
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : list_->SelectedIds()) {
            CSharedPtr<SatelliteInstance> satellite;
            CSharedPtr<TrackableObjectInstance> instance;
            if (IsSatelliteId(id)) {
                satellite = View()->GetSatelliteGroup().Lookup(id);
                instance = satellite.Get();
            } else if (IsSPICEBodyId(id) && !satellitesOnly) {
                instance = View()->GetSPICEBodyGroup().Lookup(id).Get();
            }
            if (!instance)
                continue;
            if (attribute) {
                const Attributes before = instance->GetAttributes();
                Attributes after = before;
                attribute(after);
                if (!(after == before))
                    instance->SetAttributes(after);
            } else if (style && satellite) {
                const Style before = satellite->GetStyle();
                Style after = before;
                style(after);
                if (!(after == before))
                    satellite->SetStyle(after);
            }
        }
    }
    CurrentViewServices().SetModified();
}
