// The whole picture of the objects layer for a small catalogue, byte for
// byte against pictures kept beside this test: 24 satellites made from the
// near-Earth, sun-synchronous, low-inclination and 12-hour sets of
// tests/data/satellites/pass_cases.tle (each copy on its own plane and at its
// own place in the orbit), markers of four shapes and colours, half an orbit
// of solid track forward and dashed back, over Zurich; in next-pass mode and
// in tracks mode, at a date and ten minutes later (the tracks then come from
// what the instances kept). No text is drawn (no labels, no grid), so the
// pictures do not depend on the machine's fonts.
//
// A change that means to change these pictures writes new ones: run the test
// with SKYVANE_RADAR_PICTURES set to a folder, look at the pictures written
// there and copy them over the kept ones.

#include "TestPaths.h"
#include "catalog_fixture.h"
#include "model/instances/SatelliteInstance.h"
#include "model/objects/Satellite.h"
#include "views/framework/ViewServices.h"
#include "views/framework/picture/PictureFrame.h"
#include "views/framework/worker/ParallelChunks.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/graphics/radar/ViewRadar.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// Named: the folder's tests build as one unit.
namespace radar_pictures {

constexpr double kDate = 2460311.25; // 2024-01-01 18:00 UTC, six hours after the sets' epoch

class PictureRadar final : public ViewRadar {
public:
    QImage Frame(const ViewObjectSnapshot& snapshot)
    {
        CommitEditedSettings();
        const std::shared_ptr<const ViewResult> result = Compute(snapshot);
        const auto* frame = dynamic_cast<const PictureFrame*>(result.get());
        return frame ? frame->image.convertToFormat(QImage::Format_ARGB32) : QImage();
    }
};

// The sets of the pass tests that propagate and pass less than an orbit over
// a place: everything but the geostationary and the broken ones.
std::vector<OrbitMeanElementsMessageNameId> PassSets()
{
    std::vector<OrbitMeanElementsMessageNameId> sets;
    for (const OrbitMeanElementsMessageNameId& set :
         catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/satellites/pass_cases.tle")) {
        const std::string& name = set.objectName;
        if (name == "ISS-LIKE" || name == "MOLNIYA-LIKE" || name == "LOW-INCLINATION" || name == "SUN-SYNC")
            sets.push_back(set);
    }
    return sets;
}

ViewObjectSnapshot SmallCatalogue(uint32_t count = 24, bool labels = false)
{
    const std::vector<OrbitMeanElementsMessageNameId> sets = PassSets();
    EXPECT_EQ(sets.size(), 4u);
    const uint32_t colors[] = {0x00FF00, 0x00FFFF, 0xFF8040, 0x8080FF};
    ViewObjectSnapshot snapshot;
    for (uint32_t k = 0; k < count && !sets.empty(); ++k) {
        OrbitMeanElementsMessageNameId record = sets[k % sets.size()];
        record.raOfAscNode = std::fmod(record.raOfAscNode + 53.0 * k, 360.0);
        record.meanAnomaly = std::fmod(record.meanAnomaly + 37.0 * k, 360.0);
        const uint32_t number = 1000 + k;
        CSharedPtr<Satellite> satellite(Satellite::CreateFromElements(nullptr, number, record.objectName, record, false));
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite.Get(), nullptr));
        TrackableObjectInstance::Attributes a = instance->GetAttributes();
        a.display = true;
        a.displayLabel = labels;
        a.color = colors[k % 4];
        a.shape = int32_t(k % 4);
        a.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
        a.numTracksForward = a.numTracksBackward = 0.5;
        a.lineForward = 1;
        a.lineBackward = 2;
        instance->SetAttributes(a);
        snapshot.satellites.push_back({MakeSatelliteId(number), instance, satellite});
    }
    return snapshot;
}

std::unique_ptr<PictureRadar> MakeRadar(bool nextPass)
{
    auto radar = std::make_unique<PictureRadar>();
    RadarSettings settings;
    settings.options.showNextPassOnly = nextPass;
    settings.options.showAltAzGrid = false;
    radar->SetEditedSettings(settings);
    {
        std::lock_guard lock(radar->HandOver().Worker().GroupLock());
        radar->EditedCenter().SetFixedPosition(8.5, 47.4, 500);
    }
    radar->setAttribute(Qt::WA_DontShowOnScreen);
    radar->resize(400, 400);
    radar->show();
    return radar;
}

void SetDate(PictureRadar& radar, double date)
{
    radar.Time().SetPaused(false);
    radar.Time().SetPaused(true, date);
}

// Compares with the kept picture; writes the drawn one when asked.
void ExpectKeptPicture(const QImage& drawn, const QString& name)
{
    ASSERT_FALSE(drawn.isNull()) << name.toStdString();
    const QString out = qEnvironmentVariable("SKYVANE_RADAR_PICTURES");
    if (!out.isEmpty()) {
        QDir().mkpath(out);
        drawn.save(out + "/" + name);
    }
    const QString kept = QString::fromUtf8(SKYVANE_SOURCE_DIR) + "/tests/views/graphics/radar/views/pictures/" + name;
    const QImage expected = QImage(kept).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(expected.isNull()) << "no kept picture " << kept.toStdString();
    ASSERT_EQ(drawn.size(), expected.size()) << name.toStdString();
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += drawn.pixel(x, y) != expected.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0) << name.toStdString() << ": pixels that differ from the kept picture";
}

TEST(RadarPictures, SmallCatalogueDrawsTheKeptPictures)
{
    const struct {
        bool nextPass;
        const char* name;
    } modes[] = {{true, "next-pass"}, {false, "tracks"}};
    for (const auto& mode : modes) {
        const ViewObjectSnapshot snapshot = SmallCatalogue();
        const std::unique_ptr<PictureRadar> radar = MakeRadar(mode.nextPass);
        SetDate(*radar, kDate);
        ExpectKeptPicture(radar->Frame(snapshot), QString("%1-first.png").arg(mode.name));
        SetDate(*radar, kDate + 10.0 / 1440.0);
        ExpectKeptPicture(radar->Frame(snapshot), QString("%1-later.png").arg(mode.name));
    }
}

// A catalogue of up to 500 objects is done whole in every frame, however
// long its searches take: each object's pass is the one a search of its own
// finds.
TEST(RadarPictures, FiveHundredObjectsFindEveryPassInTheFirstFrame)
{
    const ViewObjectSnapshot snapshot = SmallCatalogue(500);
    ASSERT_EQ(snapshot.satellites.size(), 500u);
    const std::unique_ptr<PictureRadar> radar = MakeRadar(true);
    SetDate(*radar, kDate);
    ASSERT_FALSE(radar->Frame(snapshot).isNull());
    const GeodeticPosition center = radar->CenterPosition();
    const bool refraction = CurrentViewServices().RefractionCorrection();
    int passes = 0;
    for (const auto& entry : snapshot.satellites) {
        CSharedPtr<SatelliteInstance> fresh(new SatelliteInstance(entry.object.Get(), nullptr));
        CachedPassInformation want, got;
        const bool found = fresh->GetOrFindPass(*entry.object, center, kDate, refraction, {}, nullptr, want);
        SystemTime epoch{};
        entry.object->GetEpoch(epoch);
        ASSERT_EQ(entry.instance->GetCachedPass(center, kDate, got, refraction, nullptr, epoch), found)
            << "satellite " << GetIdIndex(entry.id);
        if (found) {
            EXPECT_EQ(got.pass.aosTime, want.pass.aosTime) << "satellite " << GetIdIndex(entry.id);
        }
        passes += found ? 1 : 0;
    }
    EXPECT_GT(passes, 250) << "most of the sets pass over the place within their search";
}

// The objects of a frame are worked out on the search threads, their labels
// laid out there, and the tracks of passes ahead, then the objects (their
// tracks, markers and labels) painted in bands of rows at once, with as many
// threads as the process has cores: a frame on one core is the same picture,
// byte for byte, as on all of them. 200 labelled objects, done whole in
// every frame, with enough passes ahead, solid and dashed, for a few bands;
// the later frame reuses what the first kept.
TEST(RadarPictures, OneCoreDrawsThePictureAllCoresDraw)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    const auto frames = [](bool nextPass) {
        const ViewObjectSnapshot snapshot = SmallCatalogue(200, true);
        // Dashed tracks ahead too, every third.
        for (size_t k = 0; k < snapshot.satellites.size(); k += 3) {
            TrackableObjectInstance::Attributes a = snapshot.satellites[k].instance->GetAttributes();
            a.lineForward = 2;
            snapshot.satellites[k].instance->SetAttributes(a);
        }
        const std::unique_ptr<PictureRadar> radar = MakeRadar(nextPass);
        std::vector<QImage> drawn;
        for (const double minutes : {0.0, 10.0}) {
            SetDate(*radar, kDate + minutes / 1440.0);
            drawn.push_back(radar->Frame(snapshot));
        }
        return drawn;
    };
    for (const bool nextPass : {true, false}) {
        SCOPED_TRACE(nextPass ? "next-pass mode" : "tracks mode");
        const std::vector<QImage> onAll = frames(nextPass);
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        EXPECT_EQ(ProcessCores(), 1u);
        const std::vector<QImage> onOne = frames(nextPass);
        ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        ASSERT_EQ(onAll.size(), onOne.size());
        for (size_t k = 0; k < onAll.size(); ++k) {
            ASSERT_FALSE(onAll[k].isNull());
            EXPECT_TRUE(onAll[k] == onOne[k]) << "frame " << k;
        }
    }
}

// A satellite that counts its pass searches (each asks first whether its
// orbit can be seen from the place).
class CountedSatellite final : public Satellite {
public:
    CountedSatellite(uint32_t number, const OrbitMeanElementsMessage& elements)
        : Satellite(nullptr, number, "COUNTED", elements, false)
    {
    }
    bool CanBeVisibleFrom(const GeodeticPosition& observer, bool& geosynchronous) override
    {
        ++searches;
        return Satellite::CanBeVisibleFrom(observer, geosynchronous);
    }
    std::atomic<int> searches{0};
};

// An object with no pass to find (geostationary ones, each for good above
// or below the horizon of the place), in a catalogue too large to be done
// whole in a frame, is searched once; the frames after it do not search it
// again (and so rest between the clock's ticks) until the date has moved an
// hour past that search.
TEST(RadarPictures, AnObjectWithoutAPassIsSearchedAgainAnHourLater)
{
    OrbitMeanElementsMessageNameId geostationary;
    for (const OrbitMeanElementsMessageNameId& set :
         catalog_fixture::ReadNamedElementSets(std::string(SKYVANE_TEST_DATA_DIR) + "/satellites/pass_cases.tle"))
        if (set.objectName == "GEO-LIKE")
            geostationary = set;
    ASSERT_EQ(geostationary.objectName, "GEO-LIKE");
    ViewObjectSnapshot snapshot;
    std::vector<CountedSatellite*> counted;
    for (uint32_t k = 0; k < 600; ++k) {
        OrbitMeanElementsMessageNameId record = geostationary;
        record.meanAnomaly = std::fmod(record.meanAnomaly + 0.6 * k, 360.0);
        auto* satellite = new CountedSatellite(5000 + k, record);
        CSharedPtr<Satellite> held(satellite);
        CSharedPtr<SatelliteInstance> instance(new SatelliteInstance(satellite, nullptr));
        TrackableObjectInstance::Attributes a = instance->GetAttributes();
        a.display = true;
        a.unitTracks = TrackableObjectInstance::kTrackUnitPeriod;
        a.numTracksForward = a.numTracksBackward = 0.5;
        a.lineForward = 1;
        instance->SetAttributes(a);
        snapshot.satellites.push_back({MakeSatelliteId(5000 + k), instance, held});
        counted.push_back(satellite);
    }
    const std::unique_ptr<PictureRadar> radar = MakeRadar(true);
    ViewEvent& recalc = radar->HandOver().Worker().RecalcEvent();
    // Frames at a date until one leaves nothing for the next; the searches
    // each object had.
    const auto framesAt = [&](double date) {
        for (CountedSatellite* satellite : counted)
            satellite->searches = 0;
        SetDate(*radar, date);
        for (int frame = 0; frame < 50; ++frame) {
            recalc.ResetEvent();
            EXPECT_FALSE(radar->Frame(snapshot).isNull());
            if (!recalc.IsSet())
                break;
        }
        EXPECT_FALSE(recalc.IsSet()) << "frames still asking for more";
        std::vector<int> searches;
        for (CountedSatellite* satellite : counted)
            searches.push_back(satellite->searches);
        return searches;
    };
    const std::vector<int> first = framesAt(kDate);
    // Those without a pass (most: a drifting one may pass once a day).
    const GeodeticPosition center = radar->CenterPosition();
    const bool refraction = CurrentViewServices().RefractionCorrection();
    std::vector<size_t> passless;
    for (size_t k = 0; k < counted.size(); ++k) {
        EXPECT_EQ(first[k], 1) << "object " << k << " searched other than once";
        CachedPassInformation pass;
        SystemTime epoch{};
        counted[k]->GetEpoch(epoch);
        if (!snapshot.satellites[k].instance->GetCachedPass(center, kDate, pass, refraction, nullptr, epoch))
            passless.push_back(k);
    }
    ASSERT_GT(passless.size(), 300u);
    for (const double seconds : {1.0, 60.0, 3500.0}) {
        SCOPED_TRACE(testing::Message() << seconds << " s later");
        const std::vector<int> again = framesAt(kDate + seconds / 86400.0);
        EXPECT_EQ(std::count(again.begin(), again.end(), 0), std::ptrdiff_t(again.size())) << "searched again";
    }
    const std::vector<int> later = framesAt(kDate + 3700.0 / 86400.0);
    for (const size_t k : passless)
        EXPECT_EQ(later[k], 1) << "object " << k << " not searched once an hour later";
}

} // namespace radar_pictures
