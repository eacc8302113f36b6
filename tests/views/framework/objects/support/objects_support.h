#pragma once
// A view whose answers the tests set, services with 60 satellites, the
// bodies and a few observers, a sink that keeps the warnings, and a fixture
// with a workspace whose child frames are the shell's own. Drops are real
// drag and drop events carrying the engine's payloads as MIME data.

#include "tests/app/event_pump.h"
#include "tests/app/support/workspace_fixture.h"
#include "tests/app/support/restatable_view.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/MainClient.h"
#include "app/workspace/Workspace.h"
#include "app/workspace/WorkspaceHooks.h"
#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Notifications.h"
#include "model/instances/ClipboardFormats.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/observers/ObserverRegistry.h"
#include "views/framework/ViewBase.h"
#include "views/framework/objects/ViewObjectMenus.h"
#include "views/framework/properties/ViewPropertyPage.h"
#include "views/framework/ViewServices.h"

#include <QMainWindow>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace objtest {

using apptest::Drain;
using apptest::PumpUntil;

struct Posted {
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    // The numbers an added notice carries (NumbersAdded).
    std::vector<uint32_t> numbers;
};

class ObjectsView final : public RestatableView<ViewBase> {
public:
    ObjectsView();
    ~ObjectsView() override;

    QString GetViewClassName() const override { return QStringLiteral("ViewObjects"); }
    void SaveToXml(pugi::xml_node& parent) override;
    void StartWorkerThread() override { HandOver().StartRecalculationWorker(Groups()); }

    bool ShowsSatellitesPageControl(int) const override { return showsControls; }
    // An own page with the centre form (object and observer fields), made by
    // MakeCenterPage.
    ViewPropertyPage* GetOwnPage() override { return ownPage.get(); }
    void InitPropertyPage(ViewPropertyPage& page) override;
    ViewPropertyPage* MakeCenterPage();
    std::unique_ptr<ViewPropertyPage> ownPage;

    bool showsControls = true;
    std::vector<Posted> posted;

    size_t SatelliteCount();
    size_t ObserverCount();
    size_t BodyCount();

protected:
    bool OnPrivateMessage(PrivateMessageEvent& message) override;
};

class Services final : public ViewServices {
public:
    ObserverRegistry& Observers() override { return observers; }
    SatelliteCatalog* Satellites() override { return &satellites; }
    SPICEBodyCatalog* Bodies() override { return &bodies; }
    void SetModified() override { ++modified; }
    bool DisplaysLocalTime() const override { return false; }
    double GlobalOffsetDays() const override { return 0.0; }
    void ShowHelpPage(const QString& page) override { helpPages.push_back(page.toStdString()); }
    bool PlaceViewInFrame(ViewBase& view) override;
    void ToggleTopLevel(ViewBase&) override {}

    ObserverRegistry observers;
    SatelliteCatalog satellites;
    SPICEBodyCatalog bodies;
    int modified = 0;
    std::vector<std::string> helpPages;
    Workspace* workspace = nullptr;
};

// Keeps the texts of the warnings reported.
class WarningSink final : public NotificationSink {
public:
    void Post(Notification notification) override;
    std::vector<std::string> Warnings();
    void Clear();

private:
    std::mutex mutex_;
    std::vector<std::string> warnings_;
};

class ObjectsFixture : public apptest::WorkspaceWindowFixture<> {
protected:
    void SetUp() override;
    void TearDown() override;

    ObjectsView* MakeView();
    Satellite* Find(uint32_t number);
    // An observer in the database under id.
    Observer* AddObserver(uint32_t id, const std::string& name, double longitudeDeg = 10.0, double latitudeDeg = 50.0);
    // Adds under the view's group lock, as a drop does.
    void AddSatellite(ObjectsView& view, uint32_t number);
    void AddObserverTo(ObjectsView& view, uint32_t id);
    void AddBodyTo(ObjectsView& view, uint32_t naifId);

    // A drag that enters the widget at the point and drops there, as real
    // events; true when the drop was accepted. entered: whether the enter was.
    static bool DragAndDrop(QWidget* target, const ClipboardData& data, const QPoint& point, bool* entered = nullptr);
    // The clipboard gets the data as MIME data.
    static void SetClipboardData(const ClipboardData& data);
    static ClipboardData ClipboardContents();
    static ClipboardData SatelliteText(const std::string& text);
    static ClipboardData ObserverText(const std::string& text);
    std::vector<std::string> Warnings() { return sink_->Warnings(); }

    Services services_;
    std::shared_ptr<WarningSink> sink_;
    std::vector<QAction*> menuActions_;
};

// The text of the engine's string.
std::string StringText(int id);

} // namespace objtest
