/*
 * Edits the satellites and bodies selected in a list as a group. ApplyToView copies the values of
 * the selected instances under the worker's group lock and loads them into the editor through two
 * form tables; a changed control comes back as a message to OnAttribute, which finds its row in
 * the same tables and writes the value to the selected instances under the same lock. One table
 * covers what satellites and bodies share, the other what satellites alone hold. Both directions
 * do nothing until BuildControls has made the editor.
 */
#include "views/framework/properties/ViewSatellitesPP.h"

#include "ui/AppMessages.h"
#include "ui/AppText.h"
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

// The middle identifier of a row is the control itself; the outer two name a label or group that
// goes with it, with 0 for none. The size 16 is part of the type declared in the header, so an
// extra row needs a change there too, while a missing one would leave a zeroed entry at the end.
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
    // The cast relies on BaseList giving back the list that was created for the base constructor
    // above.
    list_ = static_cast<SatelliteInstanceListCtrl*>(BaseList());
    list_->setAccessibleName(AccessibleText(IDS_PAGE_SATELLITES));
    pointer_ = [] { return QCursor::pos(); };
}

ViewSatellitesPP::~ViewSatellitesPP() = default;

QWidget* ViewSatellitesPP::BuildControls()
{
    list_->InitColumns();
    // Observers are never taken here; satellites and bodies as the view says.
    dropTarget_->SetAcceptObservers(false);
    // Both drop settings come from the view's capabilities, and a page without a view accepts
    // neither kind.
    dropTarget_->SetAcceptSPICEBodies(View() && View()->Capabilities().spiceBodies);
    // Only a view that accepts satellites gets its list registered as a drop target with the view
    // as owner.
    if (View() && View()->Capabilities().acceptsSatellites) {
        dropTarget_->Register(list_);
        dropTarget_->SetOwner(View());
    } else {
        dropTarget_->SetAcceptSatellites(false);
    }
    if (!View() || !View()->Capabilities().satellitesPage)
        list_->setEnabled(false);
    // Made once and kept, so a repeated call returns the same editor and pointers handed out by
    // Editor stay valid.
    if (!editor_)
        editor_ = new SatelliteEditDefaults(this, this);
    return editor_;
}

void ViewSatellitesPP::FillList()
{
    // Needs a page with a view, since the pointer is dereferenced directly.
    list_->Fill(*View());
}

bool ViewSatellitesPP::DeleteKeyApplies() const
{
    // The list's corner is mapped to the screen because the pointer position is in screen
    // coordinates. A list of 200 by 100 pixels at (50, 60) covers x from 50 to 249 and y from 60
    // to 159.
    const QRect listRect(list_->mapToGlobal(QPoint(0, 0)), list_->size());
    return listRect.contains(pointer_());
}

void ViewSatellitesPP::SelectObject(ObjectId id)
{
    // Before the page is initialised the request is dropped, not remembered for later.
    if (IsInitialized())
        list_->SelectObject(id);
}

namespace {

using SatelliteAttributes = TrackableObjectInstance::Attributes;
using SatelliteStyle = SatelliteInstance::Style;

} // namespace

// What every satellite and body holds, then what only satellites do; the
// colours show the disabled text colour and the footprint boxes on when
// nothing selected holds them.
const InstanceForm<SatelliteEditDefaults, SatelliteAttributes>& ViewSatellitesPP::AttributeForm()
{
    using E = SatelliteEditDefaults;
    using A = SatelliteAttributes;
    using enum FormNoChoice;
    // Built once, on first use. Rows marked true also reach bodies when OnAttribute writes them:
    // colours, symbol, display, label and background. The line and track rows go to satellites
    // only. A new attribute needs its row here to be both loaded and written.
    static const InstanceForm<E, A> form({
        FormRow(UWM_SATELLITE_COLOR_CHANGED, &A::color, &E::SetColor, &E::GetColor, kNever, true, &GrayTextColor),
        FormRow(UWM_SATELLITE_BACKGROUND_COLOR_CHANGED, &A::colorBackground, &E::SetBackgroundColor,
                &E::GetBackgroundColor, kNever, true, &GrayTextColor),
        FormRow(UWM_SATELLITE_SYMBOL_CHANGED, &A::shape, &E::SetShape, &E::GetShape, kNegative, true),
        FormRow(UWM_SATELLITE_FORWARD_UNITS_CHANGED, &A::lineForward, &E::SetForwardLineStyle,
                &E::GetForwardLineStyle, kNegative),
        FormRow(UWM_SATELLITE_BACKWARD_UNITS_CHANGED, &A::lineBackward, &E::SetBackwardLineStyle,
                &E::GetBackwardLineStyle, kNegative),
        FormRow(UWM_SATELLITE_DISPLAY_CHANGED, &A::display, &E::SetDisplay, &E::IsDisplayChecked, kNever, true),
        FormRow(UWM_SATELLITE_LABEL_CHANGED, &A::displayLabel, &E::SetLabel, &E::IsLabelChecked, kNever, true),
        FormRow(UWM_SATELLITE_BACKGROUND_CHANGED, &A::opaque, &E::SetBackground, &E::IsBackgroundChecked, kNever,
                true),
        FormRow(UWM_SATELLITE_TRACK_FORWARD_CHANGED, &A::numTracksForward, &E::SetForwardTrackLength,
                &E::GetForwardTrackLength),
        FormRow(UWM_SATELLITE_TRACK_BACKWARD_CHANGED, &A::numTracksBackward, &E::SetBackwardTrackLength,
                &E::GetBackwardTrackLength),
        FormRow(UWM_SATELLITE_TRACK_UNITS_CHANGED, &A::unitTracks, &E::SetTrackUnits, &E::GetTrackUnits, kMinusOne),
    });
    return form;
}

const InstanceForm<SatelliteEditDefaults, SatelliteStyle>& ViewSatellitesPP::StyleForm()
{
    using E = SatelliteEditDefaults;
    using S = SatelliteStyle;
    using enum FormNoChoice;
    // The unary plus turns each captureless lambda into a plain function pointer, the same kind of
    // argument as GrayTextColor in the other form. No row is marked for bodies, because a style
    // exists only on a SatelliteInstance.
    static const InstanceForm<E, S> form({
        FormRow(UWM_SATELLITE_FOOTPRINT_LINE_CHANGED, &S::lineFootprint, &E::SetOutlineLineStyle,
                &E::GetOutlineLineStyle, kNegative),
        FormRow(UWM_SATELLITE_FOOTPRINT_OUTLINE_CHANGED, &S::footprint, &E::SetOutline, &E::IsOutlineChecked, kNever,
                false, +[] { return true; }),
        FormRow(UWM_SATELLITE_FOOTPRINT_SHADE_CHANGED, &S::shadow, &E::SetShade, &E::IsShadeChecked, kNever, false,
                +[] { return true; }),
        FormRow(UWM_SATELLITE_FOOTPRINT_ELEVATIONS_CHANGED, &S::elevationsText, &E::SetElevationsText,
                &E::GetElevationsText),
        FormRow(UWM_SATELLITE_TRACK_STYLE_CHANGED, &S::styleTracks, &E::SetTrackStyle, &E::GetTrackStyle, kMinusOne),
    });
    return form;
}

// Values flow from the instances to the editor here, not the other way: OnAttribute has already
// written each edit when it was made, so nothing is left to refuse and the answer is true on every
// path.
bool ViewSatellitesPP::ApplyToView()
{
    if (!IsInitialized() || !editor_)
        return true;
    // Counted before the selection is looked at, so a load that only disables the editor counts as
    // well.
    CountEditorLoad();
    const std::vector<ObjectId> ids = list_->SelectedIds();
    if (ids.empty() || !View()) {
        editor_->EnableForView(View(), kControlTable, false);
        return true;
    }
    editor_->EnableForView(View(), kControlTable, true);
    std::vector<SatelliteAttributes> attributes;
    std::vector<SatelliteStyle> styles;
    {
        // The lock covers only the copying. The editor is loaded after it is released, so no
        // widget code runs while the worker's groups are locked.
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<TrackableObjectInstance> instance;
            CSharedPtr<SatelliteInstance> satellite;
            // For a satellite both pointers refer to the same object; for a body only instance is
            // set, which is how the code below knows that there is no style to collect.
            if (IsSatelliteId(id)) {
                satellite = View()->GetSatelliteGroup().Lookup(id);
                instance = satellite.Get();
            } else if (IsSPICEBodyId(id)) {
                instance = View()->GetSPICEBodyGroup().Lookup(id).Get();
            }
            // A selected identifier that its group no longer knows, or that is of neither kind, is
            // skipped.
            if (!instance)
                continue;
            // Two satellites and one body give three attribute sets and two styles; a selection of
            // bodies alone loads the style form from an empty list.
            attributes.push_back(instance->GetAttributes());
            if (satellite)
                styles.push_back(satellite->GetStyle());
        }
    }
    AttributeForm().Load(*editor_, attributes);
    StyleForm().Load(*editor_, styles);
    return true;
}

void ViewSatellitesPP::OnAttribute(uint32_t message)
{
    if (!View() || !editor_)
        return;
    std::function<void(SatelliteAttributes&)> attribute;
    std::function<void(SatelliteStyle&)> style;
    bool bodiesToo = false;
    if (const auto* row = AttributeForm().Find(message)) {
        // The editor is read once, before the lock, and the resulting change is then applied to
        // each selected instance.
        attribute = row->read(*editor_);
        bodiesToo = row->bodiesToo;
    } else if (const auto* styleRow = StyleForm().Find(message)) {
        style = styleRow->read(*editor_);
    } else {
        return;
    }
    // An empty function means the control offers no value to write; leaving here keeps the
    // instances and the document's modified mark untouched.
    if (!attribute && !style)
        return;
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : list_->SelectedIds()) {
            CSharedPtr<SatelliteInstance> satellite;
            CSharedPtr<TrackableObjectInstance> instance;
            // bodiesToo stays false for style messages and for rows meant for satellites only, so
            // a selected body is then never looked up and drops out at the null test.
            if (IsSatelliteId(id)) {
                satellite = View()->GetSatelliteGroup().Lookup(id);
                instance = satellite.Get();
            } else if (IsSPICEBodyId(id) && bodiesToo) {
                instance = View()->GetSPICEBodyGroup().Lookup(id).Get();
            }
            if (!instance)
                continue;
            // The change works on the full attribute set, fetched and stored through the two
            // lambdas, so giving two satellites one colour leaves their different symbols as they
            // were.
            if (attribute)
                ApplyFormChange(attribute, [&] { return instance->GetAttributes(); },
                                [&](const SatelliteAttributes& a) { instance->SetAttributes(a); });
            else if (satellite)
                ApplyFormChange(style, [&] { return satellite->GetStyle(); },
                                [&](const SatelliteStyle& s) { satellite->SetStyle(s); });
        }
    }
    // Called once per message, after the lock has been released.
    CurrentViewServices().SetModified();
}
