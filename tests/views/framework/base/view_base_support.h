#pragma once
// A test view that counts its recalculations and publishes one row per
// satellite, with a latch that can hold its worker inside a computation;
// test services; and a fixture with a workspace in a main window whose
// child frames are the shell's own.

#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "tests/app/support/restatable_view.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/ViewServices.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace viewtest {

using apptest::Drain;
using apptest::PumpUntil;

struct SatelliteRow {
    uint32_t number = 0;
};
using SatelliteRows = ViewRows<SatelliteRow>;

class CountingView final : public RestatableView<ViewBase> {
public:
    CountingView();
    ~CountingView() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewCounting"); }
    void SaveToXml(pugi::xml_node& parent) override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }
    // Takes the satellites of the data (as Paste does) from the services'
    // catalogue and wakes the worker.
    bool DropData(const ClipboardData& data, const QPoint& point) override;
    // "FIND|name": the object id of the name, as text.
    bool ExecuteCommand(const QString& arguments, QString& reply) override;

    // As a drop does: adds the satellite under the group lock and wakes the
    // worker.
    bool AddSatellite(uint32_t number, Satellite* satellite);
    // The next computation waits inside until Release().
    void HoldNext() { hold_ = true; }
    void Release() { latch_.Set(); }
    // The worker's commit, for tests without a worker.
    void Commit() { CommitEditedSettings(); }
    // Set each time the worker enters a computation.
    ViewEvent& Entered() { return entered_; }

    std::atomic<int> computations{0};
    std::atomic<int> results{0};

protected:
    std::shared_ptr<const ViewResult> Compute(const ViewObjectSnapshot& snapshot) override;
    void SaveProperties(pugi::xml_node& properties) override { Time().SaveTimeOffset(properties); }
    void LoadProperties(const pugi::xml_node& properties) override { Time().LoadTimeOffset(properties); }
    void OnResult() override { ++results; }

private:
    std::atomic<bool> hold_{false};
    ViewEvent latch_{ViewEvent::Reset::Manual, false};
    ViewEvent entered_{ViewEvent::Reset::Manual, false};
};

class TestServices final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return bodies; }
    void SetModified() override { ++modified; }
    bool DisplaysLocalTime() const override { return local; }
    double GlobalOffsetDays() const override { return globalOffsetDays; }
    void ShowHelpPage(const QString& page) override { helpPages.push_back(page); }
    bool PlaceViewInFrame(ViewBase& view) override;
    void ToggleTopLevel(ViewBase& view) override;

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    SPICEBodyCatalog* bodies = nullptr;
    std::atomic<int> modified{0};
    std::atomic<bool> local{false};
    std::atomic<double> globalOffsetDays{0.0};
    std::vector<QString> helpPages;
    int toggles = 0;
    Workspace* workspace = nullptr;
};

class ViewFixture : public apptest::WorkspaceWindowFixture<> {
protected:
    void SetUp() override;
    void TearDown() override;
    // A new counting view as the pane of an MDI child frame (or floating).
    CountingView* MakeView(bool topLevel = false);
    Satellite* Find(uint32_t number);

    TestServices services_;
};

// A frame of a drawn view known to show the latest change: results posted
// while the change was made (a long one lets the worker publish several)
// are delivered first; of the frames after them, one already under way may
// carry the state before the change, the second cannot. What taking the
// frame posted (its tool rectangles to the child frame) is delivered too.
template <class View>
auto SettleFrames(View* view)
{
    Drain();
    for (int i = 0; i < 2; ++i) {
        const auto old = view->CurrentFrame();
        view->HandOver().Worker().RequestRecalc();
        EXPECT_TRUE(PumpUntil([&] {
            auto f = view->CurrentFrame();
            return f && f != old && !f->image.isNull();
        }));
    }
    const auto frame = view->CurrentFrame();
    QCoreApplication::sendPostedEvents();
    return frame;
}

} // namespace viewtest
