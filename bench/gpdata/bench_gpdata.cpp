// Reading a 30,000-object OMM CSV file, a 30,000-object three-line file and
// a 30,000-object OMM XML file (29 MB, an element a line): parsing alone
// (records counted) and parsing into an empty satellite catalogue; the XML
// file also read by name, as GPReadFromFileXML::ReadFile loads it. Goal for
// the CSV and three-line files: under 150 ms each on one core. The texts are
// generated in memory: varied orbits written with the two-line formatter, so
// the three texts describe the same orbits. The XML reader's instructions,
// repeatable where the clock is not (the inclusive total over the calls):
//   valgrind --tool=callgrind --toggle-collect='*GPReadFromFileXML::ReadFile*'
//       build/bench/gpdata/bench_gpdata --benchmark_filter=OmmXml30000_ReadFile

#include "model/acquisition/GPDataReaders.h"
#include "model/core/Numbers.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/elements/TwoLineElements.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

namespace {

constexpr int kObjects = 30000;

struct Files {
    std::string csv;
    std::string threeLine;
    std::string xml;
};

// One OMM of the XML file, an element a line.
std::string OmmXml(const std::string& name, const OrbitMeanElementsMessage& record, int number)
{
    return StrFormat("<omm id=\"CCSDS_OMM_VERS\" version=\"2.0\">\n"
                     "<header><CREATION_DATE/><ORIGINATOR/></header>\n"
                     "<body>\n"
                     "<segment>\n"
                     "<metadata>\n"
                     "<OBJECT_NAME>%s</OBJECT_NAME>\n"
                     "<OBJECT_ID>%s</OBJECT_ID>\n"
                     "<CENTER_NAME>EARTH</CENTER_NAME>\n"
                     "<REF_FRAME>TEME</REF_FRAME>\n"
                     "<TIME_SYSTEM>UTC</TIME_SYSTEM>\n"
                     "<MEAN_ELEMENT_THEORY>SGP4</MEAN_ELEMENT_THEORY>\n"
                     "</metadata>\n"
                     "<data>\n"
                     "<meanElements>\n"
                     "<EPOCH>%s</EPOCH>\n"
                     "<MEAN_MOTION>%.8f</MEAN_MOTION>\n"
                     "<ECCENTRICITY>%.7f</ECCENTRICITY>\n"
                     "<INCLINATION>%.4f</INCLINATION>\n"
                     "<RA_OF_ASC_NODE>%.4f</RA_OF_ASC_NODE>\n"
                     "<ARG_OF_PERICENTER>%.4f</ARG_OF_PERICENTER>\n"
                     "<MEAN_ANOMALY>%.4f</MEAN_ANOMALY>\n"
                     "</meanElements>\n"
                     "<tleParameters>\n"
                     "<EPHEMERIS_TYPE>0</EPHEMERIS_TYPE>\n"
                     "<CLASSIFICATION_TYPE>U</CLASSIFICATION_TYPE>\n"
                     "<NORAD_CAT_ID>%d</NORAD_CAT_ID>\n"
                     "<ELEMENT_SET_NO>999</ELEMENT_SET_NO>\n"
                     "<REV_AT_EPOCH>%d</REV_AT_EPOCH>\n"
                     "<BSTAR>%.5e</BSTAR>\n"
                     "<MEAN_MOTION_DOT>0</MEAN_MOTION_DOT>\n"
                     "<MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT>\n"
                     "</tleParameters>\n"
                     "</data>\n"
                     "</segment>\n"
                     "</body>\n"
                     "</omm>\n",
                     name.c_str(), record.objectId.c_str(), record.epoch.c_str(), record.meanMotion,
                     record.eccentricity, record.inclination, record.raOfAscNode, record.argOfPericenter,
                     record.meanAnomaly, number, record.revAtEpoch, record.bstar);
}

const Files& GeneratedFiles()
{
    static const Files files = [] {
        Files f;
        f.csv = "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
                "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
                "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n";
        f.xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ndm xmlns:xsi=\"http://www.w3.org/2001/"
                "XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"https://sanaregistry.org/r/ndmxml_unqualified/"
                "ndmxml-2.0.0-master-2.0.xsd\">\n";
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
            f.xml += OmmXml(name, record, k);
        }
        f.xml += "</ndm>\n";
        return f;
    }();
    return files;
}

// A fresh reader each round, its records counted; read(reader) reads.
template <class Reader, class Read>
void Counted(benchmark::State& state, const std::string& text, Read read)
{
    for (auto _ : state) {
        int stored = 0;
        Reader reader([&stored](const OrbitMeanElementsMessageNameId&) {
            ++stored;
            return true;
        });
        benchmark::DoNotOptimize(read(reader));
        if (stored != kObjects)
            state.SkipWithError("not every object was read");
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

template <class Reader>
void ParseOnly(benchmark::State& state, const std::string& text)
{
    Counted<Reader>(state, text, [&text](Reader& reader) { return reader.ParseText(text); });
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

void BM_OmmXml30000_Parse(benchmark::State& state) { ParseOnly<GPReadFromFileXML>(state, GeneratedFiles().xml); }
void BM_OmmXml30000_IntoCatalogue(benchmark::State& state)
{
    IntoCatalogue<GPReadFromFileXML>(state, GeneratedFiles().xml);
}

// The XML file read by name: the file written once, outside the figures.
void BM_OmmXml30000_ReadFile(benchmark::State& state)
{
    const std::string& text = GeneratedFiles().xml;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("skyvane-bench-" + std::to_string(::getpid()) + ".xml")).string();
    std::ofstream(path, std::ios::binary) << text;
    Counted<GPReadFromFileXML>(state, text, [&path](GPReadFromFileXML& reader) { return reader.ReadFile(path); });
    std::remove(path.c_str());
}

BENCHMARK(BM_OmmCsv30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmXml30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmXml30000_ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmXml30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmCsv30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_IntoCatalogue)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
