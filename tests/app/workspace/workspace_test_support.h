#pragma once
// Test views with real worker threads, a main frame stand-in for the
// workspace, and a fixture with an application object and a workspace in a
// window.

#include "tests/app/event_pump.h"
#include "tests/app/support/restatable_view.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "model/instances/ClipboardFormats.h"
#include "model/observers/Observer.h"
#include "views/framework/ViewBase.h"

#include "workspace_app.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace wstest {

// Delivers what was posted, and keeps delivering until done() or a
// generous number of rounds (never a timed assertion: the caller checks).
using apptest::Drain;
using apptest::PumpUntil;

// A view whose worker recalculates on its recalculation event until stopped,
// and, when busy, then waits for Release() before it finishes.
class TestView final : public RestatableView<ViewBase> {
public:
    static constexpr const char* kClassName = "TestView";
    static std::atomic<int> destroyed;

    TestView();
    ~TestView() override;

    QString GetViewClassName() const override { return kClassName; }
    void SaveToXml(pugi::xml_node& parent) override;
    void StartWorkerThread() override;
    void MarkInstancesDeleted() override { ++markedDeleted; }

    bool DropData(const ClipboardData& data, const QPoint& point) override;
    void ShowObjectInformation(ObjectId id) override { information.push_back(id); }
    void ShowObjectNssdcPage(ObjectId id, bool /*newWindow*/ = false) override { nssdc.push_back(id); }
    bool GetCenterObserverHorizonMask(CSharedPtr<HorizonMask>& mask) const override;

    void SetBusy(bool busy) { busy_ = busy; }
    void Release() { release_.Set(); }
    // Reads the test attributes of an element (NAME, OBSERVER, placement).
    void Load(const pugi::xml_node& element);

    std::atomic<int> recalcs{0};
    std::atomic<int> markedDeleted{0};
    std::atomic<bool> removedWhileLocked{false};
    std::vector<ObjectId> objects;
    std::vector<ObjectId> information;
    std::vector<ObjectId> nssdc;
    std::vector<uint32_t> pastedSatellites;
    std::vector<uint32_t> pastedObservers;
    uint32_t observerId = 0;
    CSharedPtr<Observer> observer;
    std::string centerMask;

protected:
    // Records whether the remover held the group lock.
    void OnObjectRemoved(ObjectId id) override;

private:
    std::atomic<bool> busy_{false};
    ViewEvent release_{ViewEvent::Reset::Manual, false};
};

// Registers the TestView factory (and a factory that never makes a view,
// "NoView") for the life of the object.
class TestViewFactories {
public:
    TestViewFactories();
    ~TestViewFactories();
    static std::vector<TestView*>& Made();
};

class TestHooks final : public WorkspaceHooks {
public:
    QWidget* MainWindow() override { return window; }
    void SwitchViewProperties(ViewBase* view, bool restore) override { switched.push_back({view, restore}); }
    void SetIdleText(const QString& text) override { idleTexts.push_back(text); }
    void RunWindowCommand(int commandId) override { commands.push_back(commandId); }
    bool ImportElementSetFiles(const std::vector<std::string>& paths) override
    {
        imports.push_back(paths);
        return true;
    }

    QWidget* window = nullptr;
    std::vector<std::pair<ViewBase*, bool>> switched;
    std::vector<QString> idleTexts;
    std::vector<int> commands;
    std::vector<std::vector<std::string>> imports;
};

// An application object, a workspace in a main window, the test factories,
// and the warnings the document gave.
class WorkspaceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new MDI (or floating) test view through the factory.
    TestView* MakeView(const std::string& name, bool topLevel = false, QRect normal = {});

    std::unique_ptr<TestApp> app_;
    TestHooks hooks_;
    std::unique_ptr<QMainWindow> window_;
    std::unique_ptr<Workspace> workspace_;
    std::unique_ptr<TestViewFactories> factories_;
    std::vector<std::string> warnings_;
};

} // namespace wstest
