#pragma once
// The tracking view tests' fixture: the engine with its kernels, one
// ISS-like satellite over a fixed observer, and the tracking core's
// recording plug-in as the view's plug-in factory.
#include "support/table_view_support.h"
#include "app/workspace/ChildFrame.h"
#include "FakeRotorPlugin.h"
#include "satellite_test_support.h"

#include "model/bodies/SPICEBodyCatalog.h"
#include "model/core/Notifications.h"
#include "model/search/PassSearch.h"
#include "tracking/PointingDecision.h"
#include "tracking/view/TrackingListCtrl.h"
#include "tracking/view/ViewTracking.h"

#include <QApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace trackingtest {

using namespace tabletest;

// The texts of one kind of notification (log lines, status texts) as they
// are posted.
class CapturedNotifications final : public NotificationSink {
public:
    explicit CapturedNotifications(uint32_t message) : message_(message) {}
    void Post(Notification notification) override
    {
        std::lock_guard lock(mutex_);
        if (notification.message == message_)
            texts_.push_back(notification.text);
    }
    std::vector<std::string> Texts()
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    const uint32_t message_;
    std::mutex mutex_;
    std::vector<std::string> texts_;
};

constexpr CLSID kStubClass{0x70707070, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr uint32_t kIss = 25544;

class TrackingViewTest : public KernelTableViewFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kernelsLoaded_);
        TableViewFixture::SetUp();
        services_.bodies = bodies_;
        services_.refraction = false;
        observer_ = satellite_test::Observer(8.5, 47.4, 500.0);
        uint32_t number = 0;
        const OrbitMeanElementsMessage elements = satellite_test::ElementsOf("ISS-LIKE", &number);
        iss_ = number;
        CSharedPtr<Satellite> satellite(
            Satellite::CreateFromElements(services_.satellites.GetRegistry(), number, "ISS-LIKE", elements, false));
        ASSERT_TRUE(satellite);
        ASSERT_TRUE(services_.satellites.SetAt(number, satellite.Get()));
        PassInformation info;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer_, satellite_test::kEpoch, info, false, {}));
        pass_ = PassSummaryFrom(info);
        ASSERT_TRUE(pass_.valid);
    }

    // A new view centred on the observer, paused at jd, not yet placed.
    ViewTracking* NewView(double jd)
    {
        auto* view = new ViewTracking(nullptr, &factory_);
        ViewCenter center;
        center.SetFixedPosition(observer_.GetLongitudeDeg(), observer_.GetLatitudeDeg(), observer_.GetAltitude());
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            view->EditedCenter() = center;
        }
        view->Time().SetPaused(true, jd);
        return view;
    }
    ViewTracking* MakeView(double jd) { return MakeTableView(NewView(jd)); }
    // Freezes the view's time at jd.
    static void SetTime(ViewTracking* view, double jd)
    {
        view->Time().SetPaused(false);
        view->Time().SetPaused(true, jd);
    }

    // Adds an object to the view's group and lets its column come, as a drop does.
    void Add(ViewTracking* view, ObjectId id)
    {
        {
            std::lock_guard lock(view->HandOver().Worker().GroupLock());
            if (IsSatelliteId(id))
                ASSERT_TRUE(view->GetSatelliteGroup().AddSatellite(GetIdIndex(id), Find(GetIdIndex(id))));
            else
                ASSERT_TRUE(view->GetSPICEBodyGroup().AddBody(GetIdIndex(id), bodies_->Lookup(GetIdIndex(id))));
        }
        view->HandOver().Target()->Post(IsSatelliteId(id) ? UWM_SATELLITES_ADDED : UWM_SPICE_BODIES_ADDED,
                                        GetIdIndex(id), 1);
        Drain();
    }
    // A stub plug-in attached to the view; the test keeps a reference.
    ComPtr<FakeRotorPlugin> Attach(ViewTracking* view)
    {
        ComPtr<FakeRotorPlugin> plugin = ComPtr<FakeRotorPlugin>::Adopt(FakeRotorPlugin::Make());
        plugin->AddRef();
        view->Controller().Host().AttachRotorControl(plugin.Get(), kStubClass);
        return plugin;
    }
    // Nothing is sent while no object is tracked.
    static void KeepParkOff(ViewTracking* view)
    {
        TrackingSettings settings = view->EditedSettings();
        settings.parkWhenNotTracking = 0;
        view->SetEditedSettings(settings);
    }
    static QString Cell(ViewTracking* view, int row, int column)
    {
        const TextualTableModel& model = view->List()->Model();
        return model.data(model.index(row, column)).toString();
    }
    static ColorRef Background(ViewTracking* view, int column)
    {
        const TextualTableModel& model = view->List()->Model();
        return view->GetCellColors(*model.Result(), 0, column, false).background;
    }
    std::vector<QString> Headings(ViewTracking* view)
    {
        std::vector<QString> headings;
        const TextualTableModel& model = view->List()->Model();
        for (int c = 1; c < model.columnCount(); ++c)
            headings.push_back(model.headerData(c, Qt::Horizontal).toString());
        return headings;
    }
    // The object the last update shown found tracked (its column marked), or
    // kNoObjectId.
    static ObjectId TrackedColumn(ViewTracking* view)
    {
        const auto* result = dynamic_cast<const TrackingResult*>(view->HandOver().CurrentResult().get());
        if (result)
            for (const TrackingColumnCells& column : *result->cells)
                if (column.tracked)
                    return column.id;
        return kNoObjectId;
    }
    // TRACK|OFF waits for its delay (the view's timer of it runs).
    static bool TrackingOffArmed(ViewTracking* view)
    {
        const auto* timer = view->findChild<QTimer*>(QStringLiteral("trackingOffTimer"));
        EXPECT_NE(timer, nullptr);
        return timer && timer->isActive();
    }
    // The tracked object a save of the view writes now.
    static ObjectId SavedTrackedObject(ViewTracking* view)
    {
        pugi::xml_document doc;
        pugi::xml_node root = doc.append_child("Views");
        view->SaveToXml(root);
        return static_cast<ObjectId>(
            root.child("ViewTracking").child("Properties").attribute("TRACKING_TRACKABLE_OBJECT").as_int());
    }
    static ViewTracking* FindView(const QString& name)
    {
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* view = dynamic_cast<ViewTracking*>(widget); view && view->Name() == name)
                return view;
        return nullptr;
    }
    // The engine's look angles at t and its pass searched from `from` (the
    // view searches once and keeps the pass while it holds), as the view
    // should show them.
    void Engine(double t, double from, double& elevation, double& azimuth, PassSummary& pass)
    {
        Satellite* satellite = Find(iss_);
        GeodeticPosition position;
        ASSERT_TRUE(satellite->GetLookAnglesAndPosition(t, observer_, elevation, azimuth, position, false));
        PassInformation info;
        ASSERT_TRUE(PassSearch(*satellite).FindPassFrom(observer_, from, info, false, {}));
        pass = PassSummaryFrom(info);
    }

    FakeRotorFactory factory_;
    GeodeticPosition observer_;
    uint32_t iss_ = kIss;
    PassSummary pass_;
};

} // namespace trackingtest
