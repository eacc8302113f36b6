// The same 30,000 objects as OMM CSV, three-line sets, OMM XML (29 MB, an
// element a line), OMM KVN and a JSON array: parsing alone (records counted),
// parsing into an empty satellite catalogue, and the import of each as a file
// (BM_ImportFile30000_*: GPReadFromFile::ImportFile by name into an empty
// catalogue, the path a user's import takes; one import per run, its CPU
// time in the counter cpu_ms; BM_ReadStep30000_*: its read step alone).
// Goal for the CSV and three-line files: under
// 150 ms each on one core. The texts are generated in memory: varied orbits
// written with the two-line formatter, so every text describes the same
// orbits. The instructions of one import, repeatable where the clock is not:
//   valgrind --tool=callgrind --toggle-collect='*GPReadFromFile::ImportFile*'
//       build/bench/gpdata/bench_gpdata --benchmark_filter=ImportFile30000_Kvn
// bench/gpdata/import_cost.py compares builds that way and by CPU time.

#include "model/acquisition/GPDataReaders.h"
#include "model/core/Numbers.h"
#include "model/objects/SatelliteCatalog.h"
#include "model/elements/TwoLineElements.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kObjects = 30000;

struct Files {
    std::string csv;
    std::string threeLine;
    std::string xml;
    std::string kvn;
    std::string json;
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
                     "<MEAN_MOTION_DOT>%.8f</MEAN_MOTION_DOT>\n"
                     "<MEAN_MOTION_DDOT>0</MEAN_MOTION_DDOT>\n"
                     "</tleParameters>\n"
                     "</data>\n"
                     "</segment>\n"
                     "</body>\n"
                     "</omm>\n",
                     name.c_str(), record.objectId.c_str(), record.epoch.c_str(), record.meanMotion,
                     record.eccentricity, record.inclination, record.raOfAscNode, record.argOfPericenter,
                     record.meanAnomaly, number, record.revAtEpoch, record.bstar, record.meanMotionDot);
}

// One OMM of the KVN file, with its header and the units as they are
// usually written.
std::string OmmKvn(const std::string& name, const OrbitMeanElementsMessage& record, int number)
{
    return StrFormat("CCSDS_OMM_VERS = 2.0\n"
                     "CREATION_DATE = 2024-03-01T00:00:00\n"
                     "ORIGINATOR = SKYVANE BENCH\n"
                     "OBJECT_NAME = %s\n"
                     "OBJECT_ID = %s\n"
                     "CENTER_NAME = EARTH\n"
                     "REF_FRAME = TEME\n"
                     "TIME_SYSTEM = UTC\n"
                     "MEAN_ELEMENT_THEORY = SGP4\n"
                     "EPOCH = %s\n"
                     "MEAN_MOTION = %.8f [rev/day]\n"
                     "ECCENTRICITY = %.7f\n"
                     "INCLINATION = %.4f [deg]\n"
                     "RA_OF_ASC_NODE = %.4f [deg]\n"
                     "ARG_OF_PERICENTER = %.4f [deg]\n"
                     "MEAN_ANOMALY = %.4f [deg]\n"
                     "EPHEMERIS_TYPE = 0\n"
                     "CLASSIFICATION_TYPE = U\n"
                     "NORAD_CAT_ID = %d\n"
                     "ELEMENT_SET_NO = 999\n"
                     "REV_AT_EPOCH = %d\n"
                     "BSTAR = %.5e [1/ER]\n"
                     "MEAN_MOTION_DOT = %.8f [rev/day**2]\n"
                     "MEAN_MOTION_DDOT = 0 [rev/day**3]\n",
                     name.c_str(), record.objectId.c_str(), record.epoch.c_str(), record.meanMotion,
                     record.eccentricity, record.inclination, record.raOfAscNode, record.argOfPericenter,
                     record.meanAnomaly, number, record.revAtEpoch, record.bstar, record.meanMotionDot);
}

// One object of the JSON array, on a line of its own.
std::string OmmJson(const std::string& name, const OrbitMeanElementsMessage& record, int number)
{
    return StrFormat("{\"OBJECT_NAME\":\"%s\",\"OBJECT_ID\":\"%s\",\"EPOCH\":\"%s\",\"MEAN_MOTION\":%.8f,"
                     "\"ECCENTRICITY\":%.7f,\"INCLINATION\":%.4f,\"RA_OF_ASC_NODE\":%.4f,\"ARG_OF_PERICENTER\":%.4f,"
                     "\"MEAN_ANOMALY\":%.4f,\"EPHEMERIS_TYPE\":0,\"CLASSIFICATION_TYPE\":\"U\",\"NORAD_CAT_ID\":%d,"
                     "\"ELEMENT_SET_NO\":999,\"REV_AT_EPOCH\":%d,\"BSTAR\":%.5e,\"MEAN_MOTION_DOT\":%.8f,"
                     "\"MEAN_MOTION_DDOT\":0}",
                     name.c_str(), record.objectId.c_str(), record.epoch.c_str(), record.meanMotion,
                     record.eccentricity, record.inclination, record.raOfAscNode, record.argOfPericenter,
                     record.meanAnomaly, number, record.revAtEpoch, record.bstar, record.meanMotionDot);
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
        f.json = "[";
        std::mt19937 rng(20240301);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        for (int k = 1; k <= kObjects; ++k) {
            // Drawn one at a time, in this order: the same objects in every
            // format and every build.
            const double meanMotion = 1.0 + 15.0 * unit(rng);
            const double eccentricity = 0.3 * unit(rng) * unit(rng);
            const double inclination = 180.0 * unit(rng);
            const double raan = 360.0 * unit(rng);
            const double argp = 360.0 * unit(rng);
            const double anomaly = 360.0 * unit(rng);
            const double dayOfYear = 1.0 + 58.0 * unit(rng);
            const double bstar = 1e-4 * unit(rng);
            const double meanMotionDot = 1e-5 * unit(rng);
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
                               k % 90000, bstar, meanMotionDot);

            OrbitMeanElementsMessage record;
            record.valid = true;
            record.meanMotion = meanMotion;
            record.eccentricity = eccentricity;
            record.inclination = inclination;
            record.raOfAscNode = raan;
            record.argOfPericenter = argp;
            record.meanAnomaly = anomaly;
            record.bstar = bstar;
            record.meanMotionDot = meanMotionDot;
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
            f.kvn += OmmKvn(name, record, k);
            f.json += (k == 1 ? "" : ",\n") + OmmJson(name, record, k);
        }
        f.xml += "</ndm>\n";
        f.json += "]\n";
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

void BM_OmmKvn30000_Parse(benchmark::State& state) { ParseOnly<GPReadFromFileKVN>(state, GeneratedFiles().kvn); }
void BM_OmmJson30000_Parse(benchmark::State& state) { ParseOnly<GPReadFromFileJSON>(state, GeneratedFiles().json); }

// ---- The import of a file, as the user's import takes it ----------------------

// The folder the files are written to: SKYVANE_BENCH_GPDATA_DIR when set
// (made if missing, and the files kept there, to compare the inputs of two
// builds), otherwise a temporary folder removed at the end.
class InputFolder {
public:
    InputFolder()
    {
        const char* kept = std::getenv("SKYVANE_BENCH_GPDATA_DIR");
        keep_ = kept && *kept;
        path_ = keep_ ? std::filesystem::path(kept)
                      : std::filesystem::temp_directory_path() / ("skyvane-bench-gpdata-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path_);
    }
    ~InputFolder()
    {
        std::error_code ignored;
        if (!keep_)
            std::filesystem::remove_all(path_, ignored);
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;

    // The text written as a file of that name (once per run, outside the figures).
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string file = (path_ / name).string();
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        return file;
    }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

const InputFolder& Inputs()
{
    static const InputFolder folder;
    return folder;
}

// What the process has taken so far: user and system time in seconds, page
// faults, and the times it was put off its core for another.
struct Taken {
    double user = 0;
    double system = 0;
    long faults = 0;
    long preempted = 0;
};

Taken TakenSoFar()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec); };
    return {seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_minflt + usage.ru_majflt, usage.ru_nivcsw};
}

// GPReadFromFile::ImportFile of the file into an empty catalogue, as the
// program's import calls it: the file read by name, its readers chosen by
// its extension, each record stored. Counters of the import that took the
// least CPU time: cpu_ms (user and system), user_ms, sys_ms, its page faults
// and the times it was preempted. One iteration by default: a run of the
// program is one import, and runs of two builds are compared interleaved.
// readers: whether a reader takes the file's extension (false: only its
// text is read, and the import ends with no reader for it).
void ImportFileIntoCatalogue(benchmark::State& state, const std::string& name, const std::string& text,
                             bool readers = true)
{
    const std::string path = Inputs().Write(name, text);
    double least = 0;
    Taken best;
    for (auto _ : state) {
        state.PauseTiming();
        auto catalog = std::make_unique<SatelliteCatalog>();
        const GPRecordSink sink = CatalogRecordSink(*catalog);
        state.ResumeTiming();
        const Taken before = TakenSoFar();
        const bool imported = GPReadFromFile::ImportFile(path, sink);
        const Taken after = TakenSoFar();
        const double cpu = after.user + after.system - before.user - before.system;
        if (least == 0 || cpu < least) {
            least = cpu;
            best = {after.user - before.user, after.system - before.system, after.faults - before.faults,
                    after.preempted - before.preempted};
        }
        if (imported != readers || catalog->GetCount() != (readers ? static_cast<size_t>(kObjects) : 0u))
            state.SkipWithError(readers ? "not every object reached the catalogue" : "a reader took the file");
        state.PauseTiming();
        catalog.reset();
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = least * 1e3;
    state.counters["user_ms"] = best.user * 1e3;
    state.counters["sys_ms"] = best.system * 1e3;
    state.counters["faults"] = static_cast<double>(best.faults);
    state.counters["preempted"] = static_cast<double>(best.preempted);
    state.SetItemsProcessed(state.iterations() * kObjects);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ImportFile30000_Xml(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.xml", GeneratedFiles().xml);
}
void BM_ImportFile30000_Kvn(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.kvn", GeneratedFiles().kvn);
}
void BM_ImportFile30000_Json(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.json", GeneratedFiles().json);
}
void BM_ImportFile30000_Csv(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.csv", GeneratedFiles().csv);
}
void BM_ImportFile30000_ThreeLine(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.3le", GeneratedFiles().threeLine);
}

// The read step alone: the same bytes under an extension no reader takes,
// so that the import reads the text and offers it to none.
void BM_ReadStep30000_Xml(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.xml.unread", GeneratedFiles().xml, false);
}
void BM_ReadStep30000_Kvn(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.kvn.unread", GeneratedFiles().kvn, false);
}
void BM_ReadStep30000_Json(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.json.unread", GeneratedFiles().json, false);
}
void BM_ReadStep30000_Csv(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.csv.unread", GeneratedFiles().csv, false);
}
void BM_ReadStep30000_ThreeLine(benchmark::State& state)
{
    ImportFileIntoCatalogue(state, "gpdata.3le.unread", GeneratedFiles().threeLine, false);
}

BENCHMARK(BM_OmmCsv30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmXml30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmKvn30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmJson30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmXml30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_Parse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OmmCsv30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoLine30000_IntoCatalogue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportFile30000_Xml)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportFile30000_Kvn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportFile30000_Json)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportFile30000_Csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportFile30000_ThreeLine)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStep30000_Xml)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStep30000_Kvn)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStep30000_Json)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStep30000_Csv)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ReadStep30000_ThreeLine)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
