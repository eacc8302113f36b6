// The tracking view's text commands through ExecuteCommand: TRACK (with the
// delayed OFF), TRACKING, TRACKING_STATUS and TRACKING_STATUS_EXT0 against
// the engine's values and the recording plug-in's commands, what goes on to
// the base commands, bad input, and the same replies under a German locale.
#include "tracking_view_fixture.h"

#include "model/core/Numbers.h"
#include "model/observers/HorizonMask.h"
#include "model/observers/Observer.h"
#include "model/observers/ObserverRegistry.h"
#include "ui/CommandIds.h"

#include <QStringList>

#include <clocale>
#include <cmath>
#include <functional>

using namespace trackingtest;

namespace {

class TrackingCommandsTest : public TrackingViewTest {
protected:
    // A view with the ISS-like satellite and the Moon, in the pass.
    ViewTracking* MakeTwoObjects()
    {
        ViewTracking* view = MakeView((pass_.aos + pass_.los) / 2);
        Add(view, MakeSatelliteId(iss_));
        Add(view, MakeSPICEBodyId(301));
        KeepParkOff(view);
        return view;
    }
    static std::pair<bool, QString> Run(ViewTracking* view, const QString& command)
    {
        QString reply;
        const bool ok = view->ExecuteCommand(command, reply);
        return {ok, reply};
    }
    // What the base commands alone answer.
    static std::pair<bool, QString> Base(ViewTracking* view, const QString& command)
    {
        QString reply;
        const bool ok = view->ViewBaseTextual::ExecuteCommand(command, reply);
        return {ok, reply};
    }
    static QStringList Fields(const QString& reply) { return reply.split('|'); }
};

// The timing itself is the controller's (test_tracking_controller.cpp); here
// the commands arm and cancel it, and the view's timer stops tracking.
TEST_F(TrackingCommandsTest, TrackOffStopsTrackingLaterUnlessANameComesFirst)
{
    ViewTracking* view = MakeTwoObjects();
    const ObjectId iss = MakeSatelliteId(iss_);
    EXPECT_EQ(Run(view, " track | ISS-like "), std::make_pair(true, QString()));
    EXPECT_EQ(view->Controller().Host().TrackedObject(), iss);

    // A name before the delay ends cancels the OFF.
    EXPECT_EQ(Run(view, " track | off "), std::make_pair(true, QString()));
    EXPECT_TRUE(TrackingOffArmed(view));
    EXPECT_EQ(view->Controller().Host().TrackedObject(), iss) << "not at once";
    EXPECT_TRUE(Run(view, "TRACK|Moon").first);
    EXPECT_FALSE(TrackingOffArmed(view));
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSPICEBodyId(301));

    EXPECT_TRUE(Run(view, "TRACK|OFF").first);
    EXPECT_TRUE(PumpUntil([&] { return view->Controller().Host().TrackedObject() == kNoObjectId; }));
    EXPECT_FALSE(TrackingOffArmed(view));
    Close(view);
}

// The document keeps the tracked object: a TRACK that changes it marks the
// document modified (the close then asks), one that changes nothing and the
// status commands do not. Pins the fault where a client's TRACK was lost at
// the end without a question.
TEST_F(TrackingCommandsTest, TrackCommandsThatChangeTheTrackedObjectMarkTheDocument)
{
    ViewTracking* view = MakeTwoObjects();
    const struct {
        const char* command;
        int marks;
    } steps[] = {
        {"TRACK|ISS-like", 1}, {"TRACK|ISS-LIKE", 0}, {"TRACKING", 0}, {"TRACKING_STATUS", 0},
        {"TRACKING_STATUS_EXT0", 0}, {"TRACK|Moon", 1}, {"TRACK|OFF", 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        const int before = services_.modified;
        Run(view, step.command);
        EXPECT_EQ(services_.modified - before, step.marks);
    }
    // The window's Track command the same (it also calls off the pending OFF).
    view->Objects().SetCurrentObjectId(MakeSatelliteId(iss_));
    const int before = services_.modified;
    EXPECT_TRUE(view->OnCommand(command_id::kTrack));
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(iss_));
    EXPECT_EQ(services_.modified - before, 1);
    Close(view);
}

// The document is marked modified exactly when what a save writes changes.
// The running view is no measure: while a TRACK|OFF waits it tracks on, yet
// a save writes no object. Pins the fault where a TRACK of the same object
// after the OFF and a save marked nothing, so the close asked nothing and
// the file kept no object; and where a second OFF, or the Track command
// stopping the object the OFF already left, marked a document a save would
// write the same.
TEST_F(TrackingCommandsTest, WhatASaveWritesDecidesTheModifiedMark)
{
    ViewTracking* view = MakeTwoObjects();
    const ObjectId iss = MakeSatelliteId(iss_);
    const ObjectId moon = MakeSPICEBodyId(301);
    const auto command = [&](const char* text) { return [&, text] { EXPECT_TRUE(Run(view, text).first); }; };
    const auto trackMenu = [&](ObjectId current) {
        return [&, current] {
            view->Objects().SetCurrentObjectId(current);
            EXPECT_TRUE(view->OnCommand(command_id::kTrack));
        };
    };
    const struct {
        const char* what;
        std::function<void()> step;
        int marks;
        ObjectId saved;
        ObjectId running;
    } steps[] = {
        {"an OFF with nothing tracked", command("TRACK|OFF"), 0, kNoObjectId, kNoObjectId},
        {"a name", command("TRACK|ISS-like"), 1, iss, iss},
        {"an OFF", command("TRACK|OFF"), 1, kNoObjectId, iss},
        {"an OFF while the OFF waits", command("TRACK|OFF"), 0, kNoObjectId, iss},
        {"the same name while the OFF waits", command("TRACK|ISS-like"), 1, iss, iss},
        {"an OFF once more", command("TRACK|OFF"), 1, kNoObjectId, iss},
        {"Track on the object the OFF leaves", trackMenu(iss), 0, kNoObjectId, kNoObjectId},
        {"another name", command("TRACK|Moon"), 1, moon, moon},
        {"an OFF of it", command("TRACK|OFF"), 1, kNoObjectId, moon},
        {"Track on another object while the OFF waits", trackMenu(iss), 1, iss, iss},
        {"the same name", command("TRACK|ISS-LIKE"), 0, iss, iss},
        {"Track on the tracked object", trackMenu(iss), 1, kNoObjectId, kNoObjectId},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const int before = services_.modified;
        step.step();
        EXPECT_EQ(services_.modified - before, step.marks);
        EXPECT_EQ(SavedTrackedObject(view), step.saved);
        EXPECT_EQ(view->Controller().Host().TrackedObject(), step.running);
    }
    Close(view);
}

TEST_F(TrackingCommandsTest, UnansweredCommandsGoOnToTheBase)
{
    ViewTracking* view = MakeTwoObjects();
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    for (const char* command : {"TRACK|NOT IN THE VIEW", "TRACK", "TRACK|", "TRACK|  ", "GET_CENTER"}) {
        SCOPED_TRACE(command);
        const auto own = Run(view, command);
        EXPECT_EQ(own, Base(view, command));
        if (QString(command) != "GET_CENTER") {
            EXPECT_FALSE(own.first);
        }
    }
    EXPECT_TRUE(Run(view, "GET_CENTER").first) << "the base's own commands still answer";
    EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(iss_));
    Close(view);
}

TEST_F(TrackingCommandsTest, TrackingNamesTheTrackedObject)
{
    ViewTracking* view = MakeTwoObjects();
    EXPECT_FALSE(Run(view, "TRACKING").first) << "nothing tracked";
    EXPECT_TRUE(Run(view, "TRACK|ISS-LIKE").first);
    EXPECT_EQ(Run(view, " tracking "), std::make_pair(true, QString::number(iss_)));
    EXPECT_TRUE(Run(view, "track|moon").first);
    EXPECT_EQ(Run(view, "TRACKING"), std::make_pair(true, QString("Moon")));
    // An object the view no longer holds stops tracking.
    view->RemoveObject(MakeSPICEBodyId(301), true);
    Drain();
    view->Controller().SendTrackedObjectTLE(kNoObjectId);
    EXPECT_FALSE(Run(view, "TRACKING").first);
    Close(view);
}

TEST_F(TrackingCommandsTest, StatusFieldsAreTheEnginesValuesAndTheAntennaMemory)
{
    ViewTracking* view = MakeTwoObjects();
    EXPECT_FALSE(Run(view, "TRACKING_STATUS").first) << "nothing tracked";
    view->Controller().SendTrackedObjectTLE(MakeSPICEBodyId(301));
    ASSERT_TRUE(Recalculate(view));
    EXPECT_FALSE(Run(view, "TRACKING_STATUS").first) << "a body has no status";
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    ASSERT_TRUE(Recalculate(view));

    // Right after the plug-in is attached: no command, no report.
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    auto [ok, reply] = Run(view, "tracking_status");
    ASSERT_TRUE(ok);
    QStringList fields = Fields(reply);
    ASSERT_EQ(fields.size(), 14);
    EXPECT_EQ(fields[0], "TRACKING_STATUS");
    EXPECT_EQ(fields[1].toLongLong(), (1LL << 30) + iss_);
    for (int i = 10; i <= 13; ++i)
        EXPECT_EQ(fields[i], "-1800.000000") << i;

    // Fields 3-9: the engine at field 2's date.
    // Field 2 is the last update's date ("%f" keeps 0.09 s of it).
    const double jd = view->HandOver().CurrentResult()->julianDate;
    EXPECT_EQ(fields[2].toStdString(), StrFormat("%f", jd));
    Satellite* satellite = Find(iss_);
    double el = 0, az = 0;
    GeodeticPosition position;
    ASSERT_TRUE(satellite->GetLookAnglesAndPosition(jd, observer_, el, az, position, false));
    RangeInformation range;
    ASSERT_TRUE(satellite->GetRangeRate(jd, observer_, range));
    const double expected[] = {az, el, range.rangeKm, range.rangeRateKmPerSec, position.GetLongitudeDeg(),
                               position.GetLatitudeDeg(), position.GetAltitudeKm()};
    for (int i = 3; i <= 9; ++i)
        EXPECT_EQ(fields[i].toStdString(), StrFormat("%f", expected[i - 3])) << i;

    // Reports come back as fields 12 and 13.
    view->Controller().Host().RecordReportedPosition(123.5, 45.25, 0, 0);
    fields = Fields(Run(view, "TRACKING_STATUS").second);
    EXPECT_EQ(fields[12], "123.500000");
    EXPECT_EQ(fields[13], "45.250000");

    // The fixed-position centre has no mask: EXT0 ends in 0.
    const auto ext = Run(view, "TRACKING_STATUS_EXT0");
    ASSERT_TRUE(ext.first);
    const QStringList extFields = Fields(ext.second);
    ASSERT_EQ(extFields.size(), 15);
    EXPECT_EQ(extFields[0], "TRACKING_STATUS_EXT0");
    EXPECT_EQ(extFields.mid(1, 13), fields.mid(1, 13));
    EXPECT_EQ(extFields[14], "0");

    // The same texts under a German locale.
    const std::string status = Run(view, "TRACKING_STATUS").second.toStdString();
    const std::string extended = Run(view, "TRACKING_STATUS_EXT0").second.toStdString();
    const std::string tracking = Run(view, "TRACKING").second.toStdString();
    if (std::setlocale(LC_ALL, "de_DE.UTF-8")) {
        EXPECT_EQ(Run(view, "TRACKING_STATUS").second.toStdString(), status);
        EXPECT_EQ(Run(view, "TRACKING_STATUS_EXT0").second.toStdString(), extended);
        EXPECT_EQ(Run(view, "TRACKING").second.toStdString(), tracking);
        std::setlocale(LC_ALL, "C");
    }
    Close(view);
}

TEST_F(TrackingCommandsTest, ReportWithoutOffsetsShowsTheCommandsLessTheOffset)
{
    ViewTracking* view = MakeTwoObjects();
    ComPtr<FakeRotorPlugin> plugin = Attach(view);
    for (int without : {1, 0}) {
        SCOPED_TRACE(without);
        TrackingSettings settings = view->EditedSettings();
        settings.azimuthOffsetDegrees = 5;
        settings.reportWithoutOffsets = without;
        view->SetEditedSettings(settings);
        view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
        ASSERT_TRUE(Recalculate(view));
        Drain();
        const auto commands = plugin->Commands();
        ASSERT_FALSE(commands.empty());
        const QStringList fields = Fields(Run(view, "TRACKING_STATUS").second);
        ASSERT_EQ(fields.size(), 14);
        const double difference = commands.back().azimuth - fields[10].toDouble();
        EXPECT_NEAR(std::remainder(difference - (without ? 5 : 0), 360.0), 0, 1e-5) << difference;
        EXPECT_NEAR(fields[11].toDouble(), commands.back().elevation, 1e-5);
    }
    Close(view);
}

TEST_F(TrackingCommandsTest, ExtendedStatusTellsWhetherTheSatelliteIsBelowTheObserversMask)
{
    ViewTracking* view = MakeTwoObjects();
    CSharedPtr<Observer> observer = Observer::CreateShared(services_.observers, 4711, "MASKED", observer_);
    ASSERT_TRUE(observer);
    observer->SetHorizonMaskName("WALL", false);
    ViewCenter center;
    center.SetObserver(MakeObserverId(4711));
    {
        std::lock_guard lock(view->HandOver().Worker().GroupLock());
        view->EditedCenter() = center;
    }
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    const auto lastField = [&] {
        EXPECT_TRUE(Recalculate(view));
        const auto [ok, reply] = Run(view, "TRACKING_STATUS_EXT0");
        EXPECT_TRUE(ok);
        return reply.section('|', -1);
    };
    // The satellite stands at about 70 degrees: below a 89-degree wall, above a 5-degree one.
    for (const auto& [wall, below] : {std::pair{89.0f, "1"}, std::pair{5.0f, "0"}}) {
        SCOPED_TRACE(wall);
        CSharedPtr<HorizonMask> mask(new HorizonMask(&services_.observers, {{0.0f, wall}, {360.0f, wall}}));
        mask->RebuildRegion();
        services_.observers.Masks().AddOrReplace("WALL", mask.Get());
        EXPECT_EQ(lastField(), below);
    }
    Close(view);
}

TEST_F(TrackingCommandsTest, BadInputAnswersFalseAndLeavesTrackingAlone)
{
    ViewTracking* view = MakeTwoObjects();
    view->Controller().SendTrackedObjectTLE(MakeSatelliteId(iss_));
    const QString longName(1024, QChar('X'));
    const QString commands[] = {
        "",
        "|",
        "||",
        " | | ",
        "TRACK||",
        "TRACK|" + longName,
        longName,
        "TRACK|" + QString::fromUtf8("\xff\xfe\x80 ISS"),
        QString::fromUtf8("TRA\xff" "CK|ISS-LIKE"),
        "TRACKING_STATUS_EXT1",
    };
    for (const QString& command : commands) {
        SCOPED_TRACE(command.left(40).toStdString());
        EXPECT_FALSE(Run(view, command).first);
        EXPECT_EQ(view->Controller().Host().TrackedObject(), MakeSatelliteId(iss_));
        EXPECT_FALSE(TrackingOffArmed(view));
    }
    Close(view);
}

} // namespace
