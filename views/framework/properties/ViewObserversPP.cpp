#include "views/framework/properties/ViewObserversPP.h"

#include "ui/AppMessages.h"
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
    list_ = static_cast<ObserverInstanceListCtrl*>(BaseList());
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
        dropTarget_->SetAcceptObservers(false);
        list_->setEnabled(false);
    }
    if (!editor_)
        editor_ = new ObserverEditDefaults(this, this);
    return editor_;
}

void ViewObserversPP::FillList()
{
    list_->Fill(*View());
}

void ViewObserversPP::SelectObserver(uint32_t observerIndex)
{
    if (IsInitialized())
        list_->SelectObserver(observerIndex);
}

bool ViewObserversPP::ApplyToView()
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
    MixedValue<int32_t> shape;
    MixedValue<bool> display, label, opaque;
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : ids) {
            CSharedPtr<ObserverInstance> instance;
            if (!View()->GetObserverGroup().Lookup(instance, id) || !instance)
                continue;
            const ObserverInstance::Style s = instance->GetStyle();
            color.Take(s.color);
            background.Take(s.colorBackground);
            shape.Take(s.shape);
            display.Take(s.display);
            label.Take(s.displayLabel);
            opaque.Take(s.opaque);
        }
    }
    editor_->SetColor(color.value, color.mixed);
    editor_->SetBackgroundColor(background.value, background.mixed);
    editor_->SetShape(shape.value, shape.mixed);
    editor_->SetDisplay(display.value, display.mixed);
    editor_->SetLabel(label.value, label.mixed);
    editor_->SetBackground(opaque.value, opaque.mixed);
    return true;
}

void ViewObserversPP::OnAttribute(uint32_t message)
{
    if (!View() || !editor_)
        return;
    using Style = ObserverInstance::Style;
    std::function<void(Style&)> change;
    switch (message) {
    case UWM_OBSERVER_COLOR_CHANGED: {
        const uint32_t v = editor_->GetColor();
        change = [v](Style& s) { s.color = v; };
        break;
    }
    case UWM_OBSERVER_SYMBOL_CHANGED: {
        const int v = editor_->GetShape();
        if (v < 0)
            return;
        change = [v](Style& s) { s.shape = v; };
        break;
    }
    case UWM_OBSERVER_DISPLAY_CHANGED: {
        const bool v = editor_->IsDisplayChecked();
        change = [v](Style& s) { s.display = v; };
        break;
    }
    case UWM_OBSERVER_LABEL_CHANGED: {
        const bool v = editor_->IsLabelChecked();
        change = [v](Style& s) { s.displayLabel = v; };
        break;
    }
    case UWM_OBSERVER_BACKGROUND_COLOR_CHANGED: {
        const uint32_t v = editor_->GetBackgroundColor();
        change = [v](Style& s) { s.colorBackground = v; };
        break;
    }
    case UWM_OBSERVER_BACKGROUND_CHANGED: {
        const bool v = editor_->IsBackgroundChecked();
        change = [v](Style& s) { s.opaque = v; };
        break;
    }
    default: return;
    }
    {
        std::lock_guard lock(View()->HandOver().Worker().GroupLock());
        for (const ObjectId id : list_->SelectedIds()) {
            CSharedPtr<ObserverInstance> instance;
            if (!View()->GetObserverGroup().Lookup(instance, id) || !instance)
                continue;
            const Style before = instance->GetStyle();
            Style after = before;
            change(after);
            if (!(after == before))
                instance->SetStyle(after);
        }
    }
    CurrentViewServices().SetModified();
}
