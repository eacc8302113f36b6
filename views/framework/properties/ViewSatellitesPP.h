#pragma once
// Page 1 of every view's property sheet: the view's satellites and bodies
// in a list and, below it, the satellite display editor. Selecting rows loads
// the editor with the selected instances' attributes (differences show as
// mixed, once per burst of selection changes); changing a control sets that
// attribute on every selected instance. The list takes dropped and pasted
// satellites and bodies; Delete over the list removes the selection.
// User-interface thread.

#include "ui/EditorControls.h"
#include "model/core/ObjectId.h"
#include "model/instances/SatelliteInstance.h"
#include "views/framework/properties/InstanceForm.h"
#include "views/framework/properties/ViewInstancesPP.h"

#include <array>
#include <functional>

class SatelliteEditDefaults;
class SatelliteInstanceListCtrl;

class ViewSatellitesPP : public ViewInstancesPP {
    Q_OBJECT
public:
    // The editor controls the page enables or disables as a whole.
    static const std::array<EditorControlEntry, 16> kControlTable;
    static constexpr const char* kHelpTopic = "SatellitesSettings.htm";

    explicit ViewSatellitesPP(ViewBase* view, QWidget* parent = nullptr);
    ~ViewSatellitesPP() override;

    void SelectObject(ObjectId id);
    // Loads the editor from the selection; true.
    bool ApplyToView() override;

    SatelliteInstanceListCtrl* List() const { return list_; }
    SatelliteEditDefaults* Editor() const { return editor_; }
    // Where the mouse pointer is (screen coordinates); tests replace it.
    void SetPointerSource(std::function<QPoint()> source) { pointer_ = std::move(source); }

protected:
    QWidget* BuildControls() override;
    void FillList() override;
    // Only with the pointer over the list.
    bool DeleteKeyApplies() const override;
    void OnAttribute(uint32_t message) override;

private:
    // The editor's rows over what satellites and bodies hold, and over what
    // satellites alone hold.
    static const InstanceForm<SatelliteEditDefaults, TrackableObjectInstance::Attributes>& AttributeForm();
    static const InstanceForm<SatelliteEditDefaults, SatelliteInstance::Style>& StyleForm();

    SatelliteEditDefaults* editor_ = nullptr;
    SatelliteInstanceListCtrl* list_ = nullptr;
    std::function<QPoint()> pointer_;
};
