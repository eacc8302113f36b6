// Reading a 30,000-object OMM CSV file and a 30,000-object three-line file:
// parsing alone (records counted) and parsing into an empty satellite
// catalogue. Goal: under 150 ms each on one core. The files are generated in
// memory: varied orbits written with the two-line formatter, so the CSV and
// the two-line text describe the same objects.

#include "model/acquisition/GPDataReaders.h"
#include "model/core/Numbers.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/elements/TwoLineElements.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <string>

namespace {

constexpr int kObjects = 30000;

struct Files {
    std::string csv;
    std::string threeLine;
};

const Files& GeneratedFiles()
{
    static const Files files = [] {
        Files f;
        f.csv = "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
                "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
                "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";
        std::mt19937 rng(20240301);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 1; k <= kObjects; ++k) {
            const double meanMotion = 1.0 + 15.0 * unit(rng);
            const double eccentricity = 0.3 * unit(rng) * unit(rng);
            const double inclination = 180.0 * unit(rng);
            const double raan = 360.0 * unit(rng);
            const double argp = 360.0 * unit(rng);
            const double anomaly = 360.0 * unit(rng);
            const double dayOfYear = 1.0 + 58.0 * unit(rng);
            const int seconds = static_cast<int>((dayOfYear - std::floor(dayOfYear)) * 86400.0);
            const int day = static_cast<int>(dayOfYear);
            const int month = day <= 31 ? 1 : 2;
            const int dayOfMonth = day <= 31 ? day : day - 31;
            const std::string epoch = StrFormat("2024-%02d-%02dT%02d:%02d:%02d.000000", month, dayOfMonth, seconds / 3600,
                                                seconds / 60 % 60, seconds % 60);
            const std::string name = StrFormat("OBJECT %d", k);
            const std::string id = StrFormat("20%02d-%03d%c", k % 24, k % 999 + 1, 'A' + k % 20);
            f.csv += StrFormat("%s,%s,%s,%.8f,%.7f,%.4f,%.4f,%.4f,%.4f,0,U,%d,999,%d,%.5e,%.8f,0\r\n", name.c_str(),
                               id.c_str(), epoch.c_str(), meanMotion, eccentricity, inclination, raan, argp, anomaly, k,
                               k % 90000, 1e-4 * unit(rng), 1e-5 * unit(rng));

            OrbitMeanElementsMessage record;
            record.valid = true;
            record.meanMotion = meanMotion;
            record.eccentricity = eccentricity;
            record.inclination = inclination;
            record.raOfAscNode = raan;
            record.argOfPericenter = argp;
            record.meanAnomaly = anomaly;
            record.bstar = 1e-4 * unit(rng);
            record.objectId = id;
            record.epoch = epoch;
            record.elementSetNo = 999;
            record.revAtEpoch = k % 90000;
            record.UpdateEpochJulianDate();
            record.ParseObjectId();
            const std::string line1 = FormatTwoLineElementLine(1, record, static_cast<uint32_t>(k));
            const std::string line2 = FormatTwoLineElementLine(2, record, static_cast<uint32_t>(k));
            f.threeLine += name + "\r\n" + line1 + "\r\n" + line2 + "\r\n";
        }
        return f;
    }();
    return files;
}

template <class Reader>
void ParseOnly(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        int stored = 0;
        Reader reader([&stored](const OrbitMeanElementsMessageNameId&) {
            ++stored;
            return true;
        });
        benchmark::DoNotOptimize(reader.ParseText(text));
        if (stored != kObjects)
            state.SkipWithError("not every object was read");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

template <class Reader>
void IntoCatalogue(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<SatelliteCatalog>();
        state.ResumeTiming();
        Reader reader(CatalogRecordSink(*catalog));
        benchmark::DoNotOptimize(reader.ParseText(text));
        if (catalog->GetCount() != static_cast<size_t>(kObjects))
            state.SkipWithError("not every object reached the catalogue");
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

void BM_OmmCsv30000_Parse(benchmark::State& state) { ParseOnly<GPReadFromFileCSV>(state, GeneratedFiles().csv); }
void BM_TwoLine30000_Parse(benchmark::State& state) { ParseOnly<GPReadFromFileTLE>(state, GeneratedFiles().threeLine); }
void BM_OmmCsv30000_IntoCatalogue(benchmark::State& state)
{
    IntoCatalogue<GPReadFromFileCSV>(state, GeneratedFiles().csv);
}
void BM_TwoLine30000_IntoCatalogue(benchmark::State& state)
{
    IntoCatalogue<GPReadFromFileTLE>(state, GeneratedFiles().threeLine);
}

BENCHMARK(BM_OmmCsv30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmCsv30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_IntoCatalogue)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
