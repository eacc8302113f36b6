// skyvane-scripteval: evaluates one advanced search for the program. It reads
// the request frames (script/ScriptFrames.h) on standard input, evaluates the
// expression for each satellite as it arrives and answers each row at once on
// standard output. A user's expression runs here, never in the program: the
// address space and the time of each evaluation are limited before any script
// runs, and running out of memory ends this process with kExitMemory.
//
// Arguments: --memory-limit=<bytes> (default 1 GiB, 0: none).
// Exit: 0 at the end of its input or after a search, 2 at a malformed frame,
// 1 when its output fails, 3 when the memory ran out.

#include "model/bodies/SPICEBodyKernels.h"
#include "model/bodies/Sun.h"
#include "model/core/SmartPtr.h"
#include "model/core/Xml.h"
#include "model/objects/Satellite.h"
#include "model/search/Eclipse.h"
#include "script/SatelliteDispatch.h"
#include "script/ScriptEngine.h"
#include "script/ScriptFrames.h"
#include "script/ScriptSite.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int kExitMalformed = 2;
constexpr int kExitOutput = 1;
constexpr int kExitMemory = 3;
constexpr rlim_t kDefaultMemoryLimit = rlim_t{1} << 30;

[[noreturn]] void OutOfMemory(int) { _exit(kExitMemory); }
[[noreturn]] void NewFailed() { _exit(kExitMemory); }

// A failed allocation inside the engine ends in a fault or an abort; either
// way the program learns that the memory ran out. The handler runs on its own
// stack so that a stack overflow reaches it too.
void InstallFaultHandlers()
{
    static char stack[64 * 1024];
    stack_t alt{};
    alt.ss_sp = stack;
    alt.ss_size = sizeof stack;
    sigaltstack(&alt, nullptr);
    struct sigaction action{};
    action.sa_handler = OutOfMemory;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGABRT})
        sigaction(signal, &action, nullptr);
    std::set_new_handler(NewFailed);
}

void SetLimits(rlim_t memory)
{
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    if (memory > 0) {
        rlimit as{memory, memory};
        setrlimit(RLIMIT_AS, &as);
    }
}

bool WriteAll(const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

rlim_t MemoryLimit(int argc, char** argv)
{
    rlim_t limit = kDefaultMemoryLimit;
    for (int i = 1; i < argc; ++i) {
        constexpr const char* kOption = "--memory-limit=";
        if (std::strncmp(argv[i], kOption, std::strlen(kOption)) == 0)
            limit = static_cast<rlim_t>(std::strtoull(argv[i] + std::strlen(kOption), nullptr, 10));
    }
    return limit;
}

} // namespace

int main(int argc, char** argv)
{
    SetLimits(MemoryLimit(argc, argv));
    InstallFaultHandlers();
    QCoreApplication app(argc, argv);

    SatelliteDispatch dispatch;
    ScriptEngine engine;
    if (!engine.Start(&dispatch))
        return 1;
    if (!WriteAll(scriptwire::Encode(scriptwire::ReadyFrame{})))
        return kExitOutput;

    scriptwire::ScriptFrameReader reader;
    scriptwire::StartFrame start;
    bool started = false;
    bool stopped = false; // an answer ended the search: the rest is not evaluated
    bool kernels = false;
    CSharedPtr<SPICEBodySun> sun;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        reader.Append(buffer, static_cast<std::size_t>(n));
        scriptwire::Frame frame;
        for (;;) {
            const auto status = reader.Next(frame);
            if (status == scriptwire::ScriptFrameReader::Status::NeedMore)
                break;
            if (status == scriptwire::ScriptFrameReader::Status::Malformed)
                return kExitMalformed;
            if (auto* s = std::get_if<scriptwire::StartFrame>(&frame)) {
                start = std::move(*s);
                started = true;
                stopped = false;
                dispatch.SetTime(start.julianDate);
                dispatch.SetObserverPosition(GeodeticPosition(start.longitude, start.latitude, start.altitudeM));
                dispatch.SetRefraction(start.refraction);
                if (!kernels) {
                    // The eclipse properties need the Sun: the kernels beside the program.
                    LoadSpiceKernels();
                    sun = SPICEBodySun::Create();
                    SetDefaultSunEphemeris(std::make_shared<SunEphemeris>(SunEphemeris::FromSpiceBody(sun.Get())));
                    kernels = true;
                }
            } else if (auto* sat = std::get_if<scriptwire::SatelliteFrame>(&frame)) {
                if (!started)
                    return kExitMalformed;
                if (stopped)
                    continue;
                scriptwire::RowFrame row;
                row.row = sat->row;
                pugi::xml_document document;
                CSharedPtr<Satellite> satellite;
                if (LoadXmlText(sat->xml, document))
                    satellite = Satellite::CreateFromXml(nullptr, document.first_child());
                if (satellite) {
                    dispatch.SetSatellite(satellite.Get());
                    const scriptwire::RowFrame answer =
                        CScriptSite::Evaluate(engine, QString::fromStdString(start.expression), start.limitMs);
                    row.outcome = answer.outcome;
                    row.error = answer.error;
                    row.line = answer.line;
                    row.sourceLine = answer.sourceLine;
                    dispatch.SetSatellite(nullptr);
                }
                stopped = row.outcome != scriptwire::Outcome::True && row.outcome != scriptwire::Outcome::False;
                if (!WriteAll(scriptwire::Encode(row)))
                    return kExitOutput;
            } else if (std::holds_alternative<scriptwire::EndFrame>(frame)) {
                if (!WriteAll(scriptwire::Encode(scriptwire::DoneFrame{})))
                    return kExitOutput;
                started = false;
            } else {
                return kExitMalformed;
            }
        }
    }
}
