/*
 * Supplies a small view and a workspace in which tests can follow recalculations step by step.
 * Adding or dropping satellites changes the group under its lock and wakes the worker, whose
 * Compute turns the snapshot into one row per satellite. One event tells the test that a
 * computation has begun, and another holds it there on request. The fixture installs its services
 * before the workspace opens and withdraws them after it has closed, because views reach the
 * catalogue through them.
 */
#include "view_base_support.h"

#include "worker_test_support.h"

#include "model/instances/ClipboardFormats.h"

#include <QCoreApplication>
#include <QThread>

namespace viewtest {

CountingView::CountingView()
{
    SetCapabilities({.acceptsSatellites = true});
}

CountingView::~CountingView()
{
    // The worker calls Compute: it ends before this object does.
    latch_.Set();
    // The latch has to be open by now: a computation still held on it would never return, and the
    // worker could not end.
    HandOver().Worker().Stop();
}

void CountingView::SaveToXml(pugi::xml_node& parent)
{
    pugi::xml_node element = parent.append_child("ViewCounting");
    SaveBaseElements(element);
}

bool CountingView::ExecuteCommand(const QString& arguments, QString& reply)
{
    if (!arguments.startsWith(QStringLiteral("FIND|")))
        return false;
    const ObjectId id = FindObjectIdByName(arguments.mid(5));
    // The reply is written for an unknown name too, as the text of kNoObjectId; the return value
    // tells the cases apart.
    reply = QString::number(id);
    return id != kNoObjectId;
}

bool CountingView::AddSatellite(uint32_t number, Satellite* satellite)
{
    bool added = false;
    {
        std::lock_guard lock(HandOver().Worker().GroupLock());
        added = GetSatelliteGroup().AddSatellite(number, satellite);
    }
    // Asked for after the lock is released, and even if the group refused the satellite.
    HandOver().Worker().RequestRecalc();
    return added;
}

bool CountingView::DropData(const ClipboardData& data, const QPoint&)
{
    bool added = false;
    // Numbers missing from the catalogue are skipped. The add stands before the ||, so it still
    // runs once an earlier one has succeeded.
    for (uint32_t number : GetSatellitesFromData(data))
        if (Satellite* satellite = worker_test::Find(*CurrentViewServices().Satellites(), number))
            added = AddSatellite(number, satellite) || added;
    return added;
}

std::shared_ptr<const ViewResult> CountingView::Compute(const ViewObjectSnapshot& snapshot)
{
    ++computations;
    entered_.Set();
    // The exchange clears the request as it reads it, so one HoldNext holds one computation.
    if (hold_.exchange(false))
        latch_.Wait();
    auto rows = std::make_shared<SatelliteRows>();
    rows->julianDate = Time().ViewJulianDate();
    for (const auto& entry : snapshot.satellites) {
        // Leaving early with an empty result lets a stop take effect without finishing the rows.
        if (HandOver().Worker().StopRequested())
            return nullptr;
        rows->entries.push_back({entry.id, entry.instance.Get(), {GetIdIndex(entry.id)}});
    }
    return rows;
}

bool TestServices::PlaceViewInFrame(ViewBase& view)
{
    return apptest::PlaceViewInFrame(workspace, view);
}

void TestServices::ToggleTopLevel(ViewBase& view)
{
    ++toggles;
    if (workspace)
        workspace->ToggleTopLevel(&view);
}

void ViewFixture::SetUp()
{
    worker_test::FillCatalog(services_.satellites, 1, 30);
    SetViewServices(&services_);
    OpenWorkspace(services_.observers, {1000, 700});
    services_.workspace = workspace_.get();
}

void ViewFixture::TearDown()
{
    CloseWorkspace();
    SetViewServices(nullptr);
}

CountingView* ViewFixture::MakeView(bool topLevel)
{
    auto* view = new CountingView();
    workspace_->CreateViewFrame(view, topLevel, QStringLiteral("Counting"));
    Drain();
    return view;
}

Satellite* ViewFixture::Find(uint32_t number)
{
    return worker_test::Find(services_.satellites, number);
}

} // namespace viewtest
