// The passes summary's rows and charts from hand-built snapshots: the rows of
// every kind, the engine's passes over the span (mask crossings when the
// pass rises above the mask), unchanged lists kept across recalculations,
// the row order, the tooltip texts, the bars painted where the engine's AoS
// and LoS map, rows whose objects left, and the reduced bars of the rows
// gathering many passes painting the same picture.

#include "passes_listing_support.h"

#include "model/astro/Geometry.h"
#include "model/astro/TimeHelpers.h"
#include "model/core/Formatting.h"
#include "model/core/Numbers.h"
#include "model/search/PassSearch.h"
#include "views/tables/ViewPassesSummary.h"

#include <QImage>
#include <QPainter>

#include "table_test_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <stdexcept>

using namespace passes_test;

namespace {

// The mask drops the alpha byte that qRgb sets to 255. At() masks its pixels in the same way, so
// the two can be compared with ==.
const QRgb kGreen = qRgb(0, 255, 0) & 0xFFFFFF;
const QRgb kYellow = qRgb(255, 255, 0) & 0xFFFFFF; // 0x00FFFF as 0x00BBGGRR

// Holds a snapshot of two observers and three satellites. Tests change it in place, by adding
// entries or marking instances deleted, and then compute again or read a result they already hold.
class PassesSummaryRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first arguments are the observer numbers that GetPassList takes, so
        // EnginePasses(object, 1) means Zurich. Quito is added second but sorts first by name,
        // which lets the order test tell sorting from insertion.
        zurich_ = builder_.AddObserver(1, "Zurich", kZurich);
        quito_ = builder_.AddObserver(2, "Quito", kQuito);
        iss_ = builder_.AddSatellite("ISS-LIKE");
        molniya_ = builder_.AddSatellite("MOLNIYA-LIKE");
        sunSync_ = builder_.AddSatellite("SUN-SYNC");
    }
    // Each call reads the current snapshot and shares keys_. Without a cache nothing is handed
    // from one call to the next except the row keys and what the satellite instances themselves
    // hold.
    std::shared_ptr<PassesSummaryResult> Compute(double julianDate = kEpoch, int hours = 24,
                                                 PassesSummaryCache* cache = nullptr)
    {
        return ComputePassesSummary(builder_.snapshot, {julianDate, hours, true}, keys_, cache);
    }
    // An id of 0 asks for the row that gathers every observer or every object, so (0, 0) is the
    // row of everything. A missing row is reported as a failure and the test goes on with row 0.
    static size_t RowOf(const PassesSummaryResult& result, ObjectId observer, ObjectId object)
    {
        for (size_t r = 0; r < result.rows.size(); ++r)
            if (result.ObserverIdOf(r) == observer && result.ObjectIdOf(r) == object)
                return r;
        ADD_FAILURE() << "no row " << observer << "," << object;
        return 0;
    }
    // Observers are searched first, then objects, and the result is an index into whichever list
    // held the id. The caller must know which kind of id it passed. An id in neither list gives
    // kEveryOne.
    static int IndexOf(const PassesSummaryResult& result, ObjectId id)
    {
        for (size_t i = 0; i < result.observers.size(); ++i)
            if (result.observers[i].id == id)
                return static_cast<int>(i);
        for (size_t i = 0; i < result.objects.size(); ++i)
            if (result.objects[i].id == id)
                return static_cast<int>(i);
        return kEveryOne;
    }
    Satellite& ObjectOf(ObjectId id) const
    {
        for (const auto& entry : builder_.snapshot.satellites)
            if (entry.id == id)
                return *entry.object;
        // A reference has no empty value to return, so a missing id ends the test by an exception
        // instead of a recorded failure.
        throw std::runtime_error("no satellite");
    }
    // The engine's list of the pair as the summary shows it.
    std::vector<SummaryPass> EnginePasses(ObjectId object, uint32_t observerId) const
    {
        for (const auto& entry : builder_.snapshot.satellites) {
            if (entry.id != object)
                continue;
            // No date is passed, so the list is what the instance holds at this moment. Call
            // Compute for the wanted date and span first, and read the list before another Compute
            // replaces it.
            PassesInfoList list;
            EXPECT_TRUE(entry.instance->GetPassList(observerId, list));
            std::vector<SummaryPass> passes;
            for (const PassInformation& pass : list.GetPasses()) {
                SummaryPass shown;
                // Passes that ToSummaryPass refuses are left out here, so sizes and positions line
                // up with the lists of the summary.
                if (ToSummaryPass(pass, shown))
                    passes.push_back(shown);
            }
            return passes;
        }
        ADD_FAILURE() << "no object " << object;
        return {};
    }

    SnapshotBuilder builder_;
    // Kept by the fixture across Compute calls, because the keys of a pair have to stay the same
    // from one computation to the next.
    PassesSummaryRowKeys keys_;
    ObjectId zurich_ = 0, quito_ = 0, iss_ = 0, molniya_ = 0, sunSync_ = 0;
};

TEST_F(PassesSummaryRowsTest, TwoObserversAndThreeSatellitesGiveTwelveRowsWithStableKeysOfNoKind)
{
    // Each side has one extra choice, "every": (2 + 1) observers times (3 + 1) objects gives 12
    // rows, split into 6 pairs, 2 observer rows, 3 object rows and 1 row of everything.
    const auto result = Compute();
    ASSERT_EQ(result->rows.size(), 12u);
    int pairs = 0, observers = 0, objects = 0, everything = 0;
    std::set<ObjectId> keys;
    for (size_t r = 0; r < result->rows.size(); ++r) {
        const bool observer = result->ObserverIdOf(r) != 0;
        const bool object = result->ObjectIdOf(r) != 0;
        // Each bool adds 0 or 1, and the four conditions exclude each other, so a row is counted
        // exactly once.
        pairs += observer && object;
        observers += observer && !object;
        objects += !observer && object;
        everything += !observer && !object;
        const ObjectId key = result->rows[r].key;
        EXPECT_TRUE(keys.insert(key).second);
        // A row id never reads as one object (menus, drags, Delete).
        EXPECT_FALSE(IsSatelliteId(key) || IsObserverId(key) || IsSPICEBodyId(key)) << key;
        EXPECT_NE(key, kNoObjectId);
    }
    EXPECT_EQ(pairs, 6);
    EXPECT_EQ(observers, 2);
    EXPECT_EQ(objects, 3);
    EXPECT_EQ(everything, 1);
    // The same pairs keep their ids in the next computation.
    const auto again = Compute(kEpoch + kSecond);
    // Rows are matched by their ids and not by position, so the check holds even if the second
    // result lists them in another order.
    for (size_t r = 0; r < again->rows.size(); ++r)
        EXPECT_EQ(again->rows[r].key, result->rows[RowOf(*result, again->ObserverIdOf(r), again->ObjectIdOf(r))].key);
    // Names: the observer's display name and the satellite's.
    const size_t pair = RowOf(*result, zurich_, iss_);
    EXPECT_EQ(result->ObserverNameOf(pair), "Zurich");
    EXPECT_EQ(result->ObjectNameOf(pair), "ISS-LIKE");
    EXPECT_EQ(result->ObserverNameOf(RowOf(*result, 0, iss_)), "");
    EXPECT_EQ(result->ObjectNameOf(RowOf(*result, zurich_, 0)), "");
}

TEST_F(PassesSummaryRowsTest, AnEmptyViewHasOnlyTheRowOfEverything)
{
    SnapshotBuilder empty;
    // Uses a builder of its own instead of the one SetUp filled. With no observers and no objects
    // the count is (0 + 1) times (0 + 1), one row.
    const auto result = ComputePassesSummary(empty.snapshot, {kEpoch, 24, true}, keys_, nullptr);
    ASSERT_EQ(result->rows.size(), 1u);
    EXPECT_EQ(result->ObserverIdOf(0), 0u);
    EXPECT_EQ(result->ObjectIdOf(0), 0u);
    EXPECT_TRUE(result->Bars(0).empty());
}

TEST_F(PassesSummaryRowsTest, EveryPairHoldsTheEnginesPassesOverTheSpan)
{
    // The same instances are computed for one hour, then a day, then three days, so a list left
    // over from a shorter span would show up as a difference.
    for (const int hours : {1, 24, 72}) {
        const auto result = Compute(kEpoch, hours);
        EXPECT_EQ(result->hours, hours);
        for (const ObjectId observer : {zurich_, quito_}) {
            for (const ObjectId object : {iss_, molniya_, sunSync_}) {
                const int o = IndexOf(*result, observer);
                const int k = IndexOf(*result, object);
                const std::vector<SummaryPass>& passes = result->Passes(o, k);
                const std::vector<SummaryPass> engine = EnginePasses(object, GetIdIndex(observer));
                // Stops the test on a mismatch, since the loop below indexes both lists with the
                // same p.
                ASSERT_EQ(passes.size(), engine.size()) << hours << " " << observer << " " << object;
                for (size_t p = 0; p < passes.size(); ++p) {
                    EXPECT_EQ(passes[p].aos, engine[p].aos);
                    EXPECT_EQ(passes[p].los, engine[p].los);
                }
                // No pass beginning inside the span is missing.
                if (!passes.empty()) {
                    // Searches again from one minute (1/1440 day) after the last set. The pass
                    // found must rise at or after the end of the span: for 1 hour, not before
                    // kEpoch + 1/24. The minute keeps the search from returning the pass just
                    // listed.
                    PassInformation next{};
                    const GeodeticPosition& site = observer == zurich_ ? kZurich : kQuito;
                    if (PassSearch(ObjectOf(object)).FindPassFrom(site, passes.back().los + 1.0 / 1440.0, next, true,
                                                                  {})) {
                        EXPECT_GE(next.aosTime, kEpoch + hours / 24.0) << hours << " " << observer << " " << object;
                    }
                }
            }
        }
    }
    // The ISS-like orbit passes over Zurich within a day.
    const auto result = Compute();
    // Two empty lists would also compare equal above, so at least one pair is required to have
    // passes.
    EXPECT_FALSE(result->Passes(IndexOf(*result, zurich_), IndexOf(*result, iss_)).empty());
}

TEST_F(PassesSummaryRowsTest, AMaskedObserverShowsTheMaskCrossings)
{
    builder_.AddFlatMask("ten", 10.0f);
    const ObjectId masked = builder_.AddObserver(3, "Bern", Position(7.4, 46.9, 540.0), "ten");
    const auto result = Compute();
    const int o = IndexOf(*result, masked);
    const int k = IndexOf(*result, iss_);
    // The observer's display name carries the mask's name in brackets, and this is the text that
    // the tooltip and the sorting see.
    EXPECT_EQ(result->observers[static_cast<size_t>(o)].name, "Bern [ten]");
    PassesInfoList list;
    ASSERT_TRUE(builder_.snapshot.satellites[0].instance->GetPassList(3, list));
    int above = 0;
    for (const PassInformation& pass : list.GetPasses())
        above += pass.aboveMask;
    // Ensures that at least one pass rises above the 10 degree mask, so the mask side of the
    // choices below is really exercised.
    ASSERT_GT(above, 0);
    const std::vector<SummaryPass>& passes = result->Passes(o, k);
    // Advances only for passes that convert, which keeps it in step with the summary's list. The
    // final comparison with passes.size() catches extra entries at the end of that list.
    size_t p = 0;
    for (const PassInformation& pass : list.GetPasses()) {
        SummaryPass shown;
        if (!ToSummaryPass(pass, shown))
            continue;
        ASSERT_LT(p, passes.size());
        EXPECT_EQ(passes[p].aos, pass.aboveMask ? pass.maskAosTime : pass.aosTime);
        EXPECT_EQ(passes[p].los, pass.aboveMask ? pass.maskLosTime : pass.losTime);
        EXPECT_EQ(passes[p].maxElevation, pass.aboveMask ? pass.maskCulminationElevation : pass.culminationElevation);
        ++p;
    }
    EXPECT_EQ(p, passes.size());
}

TEST_F(PassesSummaryRowsTest, ARecalculationOneSecondLaterKeepsTheListsItDidNotChange)
{
    // The cache must outlive both calls, because it is what carries the lists from the first to
    // the second.
    PassesSummaryCache cache;
    const auto first = Compute(kEpoch, 24, &cache);
    const auto second = Compute(kEpoch + kSecond, 24, &cache);
    ASSERT_EQ(first->passes.size(), second->passes.size());
    int shared = 0;
    for (size_t i = 0; i < first->passes.size(); ++i)
        shared += first->passes[i] && first->passes[i] == second->passes[i];
    EXPECT_GT(shared, 0);
    // Kept lists are still the engine's.
    for (const ObjectId object : {iss_, molniya_, sunSync_}) {
        const std::vector<SummaryPass>& passes = second->Passes(IndexOf(*second, zurich_), IndexOf(*second, object));
        const std::vector<SummaryPass> engine = EnginePasses(object, 1);
        ASSERT_EQ(passes.size(), engine.size());
        for (size_t p = 0; p < passes.size(); ++p)
            EXPECT_EQ(passes[p].aos, engine[p].aos);
    }
}

TEST_F(PassesSummaryRowsTest, ObserverOrderPutsEveryObserverRowsLastAndEachObserversOwnRowAfterItsPairs)
{
    const auto result = Compute();
    // Holds row indexes and is not reset between calls of texts(), so each sort starts from the
    // order the previous one left. The satellite order below is therefore reached from the
    // reversed observer order, not from the order of the rows.
    std::vector<size_t> order(result->rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto texts = [&](int column, bool reverse) {
        // A negative result means a comes before b. The sort is stable, so rows that compare as 0
        // would keep their earlier places.
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            return ComparePassesSummaryRows(*result, a, b, column, reverse) < 0;
        });
        std::vector<std::string> rows;
        for (size_t r : order)
            rows.push_back(result->ObserverNameOf(r) + "/" + result->ObjectNameOf(r));
        return rows;
    };
    const std::vector<std::string> byObserver = {
        "Quito/ISS-LIKE",  "Quito/MOLNIYA-LIKE",  "Quito/SUN-SYNC",  "Quito/",
        "Zurich/ISS-LIKE", "Zurich/MOLNIYA-LIKE", "Zurich/SUN-SYNC", "Zurich/",
        "/ISS-LIKE",       "/MOLNIYA-LIKE",       "/SUN-SYNC",       "/",
    };
    EXPECT_EQ(texts(kPassesSummaryColumnObserver, false), byObserver);
    // The reverse flag turns the whole order around, including the gathering rows: the row of
    // everything comes first and Quito/ISS-LIKE last.
    std::vector<std::string> reversed(byObserver.rbegin(), byObserver.rend());
    EXPECT_EQ(texts(kPassesSummaryColumnObserver, true), reversed);
    // Here the satellite decides first and the observer second. Each satellite's row of every
    // observer follows its pairs, and the rows of every object come at the end.
    const std::vector<std::string> bySatellite = {
        "Quito/ISS-LIKE", "Zurich/ISS-LIKE", "/ISS-LIKE", "Quito/MOLNIYA-LIKE", "Zurich/MOLNIYA-LIKE",
        "/MOLNIYA-LIKE",  "Quito/SUN-SYNC",  "Zurich/SUN-SYNC", "/SUN-SYNC", "Quito/", "Zurich/", "/",
    };
    EXPECT_EQ(texts(kPassesSummaryColumnSatellite, false), bySatellite);
    // The chart column does not order.
    for (size_t a = 0; a < result->rows.size(); ++a)
        EXPECT_EQ(ComparePassesSummaryRows(*result, a, 0, kPassesSummaryColumnPasses, false), 0);
}

TEST_F(PassesSummaryRowsTest, EqualNamesAreOrderedById)
{
    // The names differ only in case and the larger id is added first. Plain byte order would put
    // TWIN before twin, so the expected result, 70001 after 70000, shows that case is ignored and
    // the id decides.
    builder_.AddSatellite("ISS-LIKE", 70001, "TWIN");
    builder_.AddSatellite("SUN-SYNC", 70000, "twin");
    const auto result = Compute();
    const size_t a = RowOf(*result, zurich_, MakeSatelliteId(70001));
    const size_t b = RowOf(*result, zurich_, MakeSatelliteId(70000));
    EXPECT_GT(ComparePassesSummaryRows(*result, a, b, kPassesSummaryColumnSatellite, false), 0);
    // Both rows share the observer Zurich, so on the observer column the tie passes on to the
    // satellite and then to its id.
    EXPECT_LT(ComparePassesSummaryRows(*result, b, a, kPassesSummaryColumnObserver, false), 0);
}

// Splits at each newline and keeps empty lines, since the tooltip has a blank line between names
// and values: "a\n\nb" gives "a", "" and "b". Empty text gives one empty line.
std::vector<std::string> SummaryLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        // When no newline is left, end is npos and the length is huge. substr cuts it at the end
        // of the text, so the last line needs no branch of its own.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// Builds the expected values with the program's own formatters, so the tooltip tests fix which
// value is shown and with which options, not the details of the number format. An unknown kind
// gives empty text.
std::string SummaryFormatted(double value, char kind)
{
    std::string text;
    switch (kind) {
    case 'd': FormatJulianDate(value, text, false, false); break;
    case 'h': FormatDuration(value, text); break;
    case 'a': FormatAzimuth(value, text, 2, 0); break;
    case 'e': FormatElevation(value, text, 0, 0); break;
    default: break;
    }
    return text;
}

TEST(PassesSummaryToolTip, DurationCountsToAosBeforeThePassAndToLosDuringIt)
{
    // The pass rises half a day after kEpoch and lasts 600 seconds. Seen at kEpoch the duration is
    // 0.5 day, one second before the rise it is 1 second, and 100 seconds into the pass it is the
    // 500 seconds left. The contact time stays 600 seconds throughout.
    SummaryPass pass;
    pass.aos = kEpoch + 0.5;
    pass.los = pass.aos + 600 * kSecond;
    pass.aosAzimuth = 123.5;
    pass.losAzimuth = 301.25;
    pass.maxElevation = 47.6;
    struct Case {
        double viewDate;
        double duration;
    } const cases[] = {
        {kEpoch, 0.5},                                  // to come: time to AoS
        {pass.aos + 100 * kSecond, 500 * kSecond},      // under way: time left to LoS
        {pass.aos - 1 * kSecond, 1 * kSecond},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> lines =
            SummaryLines(PassesSummaryToolTip("Zurich [ten]", true, "ISS-LIKE", pass, c.viewDate, false));
        const std::vector<std::string> want = {
            "Zurich [ten]",
            "ISS-LIKE",
            "",
            "AoS: " + SummaryFormatted(pass.aos, 'd'),
            "LoS: " + SummaryFormatted(pass.los, 'd'),
            "AoS Azimuth (d:m:s): " + SummaryFormatted(pass.aosAzimuth, 'a'),
            "LoS Azimuth (d:m:s): " + SummaryFormatted(pass.losAzimuth, 'a'),
            "Maximum elevation (degrees): " + SummaryFormatted(pass.maxElevation, 'e'),
            "Contact time (h:m:s): " + SummaryFormatted(600 * kSecond, 'h'),
            "Duration (h:m:s): " + SummaryFormatted(c.duration, 'h'),
        };
        // Comparing the whole vector also fixes the order and the number of lines.
        EXPECT_EQ(lines, want) << c.viewDate;
    }
    EXPECT_EQ(SummaryFormatted(pass.maxElevation, 'e').find('.'), std::string::npos);
    // An observer not found leaves its line out.
    const std::vector<std::string> lines =
        SummaryLines(PassesSummaryToolTip("", false, "ISS-LIKE", pass, kEpoch, false));
    // The ten lines above less the observer's line. The satellite name moves up to the first
    // place.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "ISS-LIKE");
}

// ---- Charts ----------------------------------------------------------------------------------

class PassesSummaryChartTest : public PassesSummaryRowsTest {
protected:
    // Over 24 hours one pixel is 86.4 seconds, so a pass of ten minutes is about 7 pixels wide.
    static constexpr int kWidth = 1000;
    // row picks the data in the result, while shownRow is the position in the table and decides
    // which hour bands are shaded.
    QImage Paint(const PassesSummaryResult& result, size_t row, int shownRow = 0)
    {
        QImage image(kWidth, 20, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before anything is painted or read.
        image.fill(Qt::black);
        QPainter painter(&image);
        view_.PaintChart(painter, QRect(0, 0, kWidth, 20), result, row, shownRow, false);
        return image;
    }
    // Samples the middle of the 20 pixel high cell.
    static QRgb At(const QImage& image, int x) { return image.pixel(x, 10) & 0xFFFFFF; }
    static bool IsBar(QRgb c) { return c == kGreen || c == kYellow; }

    // The view is never given a result to keep; painting and tooltips take it as an argument, so
    // one view serves the results of different dates and spans.
    ViewPassesSummary view_;
};

TEST_F(PassesSummaryChartTest, EveryBarSpansTheEnginesAosToLosMappedWithHalvesAwayFromZero)
{
    const double t = kEpoch + 0.123;
    const auto result = Compute(t, 24);
    const double span = 1.0;
    int checked = 0;
    for (const ObjectId observer : {zurich_, quito_}) {
        for (const ObjectId object : {iss_, molniya_, sunSync_}) {
            const size_t row = RowOf(*result, observer, object);
            const QImage image = Paint(*result, row);
            const std::vector<SummaryPass> engine = EnginePasses(object, GetIdIndex(observer));
            // The chart's mapping: AoS by its offset, LoS by the rounded width.
            auto x1Of = [&](const SummaryPass& pass) { return RoundToInt((pass.aos - t) / span * kWidth); };
            auto x2Of = [&](const SummaryPass& pass) {
                // The width is rounded by itself and added to x1, not taken from the rounded LoS.
                // An AoS at 250.4 with a length of 6.3 pixels gives 250 + 6 = 256, whereas
                // rounding 256.7 would give 257. A short pass still gets one pixel.
                const int width = RoundToInt(kWidth * (pass.los - pass.aos) / span);
                return x1Of(pass) + std::max(width, 1);
            };
            for (size_t p = 0; p < engine.size(); ++p) {
                const SummaryPass& pass = engine[p];
                const int x1 = x1Of(pass);
                const int x2 = x2Of(pass);
                // Also keeps x1 - 1 and x2 inside the image for the pixel reads below.
                if (x1 < 1 || x2 >= kWidth - 1)
                    continue; // clipped or against the frame
                // Neighbouring passes closer than a pixel would share it.
                const bool apartBefore = p == 0 || x2Of(engine[p - 1]) < x1;
                const bool apartAfter = p + 1 == engine.size() || x1Of(engine[p + 1]) > x2;
                const QRgb color = pass.aos < t ? kGreen : kYellow;
                EXPECT_EQ(At(image, x1), color) << p;
                EXPECT_EQ(At(image, x2 - 1), color) << p;
                if (apartBefore) {
                    EXPECT_FALSE(IsBar(At(image, x1 - 1))) << p;
                }
                if (apartAfter) {
                    EXPECT_FALSE(IsBar(At(image, x2))) << p;
                }
                ++checked;
            }
        }
    }
    // Guards against the loop skipping nearly all passes and the test succeeding without having
    // compared anything.
    EXPECT_GT(checked, 10);
}

TEST_F(PassesSummaryChartTest, RowsOfEveryOneGatherThePairsBarsAndRowsOfOnesThatLeftDrawOnlyBands)
{
    const auto result = Compute(kEpoch, 24);
    // Reduces the picture to one flag per column, green or yellow alike, so rows can be compared
    // without regard to which colour was painted on top.
    auto bars = [&](const QImage& image) {
        std::vector<bool> bar(kWidth);
        for (int x = 0; x < kWidth; ++x)
            bar[static_cast<size_t>(x)] = IsBar(At(image, x));
        return bar;
    };
    // Takes its first argument by value and uses it as the accumulator. The result has a bar
    // wherever either row has one.
    auto unite = [](std::vector<bool> a, const std::vector<bool>& b) {
        for (size_t i = 0; i < a.size(); ++i)
            a[i] = a[i] || b[i];
        return a;
    };
    const std::vector<bool> zurichIss = bars(Paint(*result, RowOf(*result, zurich_, iss_)));
    const std::vector<bool> quitoIss = bars(Paint(*result, RowOf(*result, quito_, iss_)));
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, 0, iss_))), unite(zurichIss, quitoIss));
    std::vector<bool> zurich(kWidth, false);
    std::vector<bool> all(kWidth, false);
    for (const ObjectId object : {iss_, molniya_, sunSync_}) {
        zurich = unite(zurich, bars(Paint(*result, RowOf(*result, zurich_, object))));
        all = unite(all, bars(Paint(*result, RowOf(*result, zurich_, object))));
        all = unite(all, bars(Paint(*result, RowOf(*result, quito_, object))));
    }
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, zurich_, 0))), zurich);
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, 0, 0))), all);
    ASSERT_NE(std::count(all.begin(), all.end(), true), 0);

    // The ISS leaves: its rows show empty names and only the bands; the
    // other rows lose its bars.
    builder_.snapshot.satellites[0].instance->MarkDeleted();
    const std::vector<bool> none(kWidth, false);
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, zurich_, iss_))), none);
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, 0, iss_))), none);
    EXPECT_EQ(result->ObjectNameOf(RowOf(*result, zurich_, iss_)), "");
    std::vector<bool> rest(kWidth, false);
    for (const ObjectId object : {molniya_, sunSync_})
        rest = unite(rest, bars(Paint(*result, RowOf(*result, zurich_, object))));
    EXPECT_EQ(bars(Paint(*result, RowOf(*result, zurich_, 0))), rest);
    // Published again, the rows naming it are gone.
    const auto filtered = std::dynamic_pointer_cast<const PassesSummaryResult>(result->WithoutRemoved());
    ASSERT_TRUE(filtered);
    EXPECT_EQ(filtered->rows.size(), 9u);
    EXPECT_EQ(filtered->objects.size(), 2u);
    EXPECT_EQ(bars(Paint(*filtered, RowOf(*filtered, zurich_, 0))), rest);
    // An observer that left takes its rows along.
    builder_.snapshot.observers[1].instance->MarkDeleted();
    EXPECT_TRUE(filtered->HasRemoved());
    const auto fewer = std::dynamic_pointer_cast<const PassesSummaryResult>(filtered->WithoutRemoved());
    EXPECT_EQ(fewer->rows.size(), 6u);
    EXPECT_EQ(fewer->ObserverNameOf(RowOf(*fewer, zurich_, molniya_)), "Zurich");
}

TEST_F(PassesSummaryChartTest, BandsAlternateBetweenRowsAndTheToolTipOnlyOverAPairsBar)
{
    const double t = kEpoch; // 12:00 UTC: the chart starts on an even hour
    const auto result = Compute(t, 24);
    const size_t pair = RowOf(*result, zurich_, iss_);
    const QImage row0 = Paint(*result, pair, 0);
    const QImage row1 = Paint(*result, pair, 1);
    const ColorRef background = view_.GetCellBackgroundColor(false, false);
    const QRgb a = Rgb(OffsetColor(background));
    const QRgb b = Rgb(background);
    int compared = 0;
    for (int hour = 0; hour < 24; ++hour) {
        // Samples the middle of each hour, away from the band edges: hour 0 gives column 21 and
        // hour 23 column 979.
        const int x = RoundToInt((hour + 0.5) / 24.0 * kWidth);
        if (IsBar(At(row0, x)) || IsBar(At(row1, x)))
            continue;
        // The shading forms a checkerboard: even hours have the plain background in row 0 and the
        // offset colour in row 1, odd hours the other way round.
        EXPECT_EQ(At(row0, x), hour % 2 == 0 ? b : a) << hour;
        EXPECT_EQ(At(row1, x), hour % 2 == 0 ? a : b) << hour;
        ++compared;
    }
    // Hours hidden by a bar are skipped, so more than half of the 24 must remain for the pattern
    // to count as checked.
    EXPECT_GT(compared, 12);

    const std::vector<SummaryPass>& passes = result->Passes(IndexOf(*result, zurich_), IndexOf(*result, iss_));
    ASSERT_FALSE(passes.empty());
    const QRect cell(0, 0, kWidth, 20);
    // The middle of the first pass in pixels. The span is exactly one day, so the offset in days
    // times the width needs no division.
    const int x = RoundToInt((0.5 * (passes[0].aos + passes[0].los) - t) * kWidth);
    const int column = view_.ChartColumn();
    const QString tip = view_.GetCellToolTip(*result, pair, column, cell, {x, 5});
    EXPECT_EQ(tip.toStdString(), PassesSummaryToolTip("Zurich", true, "ISS-LIKE", passes[0], t, false));
    EXPECT_TRUE(view_.GetCellToolTip(*result, pair, kPassesSummaryColumnObserver, cell, {x, 5}).isEmpty());
    // Rows of every observer or every object show no tooltip, bar or not.
    for (const size_t row : {RowOf(*result, zurich_, 0), RowOf(*result, 0, iss_), RowOf(*result, 0, 0)}) {
        // Confirms that a bar is painted at x in the gathering row, so an empty tooltip cannot be
        // explained by a missing bar.
        ASSERT_TRUE(IsBar(At(Paint(*result, row), x)));
        EXPECT_TRUE(view_.GetCellToolTip(*result, row, column, cell, {x, 5}).isEmpty());
    }
    // Off a bar: nothing.
    int gap = 0;
    while (gap < kWidth && IsBar(At(Paint(*result, pair), gap)))
        ++gap;
    EXPECT_TRUE(view_.GetCellToolTip(*result, pair, column, cell, {gap + 1, 5}).isEmpty());
}

TEST_F(PassesSummaryChartTest, DuringAPassTheBarStartsAtTheLeftEdgeInGreenAndTheTipCountsToLos)
{
    // This computation fills the instance's lists, which EnginePasses reads next to choose a
    // moment inside a pass.
    const auto filled = Compute(kEpoch, 24);
    ASSERT_TRUE(filled);
    const std::vector<SummaryPass> engine = EnginePasses(iss_, 1);
    ASSERT_FALSE(engine.empty());
    const SummaryPass pass = engine.front();
    // 40 percent of the pass is over, so 60 percent of the contact time is left for the duration
    // line.
    const double t = pass.aos + 0.4 * (pass.los - pass.aos);
    const auto result = Compute(t, 6);
    const size_t pair = RowOf(*result, zurich_, iss_);
    const QImage image = Paint(*result, pair);
    // Column 1 is read because column 0 belongs to the frame.
    EXPECT_EQ(At(image, 1), kGreen);
    const double span = 6.0 / 24.0;
    // The first term is negative because the rise lies before the chart. For a pass of 600
    // seconds, with 21.6 seconds to the pixel, it is -11 and the width is 28, so the bar ends at
    // column 17.
    const int x2 = RoundToInt((pass.aos - t) / span * kWidth) + RoundToInt(kWidth * (pass.los - pass.aos) / span);
    EXPECT_EQ(At(image, x2 - 1), kGreen);
    EXPECT_NE(At(image, x2 + 1), kGreen);
    const QString tip = view_.GetCellToolTip(*result, pair, view_.ChartColumn(), QRect(0, 0, kWidth, 20), {2, 5});
    ASSERT_FALSE(tip.isEmpty());
    EXPECT_TRUE(tip.endsWith(QString::fromStdString("Duration (h:m:s): " + SummaryFormatted(pass.los - t, 'h'))))
        << tip.toStdString();
}

// A pass known only by its rise (its set lies beyond the search): its bar
// runs from the rise to the chart's end, in every row that gathers it, and
// the tooltip shows the rise with dashes for what the set decides.
TEST_F(PassesSummaryChartTest, APassKnownOnlyByItsRiseRunsToTheChartsEnd)
{
    const CSharedPtr<Satellite> drifting = MakeSlowlyDriftingSatellite();
    ASSERT_TRUE(drifting);
    const uint32_t number = drifting->GetId();
    const GeodeticPosition sahara = Position(12.46, 30.0, 0.0);
    PassInformation engine;
    ASSERT_TRUE(PassSearch(*drifting).FindNextPass(sahara, drifting->GetEpochJulianDate(), engine, true, true));
    ASSERT_TRUE(IsOpenPass(engine));
    const ObjectId observer = builder_.AddObserver(3, "Sahara", sahara);
    const ObjectId object = MakeSatelliteId(number);
    // The entry is built by hand so that its instance and its object refer to the same Satellite
    // that was searched above.
    builder_.snapshot.satellites.push_back(
        {object, CSharedPtr<SatelliteInstance>(new SatelliteInstance(drifting.Get(), nullptr)), drifting});

    struct Case {
        double chartStart;
        QRgb color;        // future before the rise, in progress after it
        // The first chart starts a quarter day before the rise, which puts the bar at column 250.
        // The second starts 0.1 day after it; its bar begins at column 0, and no time left can be
        // given because the set is unknown.
        std::string duration; // empty: the time to the rise
    } const cases[] = {
        {engine.aosTime - 0.25, kYellow, ""},
        {engine.aosTime + 0.1, kGreen, "---"},
    };
    for (const Case& c : cases) {
        const auto result = Compute(c.chartStart, 24);
        const std::vector<SummaryPass>& passes = result->Passes(IndexOf(*result, observer), IndexOf(*result, object));
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_FALSE(passes[0].losKnown);
        // The pass list's rise, which a search from another start may place
        // within the same second.
        PassesInfoList list;
        ASSERT_TRUE(builder_.snapshot.satellites.back().instance->GetPassList(3, list));
        ASSERT_EQ(list.GetPasses().size(), 1u);
        const PassInformation cached = list.GetPasses()[0];
        // The two searches may differ by up to a second, so from here on the cached rise is the
        // reference and is compared exactly.
        EXPECT_LE(std::fabs(cached.aosTime - engine.aosTime), kSecond);
        EXPECT_EQ(passes[0].aos, cached.aosTime);
        EXPECT_EQ(passes[0].aosAzimuth, cached.aosAzimuth);

        // The span is one day, so the second case gives about -100, clamped to the left edge.
        const int x1 = std::max(0, RoundToInt((cached.aosTime - c.chartStart) * kWidth));
        const QImage pair = Paint(*result, RowOf(*result, observer, object));
        if (x1 > 0) {
            EXPECT_FALSE(IsBar(At(pair, x1 - 1)));
        }
        // Leaves out the first and last columns, which belong to the frame.
        for (int x = std::max(x1, 1); x < kWidth - 1; ++x)
            ASSERT_EQ(At(pair, x), c.color) << x;
        // The rows gathering it have a bar there too.
        for (const size_t row : {RowOf(*result, observer, 0), RowOf(*result, 0, object), RowOf(*result, 0, 0)}) {
            const QImage image = Paint(*result, row);
            // Samples the start, the middle and the end, for example 250, 625 and 998. Either
            // colour is accepted, because bars of other pairs may lie over this one in a gathering
            // row.
            for (const int x : {std::max(x1, 1), (x1 + kWidth) / 2, kWidth - 2})
                EXPECT_TRUE(IsBar(At(image, x))) << row << " " << x;
        }

        // Points close to the right edge, far from the rise, where the open bar must still answer
        // for its pass.
        const QString tip = view_.GetCellToolTip(*result, RowOf(*result, observer, object), view_.ChartColumn(),
                                                 QRect(0, 0, kWidth, 20), {kWidth - 2, 5});
        const std::vector<std::string> want = {
            "Sahara",
            "DRIFTING",
            "",
            "AoS: " + SummaryFormatted(cached.aosTime, 'd'),
            "LoS: ---",
            "AoS Azimuth (d:m:s): " + SummaryFormatted(cached.aosAzimuth, 'a'),
            "LoS Azimuth (d:m:s): ---",
            "Maximum elevation (degrees): ---",
            "Contact time (h:m:s): ---",
            "Duration (h:m:s): "
                + (c.duration.empty() ? SummaryFormatted(cached.aosTime - c.chartStart, 'h') : c.duration),
        };
        EXPECT_EQ(SummaryLines(tip.toStdString()), want);
    }
}

// A pass in progress known only by its set (GORIZONT 27 from Tokyo at its
// epoch, up for more than 400 days): its bar runs from before the chart's
// start to the set, and the tooltip shows the set with dashes for what the
// rise decides.
TEST_F(PassesSummaryChartTest, APassKnownOnlyByItsSetRunsFromTheChartsStart)
{
    const CSharedPtr<Satellite> gorizont = LoadGeosynchronous2013("GORIZONT 27");
    ASSERT_TRUE(gorizont);
    const double start = gorizont->GetEpochJulianDate();
    const GeodeticPosition tokyo = Position(139.7, 35.7, 0.0);
    PassInformation engine;
    ASSERT_TRUE(PassSearch(*gorizont).FindNextPass(tokyo, start, engine, true, true));
    ASSERT_TRUE(RiseIsUnknown(engine));
    const ObjectId observer = builder_.AddObserver(3, "Tokyo", tokyo);
    const ObjectId object = MakeSatelliteId(gorizont->GetId());
    builder_.snapshot.satellites.push_back(
        {object, CSharedPtr<SatelliteInstance>(new SatelliteInstance(gorizont.Get(), nullptr)), gorizont});
    // A chart of ten days from a day before the set.
    const double chartStart = engine.losTime - 1.0;
    const auto result = Compute(chartStart, 240);
    const std::vector<SummaryPass>& passes = result->Passes(IndexOf(*result, observer), IndexOf(*result, object));
    // The pass with the unknown rise must come first, followed by at least one ordinary pass.
    ASSERT_GE(passes.size(), 2u);
    EXPECT_FALSE(passes[0].aosKnown);
    EXPECT_TRUE(passes[0].losKnown);
    EXPECT_EQ(passes[0].los, engine.losTime);
    const TimelineBar bar = result->BarOf(passes[0]);
    // BarOf has to supply a start where no rise is known. Any moment before the chart's start will
    // do, since the bar is then cut at the left edge.
    EXPECT_LT(bar.start, chartStart);
    EXPECT_EQ(bar.end, engine.losTime);
    EXPECT_TRUE(passes[1].aosKnown && passes[1].losKnown) << "the daily passes after it";

    const std::string tip = PassesSummaryToolTip("Tokyo", true, "GORIZONT 27", passes[0], chartStart, false);
    const std::vector<std::string> lines = SummaryLines(tip);
    ASSERT_EQ(lines.size(), 10u) << tip;
    EXPECT_EQ(lines[3], "AoS: ---");
    EXPECT_EQ(lines[4], "LoS: " + SummaryFormatted(engine.losTime, 'd'));
    EXPECT_EQ(lines[5], "AoS Azimuth (d:m:s): ---");
    EXPECT_EQ(lines[6], "LoS Azimuth (d:m:s): " + SummaryFormatted(engine.losAzimuth, 'a'));
    EXPECT_EQ(lines[7], "Maximum elevation (degrees): ---");
    EXPECT_EQ(lines[8], "Contact time (h:m:s): ---");
    // The pass is under way, so the duration counts to the set and comes to one day even though
    // the rise, and with it the contact time, is unknown.
    EXPECT_EQ(lines[9], "Duration (h:m:s): " + SummaryFormatted(engine.losTime - chartStart, 'h'));
}

TEST(PassesSummaryBars, TheReducedBarsPaintTheSamePicture)
{
    // The fixed seed gives the same bars in each run, so a failure can be repeated.
    std::mt19937_64 rng(26);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double t = 2460311.0 + 0.37;
    for (const int width : {1, 7, 300, 1000}) {
        for (const int hours : {1, 24, 168}) {
            const double span = hours / 24.0;
            std::vector<TimelineBar> bars;
            for (int i = 0; i < 3000; ++i) {
                // Starts range from 0.2 spans before the chart to 0.2 spans after its end, so some
                // bars are cut at an edge and others lie wholly outside.
                const double start = t + (u(rng) * 1.4 - 0.2) * span;
                // About a third of the bars last less than 0.9 seconds (1e-5 day), below one pixel
                // even at 1 hour over 1000 pixels, where a pixel is 3.6 seconds. The others reach
                // up to 2 percent of the span.
                const double length = u(rng) < 0.3 ? u(rng) * 1e-5 : u(rng) * 0.02 * span;
                bars.push_back({start, start + length});
            }
            // Ends on half pixels, where rounding decides.
            for (int i = 0; i < 200; ++i) {
                // Puts the start at a whole pixel plus one half, such as 10.5, and the length of
                // the first bar at 0.5 to 8.5 pixels.
                const double start = t + (std::floor(u(rng) * width) + 0.5) / width * span;
                bars.push_back({start, start + (std::floor(u(rng) * 9) + 0.5) / width * span});
                // Reaches equally far to both sides of the chart's start, so its left end is cut
                // off and its right end falls on a half pixel.
                bars.push_back({t - (i + 0.5) / width * span, t + (i + 0.5) / width * span});
            }
            // The cell begins at column 3 and the image is 6 pixels wider than the cell, leaving
            // three columns on each side where paint outside the cell would show.
            const QRect cell(3, 0, width, 8);
            const TimelineMapping mapping(t, hours, cell);
            const std::vector<TimelineBar> reduced = ReducePassBars(mapping, bars);
            // The bound depends on the width and not on the number of bars: the 3400 bars come
            // down to at most 2 for a width of 1 and at most 1001 for 1000.
            EXPECT_LE(reduced.size(), static_cast<size_t>(width) + 1);
            // Both lists are drawn with the same mapping and style, each on a fresh black image,
            // so a difference can come only from the bars.
            auto paint = [&](const std::vector<TimelineBar>& drawn) {
                QImage image(width + 6, 8, QImage::Format_RGB32);
                image.fill(Qt::black);
                QPainter painter(&image);
                TimelineStyle style{QColor(0, 255, 0), QColor(255, 255, 0), QColor(200, 200, 200),
                                    QColor(255, 255, 255), true, true};
                DrawTimeline(painter, mapping, drawn, TimelineKind::Passes, style);
                return image;
            };
            // QImage compares pixel by pixel, so one column of another colour is enough to fail.
            EXPECT_EQ(paint(reduced), paint(bars)) << width << " " << hours;
        }
    }
}

} // namespace
