// The centre a view starts from in the running program: every kind File >
// New offers, made through its command, starts from the application's
// default centre resolved for the kinds of centre it allows; a view made
// from a document's element keeps the centre the element holds.

#include "app/application/ApplicationCommands.h"
#include "app/application/ViewFactoryRegistry.h"
#include "app/frame/MainFrameWindow.h"
#include "app/workspace/ChildFrame.h"
#include "app/workspace/Workspace.h"
#include "app_test_support.h"
#include "catalog_fixture.h"
#include "every_view_kind.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "started_program.h"
#include "tests/app/event_pump.h"
#include "views/framework/ViewBase.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace {

using apptest::DrainEvents;
using apptest::PumpUntil;

// What each kind File > New offers may centre on, and whether its document
// element carries its centre.
struct NewViewKind {
    const char* element;
    bool objectsAllowed;
    bool savesCentre;
};
constexpr NewViewKind kNewViewKinds[] = {
    {"ViewCylindrical", true, true},
    {"ViewElliptical", true, true},
    {"ViewRobinson", true, true},
    {"ViewSinusoidal", true, true},
    {"ViewSpherical", true, true},
    {"ViewAltitude", true, true},
    {"ViewRadar", false, true},
    {"ViewTextual", false, true},
    {"ViewSolar", false, true},
    {"ViewTracking", false, true},
    // Views without a centre of their own keep the default whole.
    {"ViewPasses", true, false},
    {"ViewListing", true, false},
    {"ViewEclipses", true, false},
    {"ViewEclipsesSummary", true, false},
    {"ViewPassesSummary", true, false},
    {"ViewNearCollisions", true, false},
    {"ViewSATCAT", true, false},
    {"ViewDecays", true, false},
    {"ViewClock", true, false},
    {"ViewClockAnalog", true, false},
    {"ViewSpaceWeather", true, false},
};

const NewViewKind* FindNewViewKind(const std::string& element)
{
    for (const NewViewKind& kind : kNewViewKinds)
        if (element == kind.element)
            return &kind;
    return nullptr;
}

// Heidelberg, and a second town for the default while a document loads.
constexpr uint32_t kHeidelbergId = 41;
constexpr uint32_t kMannheimId = 42;
constexpr uint32_t kSatelliteNumber = 1;

GeodeticPosition PositionDeg(double longitudeDeg, double latitudeDeg, double altitudeM)
{
    GeodeticPosition position;
    position.SetLongitudeDeg(longitudeDeg);
    position.SetLatitudeDeg(latitudeDeg);
    position.SetAltitude(altitudeM);
    return position;
}

// The fields a centre is made of; the altitude in use is the globe's own.
void ExpectSameCentre(const ViewCenter& got, const ViewCenter& want)
{
    EXPECT_EQ(got.GetType(), want.GetType());
    EXPECT_EQ(got.GetObjectId(), want.GetObjectId());
    EXPECT_EQ(got.GetObserverId(), want.GetObserverId());
    EXPECT_EQ(got.GetObserverName(), want.GetObserverName());
    EXPECT_NEAR(got.GetFixedPosition().GetLongitudeDeg(), want.GetFixedPosition().GetLongitudeDeg(), 1e-9)
        << "degrees";
    EXPECT_NEAR(got.GetFixedPosition().GetLatitudeDeg(), want.GetFixedPosition().GetLatitudeDeg(), 1e-9)
        << "degrees";
}

class NewViewCentreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame_ = apptest::StartWithEveryViewKind(app_, folders_, registered_);
        ASSERT_NE(frame_, nullptr);

        Observer::Create(app_->Observers(), kHeidelbergId, "Heidelberg", PositionDeg(8.6942, 49.4094, 114.0));
        Observer::Create(app_->Observers(), kMannheimId, "Mannheim", PositionDeg(8.4660, 49.4875, 97.0));
        for (const catalog_fixture::GeneratedSatellite& g : catalog_fixture::Generate(kSatelliteNumber))
            ASSERT_TRUE(app_->Satellites().UpdateFromElements(g.record, false, true));
        DrainEvents();
    }
    void TearDown() override
    {
        apptest::StopProgram(app_);
        apptest::UnregisterViewKinds(registered_);
    }

    ViewCenterSources Sources() const
    {
        return {&app_->Satellites(), &app_->Bodies(), &app_->Observers().Database()};
    }
    // The default centre as a view of the kind resolves it.
    ViewCenter Resolved(const ViewCenter& center, const NewViewKind& kind) const
    {
        ViewCenter resolved;
        center.Resolve(resolved, kind.objectsAllowed, Sources());
        return resolved;
    }

    template <class Make>
    ViewBase* MakeOne(Make make)
    {
        return apptest::AddedView(*frame_, make);
    }
    ViewBase* NewView(const ViewRegistration& registration) { return apptest::NewView(*app_, *frame_, registration); }
    static void Close(ViewBase* view)
    {
        QPointer<QWidget> frame = FrameOf(view)->FrameWidget();
        frame->close();
        EXPECT_TRUE(PumpUntil([&] { return frame.isNull(); }));
    }

    apptest::TestFolders folders_{"new-view-centre"};
    std::unique_ptr<CSkyvaneApp> app_;
    CMainFrame* frame_ = nullptr;
    ViewRegistrations registered_;
};

TEST_F(NewViewCentreTest, ANewViewStartsFromTheDefaultCentreResolvedForItsKinds)
{
    ViewCenter observer;
    observer.SetObserver(MakeObserverId(kHeidelbergId));
    // A satellite: a view that cannot follow one takes the position kept
    // with it.
    ViewCenter satellite;
    satellite.SetFixedPosition(8.6942, 49.4094, 0.0);
    satellite.SetObject(MakeSatelliteId(kSatelliteNumber));
    ASSERT_EQ(registered_.size(), std::size(kNewViewKinds)) << "a kind of File > New the table lacks";

    for (const ViewCenter& center : {observer, satellite}) {
        app_->DefaultCenter() = center;
        for (const ViewRegistration& registration : registered_) {
            SCOPED_TRACE(registration.elementName + " with a default of type " + std::to_string(center.GetType()));
            const NewViewKind* kind = FindNewViewKind(registration.elementName);
            ASSERT_NE(kind, nullptr) << "a kind of File > New the table lacks";
            ViewBase* view = NewView(registration);
            ASSERT_NE(view, nullptr);
            const ViewCenter want = Resolved(center, *kind);
            const int32_t wantType = center.GetType() == ViewCenter::kTrackableObject && !kind->objectsAllowed
                                         ? ViewCenter::kFixedPosition
                                         : center.GetType();
            EXPECT_EQ(want.GetType(), wantType);
            ExpectSameCentre(view->EditedCenter(), want);
            Close(view);
        }
    }
}

TEST_F(NewViewCentreTest, AViewFromADocumentKeepsItsOwnCentre)
{
    ViewCenter heidelberg;
    heidelberg.SetObserver(MakeObserverId(kHeidelbergId));
    ViewCenter mannheim;
    mannheim.SetObserver(MakeObserverId(kMannheimId));

    // Each kind's element as a document keeps it, saved with Heidelberg.
    app_->DefaultCenter() = heidelberg;
    pugi::xml_document document;
    pugi::xml_node views = document.append_child("Views");
    for (const ViewRegistration& registration : registered_) {
        ViewBase* view = NewView(registration);
        ASSERT_NE(view, nullptr) << registration.elementName;
        view->SaveToXml(views);
        Close(view);
    }

    app_->DefaultCenter() = mannheim;
    for (pugi::xml_node element : views.children()) {
        const std::string name = element.name();
        SCOPED_TRACE(name);
        const NewViewKind* kind = FindNewViewKind(name);
        ASSERT_NE(kind, nullptr);
        ViewBase* view = MakeOne([&] { EXPECT_TRUE(ViewFactoryRegistry::Instance().Create(name, &element)); });
        ASSERT_NE(view, nullptr);
        // An element without a centre leaves the default in place.
        ExpectSameCentre(view->EditedCenter(), kind->savesCentre ? heidelberg : mannheim);
        Close(view);
    }
}

} // namespace
