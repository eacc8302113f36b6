#pragma once
// A view with an own page (name, time offset, font and centre controls) and
// a second page that counts what it applied; a fixture with a workspace whose
// frames switch the sheets as the main frame does.

#include "ui/CenterForm.h"
#include "view_base_support.h"
#include "tests/app/support/restatable_view.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/properties/ViewProperties.h"

#include <QComboBox>
#include <QLineEdit>

#include <memory>

namespace sheettest {

using viewtest::Drain;
using viewtest::PumpUntil;

class SheetView;

// The own page: the base's rows and a centre form.
class OwnPage final : public ViewPropertyPage {
    Q_OBJECT
public:
    explicit OwnPage(SheetView* view);
    CenterForm* Center() const { return center_; }

private:
    CenterForm* center_ = nullptr;
};

// A page that remembers how often it was applied and loaded.
class CountingPage final : public ViewPropertyPage {
    Q_OBJECT
public:
    CountingPage(ViewBase* view, const QString& caption);
    void LoadFromView() override;
    bool ApplyToView() override;
    void RefreshList() override { ++refreshes; }
    void SelectAll() override { ++selections; }

    int applies = 0;
    int loads = 0;
    int refreshes = 0;
    int selections = 0;
};

class SheetView final : public RestatableView<ViewBase> {
    Q_OBJECT
public:
    explicit SheetView(int32_t centerKinds = 15);
    ~SheetView() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewSheetTest"); }
    void SaveToXml(pugi::xml_node& parent) override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    ViewPropertyPage* GetOwnPage() override { return ownPage_.get(); }
    ViewPropertyPage* GetSatellitesPage() override { return satellitesPage_.get(); }
    ViewPropertyPage* GetObserversPage() override { return observersPage_.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    bool ApplyPropertyPage(ViewPropertyPage& page) override;

    OwnPage* Own() const { return ownPage_.get(); }
    CountingPage* Satellites() const { return satellitesPage_.get(); }
    CountingPage* ObserversPage() const { return observersPage_.get(); }
    // The worker's commit, for tests that do not wait for it.
    void Commit() { CommitEditedSettings(); }

    using ViewBase::LoadFont;
    using ViewBase::SaveFont;

    // The own page refuses (after reading nothing).
    bool refuseOwnPage = false;
    int ownApplies = 0;

protected:
    void SaveProperties(pugi::xml_node& properties) override;
    void LoadProperties(const pugi::xml_node& properties) override;

private:
    std::unique_ptr<OwnPage> ownPage_;
    std::unique_ptr<CountingPage> satellitesPage_;
    std::unique_ptr<CountingPage> observersPage_;
};

// Switches sheets through the view services as the main frame does.
class SheetHooks final : public apptest::InertWorkspaceHooks {
public:
    void SwitchViewProperties(ViewBase* view, bool restore) override;
};

class SheetFixture : public apptest::WorkspaceWindowFixture<SheetHooks> {
protected:
    void SetUp() override;
    void TearDown() override;
    SheetView* MakeView(const QString& name, int32_t centerKinds = 15, bool topLevel = false);

    viewtest::TestServices services_;
};

} // namespace sheettest
