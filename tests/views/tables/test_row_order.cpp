// Every table's row comparison is a strict weak ordering, so std::stable_sort
// and the list's neighbour-only sortedness check hold: over generated rows
// (with empty cells and values that are not numbers) each comparison is
// irreflexive and asymmetric, its order and its equivalence are transitive,
// and a row whose cell shows no value sorts after every row that shows one,
// in both directions. Where the list sorts (the eclipses view), the rows the
// column calls equal stand in row-id order, whatever order they came in.
#include "views/tables/DecayRows.h"
#include "views/tables/EclipseRows.h"
#include "views/tables/ListingRows.h"
#include "views/tables/NearCollisionRows.h"
#include "views/tables/PassRows.h"
#include "views/tables/RowTexts.h"
#include "views/tables/SatcatRows.h"
#include "views/tables/SolarEventCache.h"
#include "views/tables/TextualRows.h"
#include "views/tables/ViewEclipsesSummary.h"

#include "model/core/ObjectId.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

// Runs each table's row comparison over small sets of rows and checks the sign it gives for every
// pair and triple. A test makes its rows, from Values where they are random, and wraps the
// comparison in a lambda of a common signature. ExpectEveryColumn then calls ExpectStrictWeakOrder
// once per column and direction, which stores the signs in a matrix and tests the ordering laws on
// that matrix alone. The draws in a test come from one seeded generator, so an added draw changes
// the rows made after it. Two tests use fixed inputs instead: three eclipse rows, and name pairs
// compared under a Turkish locale.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

int Sign(int v)
{
    // Only the sign of a comparison has a meaning. Reduced to -1, 0 or 1, results such as 5 one
    // way and -2 the other count as opposites, which the raw numbers would not.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// One table's comparison over its generated rows, for one column and
// direction. shows (may be empty): whether a row's cell shows a value.
template <class Row>
void ExpectStrictWeakOrder(const std::string& table, const std::vector<Row>& rows,
                           const std::function<int(const Row&, const Row&)>& compare,
                           const std::function<bool(const Row&)>& shows)
{
    const size_t n = rows.size();
    // Row-major matrix: entry i * n + j holds the sign for row i against row j. The comparison
    // runs once per ordered pair, and the triple loop below, 28 * 28 * 28 = 21952 steps for 28
    // rows, reads only integers.
    std::vector<int> c(n * n);
    // Both (i, j) and (j, i) are computed, and the diagonal too. Filling one half from the other
    // would make the asymmetry check pass by construction.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j)
            c[i * n + j] = Sign(compare(rows[i], rows[j]));
    const auto at = [&](size_t i, size_t j) { return c[i * n + j]; };
    int failures = 0;
    const auto fail = [&](const std::string& what) {
        // One broken rule can fail for thousands of triples, so only the first five are printed.
        // The count goes on, and the check at the end reports the total.
        if (++failures <= 5)
            ADD_FAILURE() << table << ": " << what;
    };
    for (size_t i = 0; i < n; ++i) {
        // Any nonzero sign fails here, a row sorting after itself as well as before.
        if (at(i, i) != 0)
            fail("row " + std::to_string(i) + " sorts before itself");
        for (size_t j = 0; j < n; ++j) {
            // The condition is the same seen from either row, so one bad pair is counted twice, as
            // (i, j) and as (j, i).
            if (at(i, j) != -at(j, i))
                fail("rows " + std::to_string(i) + ", " + std::to_string(j) + " not asymmetric");
            // An empty shows skips this check; calling it would throw std::bad_function_call.
            // Equality fails too: a row with a value must come strictly before one without. The
            // sign is not turned for a descending column, because empty cells go last both ways.
            if (shows && shows(rows[i]) && !shows(rows[j]) && at(i, j) >= 0)
                fail("row " + std::to_string(j) + " without a value not after row " + std::to_string(i) +
                     " (order " + std::to_string(at(i, j)) + ")");
            for (size_t k = 0; k < n; ++k) {
                if (at(i, j) < 0 && at(j, k) < 0 && at(i, k) >= 0)
                    fail("order not transitive over rows " + std::to_string(i) + ", " + std::to_string(j) + ", " +
                         std::to_string(k));
                // This catches a comparison that calls a NaN equal to everything: 0.0 and NaN tie,
                // NaN and 7.0 tie, yet 0.0 sorts before 7.0. The check above does not see that
                // case, as it looks only at strict steps.
                if (at(i, j) == 0 && at(j, k) == 0 && at(i, k) != 0)
                    fail("equivalence not transitive over rows " + std::to_string(i) + ", " + std::to_string(j) +
                         ", " + std::to_string(k));
            }
        }
    }
    EXPECT_EQ(failures, 0) << table;
}

// Every column of a table, both directions.
template <class Row>
void ExpectEveryColumn(const std::string& table, int columns, const std::vector<Row>& rows,
                       const std::function<int(const Row&, const Row&, int, bool)>& compare,
                       const std::function<bool(const Row&, int)>& shows)
{
    // Columns are passed as the plain numbers 0 to columns - 1, which some callers cast to their
    // column enum, so those enums must number their columns without gaps from 0.
    for (int column = 0; column < columns; ++column) {
        // The direction is handed to the comparison and not applied by negating its result, since
        // a negated result would move the empty cells to the front.
        for (const bool reverse : {false, true}) {
            const std::string label =
                table + " column " + std::to_string(column) + (reverse ? " descending" : " ascending");
            // Stays empty when the caller gave no predicate. Wrapping an empty shows in the lambda
            // would give a callable that passes the test for emptiness and then throws. The lambda
            // refers to column, so it must not outlive this pass of the loop.
            std::function<bool(const Row&)> showsHere;
            if (shows)
                showsHere = [&](const Row& r) { return shows(r, column); };
            // Row is named explicitly because it cannot be deduced from a lambda passed for a
            // std::function parameter.
            ExpectStrictWeakOrder<Row>(
                label, rows, [&](const Row& a, const Row& b) { return compare(a, b, column, reverse); }, showsHere);
        }
    }
}

bool ShowsText(const std::string& text)
{
    // A cell counts as empty in two forms: no text at all, or the placeholder text.
    return !text.empty() && text != kNoValueText;
}

// A few values of each kind, the empty and the not-a-number ones included:
// drawn so that equal values occur too.
class Values {
public:
    // The three real times lie a quarter of a day apart, and one draw in four on average is NaN.
    double Time() { return Pick({2461212.5, 2461212.75, 2461213.0, kNaN}); }
    // 1.5 is listed twice, so it comes up in about a third of the draws and ties are frequent.
    double Number() { return Pick({-3.0, 0.0, 1.5, 1.5, 7.0, kNaN}); }
    // Holds no NaN, for fields that are finite whenever they are set.
    double Angle() { return Pick({0.0, 10.5, 10.5, 45.0, 359.0}); }
    bool Flag() { return std::bernoulli_distribution(0.7)(random_); }
    // "ISS" and "iss" differ only in case. One name in six is empty on average; tests in which an
    // empty name would mean something else replace it or append to it.
    std::string Name() { return std::vector<std::string>{"ISS", "iss", "Zarya", "AO-7", "NOAA 19", ""}[Index(6)]; }
    // Gives 0 to n - 1. n must be at least 1: for 0 the subtraction wraps round to the largest
    // size_t.
    size_t Index(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

private:
    double Pick(std::initializer_list<double> values) { return values.begin()[Index(values.size())]; }
    // The fixed seed repeats the same rows on each run with a given standard library. Each test
    // makes its own Values, so its rows do not depend on which tests ran before it.
    std::mt19937 random_{20260621};
};

// Enough rows for ties: with four possible times, at least seven of the 28 rows share one. The
// work grows with the cube of this number.
constexpr int kRows = 28;

} // namespace

TEST(RowOrder, EclipsesIsAStrictWeakOrderWithEmptyCellsLast)
{
    Values v;
    std::vector<EclipseRow> rows(kRows);
    for (size_t i = 0; i < rows.size(); ++i) {
        EclipseRow& r = rows[i];
        r.id = MakeSatelliteId(static_cast<uint32_t>(i + 1));
        r.satelliteExists = v.Flag();
        // An empty name is kept for a satellite that no longer exists; an existing one that drew
        // an empty name gets a placeholder below.
        r.name = r.satelliteExists ? v.Name() : std::string();
        if (r.satelliteExists && r.name.empty())
            r.name = "unnamed";
        r.eclipse.valid = v.Flag();
        r.eclipse.entry = v.Time();
        // The eclipse lasts 0.02 or 0.03 days, about 29 or 43 minutes. A NaN entry makes the exit
        // NaN as well.
        r.eclipse.exit = r.eclipse.entry + (v.Flag() ? 0.02 : 0.03);
        const bool umbra = v.Flag();
        r.eclipse.umbraStart = umbra ? r.eclipse.entry + 0.001 : -1.0;
        // Without an umbra both ends are -1.0. With one, the end lies between 0.007 days before
        // the exit and 0.003 days after it, or is NaN, so odd data is covered too.
        r.eclipse.umbraEnd = umbra ? r.eclipse.exit - v.Number() * 0.001 : -1.0;
        r.eclipse.sunlitAfter = v.Flag() ? v.Number() * 0.01 : -1.0;
    }
    // Whether a cell shows a value is read from its formatted text and not from the row's fields,
    // so the sort order is held to what the table displays.
    ExpectEveryColumn<EclipseRow>(
        "eclipses", kEclipseColumnCount, rows,
        [](const EclipseRow& a, const EclipseRow& b, int column, bool reverse) {
            return CompareEclipseRows(static_cast<EclipseColumn>(column), a, b, reverse);
        },
        [](const EclipseRow& r, int column) {
            return ShowsText(FormatEclipseCell(static_cast<EclipseColumn>(column), r, false));
        });
}

TEST(RowOrder, EclipsesThreeRowsWithAnEmptyOneBetween)
{
    // [A 18:45, ---, B 17:30]: a comparison calling the empty row equal to
    // both let a neighbour-only check call this sorted.
    EclipseRow a, none, b;
    // The middle row has a satellite and a name like the others, but its eclipse is left as
    // constructed, so only the missing eclipse sets it apart.
    a.satelliteExists = none.satelliteExists = b.satelliteExists = true;
    a.name = "A";
    none.name = "N";
    b.name = "B";
    a.eclipse.valid = b.eclipse.valid = true;
    // A Julian date ending in .5 is 0 h, so adding 18.75 / 24 = 0.78125 gives 18:45; 17.5 / 24
    // gives 17:30 for the other row.
    a.eclipse.entry = 2461212.5 + 18.75 / 24.0;
    b.eclipse.entry = 2461212.5 + 17.5 / 24.0;
    a.eclipse.exit = a.eclipse.entry + 0.02;
    b.eclipse.exit = b.eclipse.entry + 0.02;
    for (const bool reverse : {false, true}) {
        const auto cmp = [reverse](const EclipseRow& x, const EclipseRow& y) {
            return CompareEclipseRows(EclipseColumn::Enter, x, y, reverse);
        };
        EXPECT_EQ(cmp(b, a), reverse ? 1 : -1);
        // Negative in both directions: reversing swaps the two timed rows but leaves the empty one
        // last.
        EXPECT_LT(cmp(a, none), 0) << "reverse " << reverse;
        EXPECT_LT(cmp(b, none), 0) << "reverse " << reverse;
        EXPECT_EQ(cmp(none, none), 0);
    }
}

TEST(RowOrder, TextualValuesIsAStrictWeakOrderWithEmptyCellsLast)
{
    Values v;
    std::vector<TextualValuesRow> rows(kRows);
    for (TextualValuesRow& r : rows) {
        r.name = v.Name();
        if (r.name.empty())
            r.name = "unnamed";
        r.satellite = v.Flag();
        // Only 0, 1 or 2, so many rows share a number and the comparison has to deal with ties.
        // The text is made from the same number and cannot disagree with it.
        r.number = static_cast<uint32_t>(v.Index(3));
        r.idText = std::to_string(r.number);
        r.revolution = static_cast<int32_t>(v.Index(3));
        r.orbitText = std::to_string(r.revolution);
        // One draw sets both flags, so they are true or false together.
        r.positionValid = r.geodeticValid = v.Flag();
        r.elevationDeg = v.Number();
        r.azimuthDeg = v.Number();
        r.longitudeDeg = v.Number();
        r.latitudeDeg = v.Number();
        r.altitudeKm = v.Number();
        r.eclipse = 1 + static_cast<int>(v.Index(3));
        r.rangeValid = v.Flag();
        r.rangeKm = v.Number();
        r.rangeRateKmPerSec = v.Number();
        r.passValid = v.Flag();
        // Now and then a pass known by one end.
        r.aosKnown = v.Index(4) != 0;
        // When the start is unknown the end is forced to be known, so no row lacks both.
        r.losKnown = r.aosKnown ? v.Index(4) != 0 : true;
        r.aos = v.Time();
        r.los = r.aos + 0.01;
        r.aosAzimuthDeg = v.Number();
        r.losAzimuthDeg = v.Number();
        r.maxElevationDeg = v.Number();
        r.viewTime = 2461212.5;
    }
    ExpectEveryColumn<TextualValuesRow>(
        "textual values", TextualValuesRow::kColumns, rows,
        [](const TextualValuesRow& a, const TextualValuesRow& b, int column, bool reverse) {
            return CompareTextualRows(a, b, column, reverse);
        },
        [](const TextualValuesRow& r, int column) { return ShowsText(TextualCellText(r, column)); });
}

TEST(RowOrder, PassesIsAStrictWeakOrderWithEmptyCellsLast)
{
    Values v;
    std::vector<PassRow> rows(kRows);
    for (size_t i = 0; i < rows.size(); ++i) {
        PassRow& r = rows[i];
        r.id = MakeSatelliteId(static_cast<uint32_t>(i + 1));
        // The suffix keeps the name from ever being empty: an empty draw becomes "!".
        r.name = v.Name() + "!";
        r.hasPass = v.Flag();
        r.valid = v.Flag();
        r.aosKnown = v.Flag();
        r.losKnown = v.Flag();
        r.aos = v.Time();
        // Usually 0.01 days after the start. Otherwise it is drawn on its own, so it can come
        // before the start, or one of the two can be NaN while the other is a number.
        r.los = v.Flag() ? r.aos + 0.01 : v.Time();
        // The search gives finite angles; times may be missing.
        r.aosAzimuth = v.Angle();
        r.losAzimuth = v.Angle();
        r.maxElevation = v.Angle();
    }
    // A row with a pass sorts before one without even where neither shows
    // the column's value: the empty cells are ordered, not all equal.
    ExpectEveryColumn<PassRow>(
        "passes", kPassColumnCount, rows,
        [](const PassRow& a, const PassRow& b, int column, bool reverse) {
            return ComparePassRows(a, b, column, reverse);
        },
        [](const PassRow& r, int column) { return ShowsText(PassCellText(r, column, false)); });
}

TEST(RowOrder, ListingIsAStrictWeakOrder)
{
    Values v;
    std::vector<ListingRow> rows(kRows);
    for (ListingRow& r : rows) {
        // Four satellites with three sub-indices give at most 12 different ids for 28 rows, so
        // some rows must share an id.
        r.id = SetIdSubIndex(MakeSatelliteId(static_cast<uint32_t>(1 + v.Index(4))), static_cast<uint32_t>(v.Index(3)));
        r.name = v.Name();
        r.lookValid = v.Flag();
        r.elevation = v.Number();
        r.azimuth = v.Number();
    }
    // No predicate is passed, so only the ordering laws are checked here, not the place of empty
    // cells.
    ExpectEveryColumn<ListingRow>(
        "listing", kListingColumnCount, rows,
        [](const ListingRow& a, const ListingRow& b, int column, bool reverse) {
            return CompareListingRows(a, b, column, reverse);
        },
        {});
}

TEST(RowOrder, NearCollisionsIsAStrictWeakOrderWithEmptyCellsLast)
{
    Values v;
    // The rows below are pointers into this vector, so it must not grow or be reassigned once they
    // are taken.
    std::vector<NearCollisionRecord> records(kRows);
    for (NearCollisionRecord& r : records) {
        r.summary.approach.found = v.Flag();
        r.partnerKnown = v.Flag();
        r.partnerName = r.partnerKnown ? v.Name() + "!" : std::string();
        r.summary.otherNumber = static_cast<int32_t>(v.Index(4)) - 1;
        r.summary.approach.timeJulianDate = v.Time();
        r.summary.approach.missDistanceKm = v.Number();
        r.summary.approach.relativeSpeedKmPerSec = v.Number();
        r.summary.approach.combinedElementAgeDays = v.Number();
        r.summary.approach.otherEpoch.year = static_cast<uint16_t>(2024 + v.Index(2));
        r.summary.approach.otherEpoch.month = 1;
        r.summary.approach.otherEpoch.day = 1;
    }
    // Starts with a null row, so the comparison must accept null on either side and on both at
    // once.
    std::vector<const NearCollisionRecord*> rows{nullptr};
    for (const NearCollisionRecord& r : records)
        rows.push_back(&r);
    ExpectEveryColumn<const NearCollisionRecord*>(
        "near collisions", kNearCollisionColumnCount, rows,
        [](const NearCollisionRecord* a, const NearCollisionRecord* b, int column, bool reverse) {
            return CompareNearCollisions(static_cast<NearCollisionColumn>(column), a, b, reverse);
        },
        // A record without an approach is an empty row, whatever its
        // partner's name.
        [](const NearCollisionRecord* r, int column) {
            // The null test has to come first, as the record is read right after it.
            return r && r->summary.approach.found &&
                   ShowsText(FormatNearCollisionCell(static_cast<NearCollisionColumn>(column), r, false));
        });
}

TEST(RowOrder, DecaysIsAStrictWeakOrderWithEmptyCellsLast)
{
    Values v;
    std::vector<DecayRow> rows(kRows);
    for (DecayRow& r : rows) {
        r.number = static_cast<uint32_t>(v.Index(5));
        r.name = v.Name();
        r.precedence = 1 + static_cast<int>(v.Index(4));
        r.messageEpoch = {static_cast<uint16_t>(2024 + v.Index(2)), 3, 0, 1, 0, 0, 0, 0};
        r.decayEpoch = {static_cast<uint16_t>(2024 + v.Index(2)), 4, 0, 2, 0, 0, 0, 0};
        r.tipMessageEpoch = r.decayEpoch;
        // The epoch is a copy of the decay epoch with only the day changed, to 1, 2 or 3, so rows
        // can differ by the day alone.
        r.tipMessageEpoch.day = static_cast<uint16_t>(1 + v.Index(3));
        r.tipDecayEpoch = r.decayEpoch;
        const bool located = v.Flag();
        // The largest float stands for no location. One draw decides for both coordinates, so a
        // row has both or neither; a located row can still hold a NaN.
        r.tipLongitude = located ? static_cast<float>(v.Number()) : std::numeric_limits<float>::max();
        r.tipLatitude = located ? static_cast<float>(v.Number()) : std::numeric_limits<float>::max();
        r.tipWindowMinutes = static_cast<int>(v.Index(3)) * 10;
    }
    const auto shows = [](const DecayRow& r, int column) {
        // Dates and names always show; the location and window may be empty.
        if (column != kDecayColumnLongitude && column != kDecayColumnLatitude && column != kDecayColumnWindow)
            return true;
        return ShowsText(FormatDecayCell(r, column));
    };
    ExpectEveryColumn<DecayRow>(
        "decays", kDecayColumnCount, rows,
        [](const DecayRow& a, const DecayRow& b, int column, bool reverse) {
            return CompareDecayRows(a, b, column, reverse);
        },
        shows);
}

TEST(RowOrder, SatcatSolarAndEclipsesSummaryAreStrictWeakOrders)
{
    Values v;
    std::vector<SatcatRow> satcat(kRows);
    for (SatcatRow& r : satcat) {
        // About one row in five is the total over all owners, so several such rows meet in one
        // table and are compared with each other.
        r.code = v.Index(5) == 0 ? std::string(SATCATBoxScore::kAllOwners) : v.Name();
        r.name = v.Name();
        r.counts.payloadsOnOrbit = static_cast<uint32_t>(v.Index(3));
        r.counts.othersDecayed = static_cast<uint32_t>(v.Index(3));
    }
    ExpectEveryColumn<SatcatRow>(
        "SATCAT", kSatcatColumnCount, satcat,
        [](const SatcatRow& a, const SatcatRow& b, int column, bool reverse) {
            return CompareSatcatRows(a, b, column, reverse);
        },
        {});

    std::vector<uint32_t> solar;
    for (uint32_t day = 0; day < 4; ++day)
        for (uint32_t event = 0; event < 5; ++event)
            solar.push_back(MakeSolarRowId(day * 3 % 4, event));
    ExpectEveryColumn<uint32_t>(
        "solar", kSolarColumnCount, solar,
        [](const uint32_t& a, const uint32_t& b, int column, bool reverse) {
            return CompareSolarRows(a, b, column, reverse);
        },
        {});

    // The eclipses summary sorts by name then id; an empty name (a
    // satellite gone) after every named row.
    struct Named {
        std::string name;
        ObjectId id;
    };
    std::vector<Named> named(kRows);
    for (Named& r : named) {
        r.name = v.Name();
        r.id = static_cast<ObjectId>(v.Index(4));
    }
    ExpectEveryColumn<Named>(
        "eclipses summary", 1, named,
        [](const Named& a, const Named& b, int, bool reverse) {
            return CompareEclipsesSummaryRows(a.name, a.id, b.name, b.id, reverse);
        },
        [](const Named& r, int) { return !r.name.empty(); });
    // The named row has the larger id and still comes first, so the name decides before the id
    // does. The next line checks the same pair the other way round.
    EXPECT_LT(CompareNameThenId("b", 2, "", 1), 0);
    EXPECT_GT(CompareNameThenId("", 1, "b", 2), 0);
}

// The name columns that ignore case fold the ASCII capitals alone, whatever
// the process locale: under a Turkish one, whose capital I is no capital of
// i, "ISS" still sorts after "AQUA" and beside "iss". Every such table.
TEST(RowOrder, NameColumnsIgnoreCaseTheSameInEveryLocale)
{
    // A null locale only queries the current setting. The result is copied because a later
    // setlocale call may overwrite the string it points to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so leaving the test here needs no restoring.
    ASSERT_NE(std::setlocale(LC_ALL, "tr_TR.UTF-8"), nullptr) << "tr_TR.UTF-8 missing: run tools/install-deps.sh";
    using NameOrder = std::function<int(const std::string&, const std::string&)>;
    // Each entry reduces a table's comparison to two names. The other fields are the same on both
    // sides, so nothing but the name can decide the order.
    const std::pair<const char*, NameOrder> tables[] = {
        {"eclipses",
         [](const std::string& a, const std::string& b) {
             EclipseRow x, y;
             x.satelliteExists = y.satelliteExists = true;
             x.name = a;
             y.name = b;
             return CompareEclipseRows(EclipseColumn::Satellite, x, y, false);
         }},
        {"near collisions",
         [](const std::string& a, const std::string& b) {
             NearCollisionRecord x, y;
             // Both records need an approach, since one without counts as an empty row and its
             // partner's name would not be what is compared.
             x.summary.approach.found = y.summary.approach.found = true;
             x.partnerKnown = y.partnerKnown = true;
             x.partnerName = a;
             y.partnerName = b;
             return CompareNearCollisions(NearCollisionColumn::Satellite, &x, &y, false);
         }},
        {"passes summary", [](const std::string& a, const std::string& b) { return CompareNameThenId(a, 7, b, 7); }},
        {"eclipses summary",
         [](const std::string& a, const std::string& b) { return CompareEclipsesSummaryRows(a, 7, b, 7, false); }},
        {"listing",
         [](const std::string& a, const std::string& b) {
             ListingRow x, y;
             x.name = a;
             y.name = b;
             return CompareListingRows(x, y, kListingColumnName, false);
         }},
        {"textual values",
         [](const std::string& a, const std::string& b) {
             TextualValuesRow x, y;
             x.name = a;
             y.name = b;
             return CompareTextualRows(x, y, TextualColumns::kSatellite, false);
         }},
    };
    const struct {
        const char* a;
        const char* b;
        // Expected sign for a against b. The last case needs bytes compared as unsigned: 0xC3 is
        // 195 and sorts after "z", while as a signed char it would be -61 and sort before it.
        int order;
    } cases[] = {
        {"AQUA", "ISS (ZARYA)", -1},
        {"ISS", "iss", 0},
        {"IRIDIUM 33", "HST", 1},
        {"NOAA 19", "noaa 19", 0},
        {"ISS", "ISS DEB", -1},
        {"_X", "a", -1},               // capitals fold down: "_" stays before the letters
        {"\xC3\x89TOILE", "ZARYA", 1}, // other bytes as they are: UTF-8 after ASCII
    };
    for (const auto& [table, order] : tables)
        for (const auto& c : cases) {
            // These checks do not end the test when they fail, so the locale is still restored
            // below. An ASSERT here would return first and leave the Turkish locale to later tests
            // in the process.
            EXPECT_EQ(Sign(order(c.a, c.b)), c.order) << table << ": " << c.a << " / " << c.b;
            EXPECT_EQ(Sign(order(c.b, c.a)), -c.order) << table << ": " << c.b << " / " << c.a;
        }
    std::setlocale(LC_ALL, saved.c_str());
}
