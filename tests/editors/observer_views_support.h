#pragma once
// The observer editor's tests with views of the workspace: the started
// program's editor (observer_edit_support.h) beside real views made by the
// frame's New commands, the workspace left unsaved at the end.

#include "observer_edit_support.h"

#include "app/application/ApplicationCommands.h"
#include "app/application/ViewFactoryRegistry.h"
#include "event_pump.h"
#include "model/observers/ObserverInstance.h"
#include "views/graphics/WorldMaps.h"
#include "views/graphics/radar/RadarViews.h"
#include "views/tables/TableViews.h"
#include "views/tables/ViewPasses.h"
#include "views/graphics/maps/WorldMapRegistrations.h"

#include <QMessageBox>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace obsedit {

class ObserverEditorViews : public ObserverEditor {
protected:
    void SetUp() override
    {
        ObserverEditor::SetUp();
        if (HasFatalFailure())
            return;
        // The workspace is not saved at the end.
        FramePrompts prompts;
        prompts.askSaveChanges = [](QWidget*) { return QMessageBox::No; };
        frame_->SetPrompts(std::move(prompts));
        for (const ViewRegistrations& family : {TableViewRegistrations(), RadarViewRegistrations(nullptr), WorldMapRegistrations()})
            for (const ViewRegistration& view : family) {
                if (std::find(kViews.begin(), kViews.end(), view.elementName) == kViews.end())
                    continue;
                ViewFactoryRegistry::Instance().Register(view);
                registered_.push_back(view.elementName);
            }
    }
    void TearDown() override
    {
        for (const std::string& name : registered_)
            ViewFactoryRegistry::Instance().Unregister(name);
        ObserverEditor::TearDown();
    }

    // The newest view of that class in the workspace after its New command.
    template <class View>
    View* OpenView(int command)
    {
        EXPECT_TRUE(app_->Commands().Execute(command));
        apptest::DrainEvents();
        View* view = nullptr;
        for (ViewBase* candidate : frame_->MdiViews())
            if (auto* made = dynamic_cast<View*>(candidate))
                view = made;
        return view;
    }
    // Recalculates the view until its worker has nothing more to do: its
    // result stands for what it holds now.
    static void Settle(ViewBase& view)
    {
        for (int pass = 0; pass < 2; ++pass) {
            const long before = view.HandOver().Worker().Recalculations();
            view.HandOver().Worker().RequestRecalc();
            EXPECT_TRUE(apptest::PumpUntil([&] { return view.HandOver().Worker().Recalculations() > before; }));
        }
        EXPECT_TRUE(apptest::PumpUntilSettled(view));
    }

    // A new passes view of the workspace showing the observer and the
    // satellites, its first result handed over and nothing more asked of
    // its worker.
    ViewPasses* OpenPassesViewOf(uint32_t id, std::initializer_list<uint32_t> satellites = {})
    {
        auto* view = OpenView<ViewPasses>(command_id::kNewPasses);
        if (!view)
            return nullptr;
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            EXPECT_TRUE(view->GetObserverGroup().AddObserver(id, Find(id)));
            for (const uint32_t number : satellites) {
                Satellite* satellite = nullptr;
                EXPECT_TRUE(app_->Satellites().Lookup(number, satellite)) << number;
                EXPECT_TRUE(satellite && view->GetSatelliteGroup().AddSatellite(number, satellite)) << number;
            }
        }
        Settle(*view);
        return view;
    }

    std::vector<std::string> registered_;

private:
    // The views these tests open.
    inline static const std::vector<std::string> kViews{"ViewPasses", "ViewRadar", "ViewCylindrical"};
};

} // namespace obsedit
