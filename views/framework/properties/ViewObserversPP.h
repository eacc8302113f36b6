#pragma once
// Page 2 of every view's property sheet: the view's observers in a list and,
// below it, the observer display editor; the counterpart of the satellites
// page. Delete anywhere on the page removes the selected observers.
// User-interface thread.

#include "ui/EditorControls.h"
#include "model/core/ObjectId.h"
#include "model/observers/ObserverInstance.h"
#include "views/framework/properties/InstanceForm.h"
#include "views/framework/properties/ViewInstancesPP.h"

#include <array>

class ObserverEditDefaults;
class ObserverInstanceListCtrl;

class ViewObserversPP : public ViewInstancesPP {
    Q_OBJECT
public:
    static const std::array<EditorControlEntry, 6> kControlTable;
    static constexpr const char* kHelpTopic = "ObserversSettings.htm";

    explicit ViewObserversPP(ViewBase* view, QWidget* parent = nullptr);
    ~ViewObserversPP() override;

    void SelectObserver(uint32_t observerIndex);
    bool ApplyToView() override;

    ObserverInstanceListCtrl* List() const { return list_; }
    ObserverEditDefaults* Editor() const { return editor_; }

protected:
    QWidget* BuildControls() override;
    void FillList() override;
    // Wherever the pointer is.
    bool DeleteKeyApplies() const override { return true; }
    void OnAttribute(uint32_t message) override;

private:
    // The editor's rows over the observers' style.
    static const InstanceForm<ObserverEditDefaults, ObserverInstance::Style>& Form();

    ObserverEditDefaults* editor_ = nullptr;
    ObserverInstanceListCtrl* list_ = nullptr;
};
