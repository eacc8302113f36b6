/*
 * Supplies the observer side of the instance page: its list, its editor and the table that ties
 * each editor notice to one field of an observer's style. Data flows both ways through Form():
 * ApplyToView collects the styles of the selected observers and loads them into the editor, and
 * OnAttribute takes one changed value from the editor and writes it to those observers. Both look
 * instances up by id under the worker's group lock.
 */
#include "views/framework/properties/ViewObserversPP.h"

#include "ui/AppMessages.h"
#include "ui/AppText.h"
#include "ui/ClipboardMime.h"
#include "ui/ColorButton.h"
#include "ui/ControlIds.h"
#include "ui/PrivateMessages.h"
#include "views/framework/properties/InstanceListCtrls.h"
#include "ui/ObserverEditDefaults.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewDrops.h"
#include "views/framework/ViewServices.h"

#include <functional>

const std::array<EditorControlEntry, 6> ViewObserversPP::kControlTable = {{
    {control_id::kObserverGroup, control_id::kDisplay, 0},
    {0, control_id::kLabel, 0},
    {0, control_id::kLabelBackground, 0},
    {0, control_id::kColor, 0},
    {0, control_id::kBackgroundColor, 0},
    {control_id::kSymbolLabel, control_id::kSymbol, 0},
}};

ViewObserversPP::ViewObserversPP(ViewBase* view, QWidget* parent)
    : ViewInstancesPP(view, new ObserverInstanceListCtrl(view), IDT_OBSERVERS_PAGE_DEFER_MS, kHelpTopic, parent)
{
    setObjectName(QStringLiteral("139"));
    // The downcast holds because the constructor above hands the base exactly this list type; this
    // list_ is a typed second pointer to the base's list.
    list_ = static_cast<ObserverInstanceListCtrl*>(BaseList());
    list_->setAccessibleName(AccessibleText(IDS_PAGE_OBSERVERS));
}

ViewObserversPP::~ViewObserversPP() = default;

QWidget* ViewObserversPP::BuildControls()
{
    list_->InitColumns();
    dropTarget_->SetAcceptSatellites(false);
    if (View() && View()->Capabilities().observersPage) {
        dropTarget_->Register(list_);
        dropTarget_->SetOwner(View());
    } else {
        // Ctrl+V hands its data to the drop target directly, registered or not, so a view without
        // an observers page needs this flag off as well as the missing registration.
        dropTarget_->SetAcceptObservers(false);
        list_->setEnabled(false);
    }
    if (!editor_)
        editor_ = new ObserverEditDefaults(this, this);
    return editor_;
}

void ViewObserversPP::FillList()
{
    // Needs a view; RefreshList checks for one before it calls this.
    list_->Fill(*View());
}

void ViewObserversPP::SelectObserver(uint32_t observerIndex)
{
    if (IsInitialized())
        list_->SelectObserver(observerIndex);
}

// The colours show the disabled text colour when nothing selected holds
// them.
const InstanceForm<ObserverEditDefaults, ObserverInstance::Style>& ViewObserversPP::Form()
{
    using E = ObserverEditDefaults;
    using S = ObserverInstance::Style;
    using enum FormNoChoice;
    // Built on the first call and shared by all observers pages. It holds member pointers and no
    // page state, so a row returned by Find stays valid.
    static const InstanceForm<E, S> form({
        FormRow(UWM_OBSERVER_COLOR_CHANGED, &S::color, &E::SetColor, &E::GetColor, kNever, false, &GrayTextColor),
        FormRow(UWM_OBSERVER_BACKGROUND_COLOR_CHANGED, &S::colorBackground, &E::SetBackgroundColor,
                &E::GetBackgroundColor, kNever, false, &GrayTextColor),
        FormRow(UWM_OBSERVER_SYMBOL_CHANGED, &S::shape, &E::SetShape, &E::GetShape, kNegative),
        FormRow(UWM_OBSERVER_DISPLAY_CHANGED, &S::display, &E::SetDisplay, &E::IsDisplayChecked),
        FormRow(UWM_OBSERVER_LABEL_CHANGED, &S::displayLabel, &E::SetLabel, &E::IsLabelChecked),
        FormRow(UWM_OBSERVER_BACKGROUND_CHANGED, &S::opaque, &E::SetBackground, &E::IsBackgroundChecked),
    });
    return form;
}

bool ViewObserversPP::ApplyToView()
{
    if (!IsInitialized() || !editor_)
        return true;
    // Counts a load even when the selection is empty and the editor is merely disabled.
    CountEditorLoad();
    const std::vector<ObjectId> ids = list_->SelectedIds();
    if (ids.empty() || !View()) {
        editor_->EnableForView(View(), kControlTable, false);
        return true;
    }
    editor_->EnableForView(View(), kControlTable, true);
    std::vector<ObserverInstance::Style> styles;
    {
        // The styles are copied under the lock and the editor is filled after its release. An id
        // that no longer resolves is skipped: three selected with one gone gives two styles.
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<ObserverInstance> instance;
            if (View()->GetObserverGroup().Lookup(instance, id) && instance)
                styles.push_back(instance->GetStyle());
        }
    }
    Form().Load(*editor_, styles);
    return true;
}

void ViewObserversPP::OnAttribute(uint32_t message)
{
    if (!View() || !editor_)
        return;
    const auto* row = Form().Find(message);
    if (!row)
        return;
    // An empty function means the editor has no value to pass on; nothing is written then and the
    // document is not marked modified.
    const std::function<void(ObserverInstance::Style&)> change = row->read(*editor_);
    if (!change)
        return;
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : list_->SelectedIds()) {
            CSharedPtr<ObserverInstance> instance;
            if (!View()->GetObserverGroup().Lookup(instance, id) || !instance)
                continue;
            // The getter and setter work on each instance's own style, so one colour notice with
            // three observers selected runs three separate read and write rounds.
            ApplyFormChange(change, [&] { return instance->GetStyle(); },
                            [&](const ObserverInstance::Style& s) { instance->SetStyle(s); });
        }
    }
    CurrentViewServices().SetModified();
}
