// Round trips through the TCP command server on 127.0.0.1 with a
// 30,000-satellite catalogue; 99 clients at once; 1,000 updates, one save.
// Goals: above 10,000 GETTLE or GP GET round trips per second; the 99
// clients' logins and 9,900 commands in under 2 s; "saves" equal to 1.

#include "app/remote/Connections.h"
#include "catalog_fixture.h"
#include "model/acquisition/StoredPassword.h"
#include "model/core/ProfileStore.h"
#include "model/elements/TwoLineElements.h"
#include "remote_test_support.h"
#include "bench/qt_benchmark_main.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using remotetest::PumpUntil;
using remotetest::WireClient;

// Times a command server and its clients inside one process, over real sockets. Each Server owns
// an in-memory profile, a generated catalogue and the Connections object that listens, and counts
// in saves how often the data-changed callback fires. The round-trip and many-client benchmarks
// share one large Server made on first use, while the update benchmark builds its own small one,
// because it changes elements and reads the save count.
struct Server {
    MemoryProfileStore profile;
    SatelliteCatalog catalog;
    std::unique_ptr<Connections> dialog;
    int saves = 0;

    explicit Server(size_t satellites)
    {
        const char* s = ConnectionsSettings::kSection;
        // Port 0 lets the system pick a free port, so clients must ask Port() for the real one.
        profile.WriteInt(s, "CONNECTIONS_PORT_NUMBER", 0);
        profile.WriteInt(s, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
        // Must be at least the number of clients BM_NinetyNineClients opens together.
        profile.WriteInt(s, "CONNECTIONS_MAX_NUM_CONNECTIONS", 99);
        profile.WriteString(s, "CONNECTIONS_USERNAME", "user");
        WriteStoredPassword(profile, s, "CONNECTIONS_PASSWORD", "pass");
        for (const auto& g : catalog_fixture::Generate(satellites))
            catalog.UpdateFromElements(g.record, false, true);
        RemoteCommandHost host;
        host.catalog = &catalog;
        // The callback keeps a pointer to this Server, so the object must stay where it was built.
        host.gpDataChanged = [this] { ++saves; };
        dialog = std::make_unique<Connections>(nullptr, profile, host);
    }
    uint16_t Port() const { return dialog->Listener().serverPort(); }
};

// Made on first use, gone before the application object.
std::unique_ptr<Server> g_shared;

Server& Shared()
{
    if (!g_shared)
        g_shared = std::make_unique<Server>(30000);
    return *g_shared;
}

// Login happens once, before the timed loop, so only the command and its reply are measured.
void RoundTrips(benchmark::State& state, const std::string& prefix)
{
    Server& server = Shared();
    WireClient wire(server.Port());
    if (!wire.Login("user,pass,bench")) {
        state.SkipWithError("login failed");
        return;
    }
    uint32_t number = 1;
    for (auto _ : state) {
        wire.Send(prefix + std::to_string(number));
        const auto reply = wire.Read();
        if (!reply || (*reply)[0] != '1') {
            state.SkipWithError("no reply");
            return;
        }
        // Steps through 1 to 30000 and wraps: 29999 gives 30000, and 30000 gives 1. The bound must
        // match the catalogue size in Shared().
        number = number % 30000 + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GetTleRoundTrip(benchmark::State& state) { RoundTrips(state, "TLE|GETTLE|"); }
void BM_GPGetRoundTrip(benchmark::State& state) { RoundTrips(state, "GP|GET|"); }

void BM_NinetyNineClients(benchmark::State& state)
{
    Server& server = Shared();
    for (auto _ : state) {
        std::vector<std::unique_ptr<WireClient>> clients;
        // A blocking connect waits for the accept: each client is taken in
        // before the next one knocks (the listen backlog is 5).
        for (int i = 0; i < 99; ++i) {
            clients.push_back(std::make_unique<WireClient>(server.Port()));
            if (clients.back()->Read() != std::optional<std::string>("100 Login:")) {
                state.SkipWithError("no prompt");
                return;
            }
        }
        // Logins all go out before the first answer is read, so the server has them pending
        // together.
        for (auto& c : clients)
            c->Send("user,pass,bench");
        for (auto& c : clients)
            c->Read();
        std::string burst;
        // Appending '\0' as a character keeps the terminator that separates the commands; a "\0"
        // literal would append nothing.
        for (int k = 0; k < 100; ++k)
            burst += "TLE|GETTLE|" + std::to_string(k + 1) + '\0';
        for (auto& c : clients)
            c->SendBytes(burst);
        for (auto& c : clients)
            for (int k = 0; k < 100; ++k)
                if (!c->Read()) {
                    state.SkipWithError("reply missing");
                    return;
                }
        // Disconnecting is left out of the time. The count must reach zero first, as the next
        // iteration needs all 99 places again.
        state.PauseTiming();
        clients.clear();
        PumpUntil([&] { return server.dialog->ClientList().ClientCount() == 0; });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 9900);
}

void BM_ThousandUpdatesOneSave(benchmark::State& state)
{
    Server server(1000);
    WireClient wire(server.Port());
    wire.Login("user,pass,bench");
    int round = 0;
    for (auto _ : state) {
        server.saves = 0;
        ++round;
        std::string burst;
        for (uint32_t number = 1; number <= 1000; ++number) {
            CSharedPtr<Satellite> satellite = server.catalog.LookupShared(number);
            OrbitMeanElementsMessage e = satellite->GetElements();
            // The round number makes each iteration's elements differ from the last: 1 in the
            // first, 2 in the second.
            e.meanAnomaly = static_cast<double>(round);
            burst += "TLE|UPDATE|OBJECT " + std::to_string(number) + "|" + FormatTwoLineElementLine(1, e, number) + "|" +
                     FormatTwoLineElementLine(2, e, number) + '\0';
        }
        wire.SendBytes(burst);
        for (int k = 0; k < 1000; ++k)
            if (!wire.Read()) {
                state.SkipWithError("reply missing");
                return;
            }
        // Waits for the first save, then keeps pumping for the batcher's longest delay, so that a
        // second save would show in the count.
        PumpUntil([&] { return server.saves > 0; });
        remotetest::PumpFor(GPDataChangeBatcher::kMaxDelayMs);
        state.counters["saves"] = server.saves;
    }
}

BENCHMARK(BM_GetTleRoundTrip)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GPGetRoundTrip)->MinTime(2.0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NinetyNineClients)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThousandUpdatesOneSave)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

// The teardown runs while main's QApplication still exists; static destruction would come after it
// had gone.
SKYVANE_QT_BENCHMARK_MAIN_THEN(g_shared.reset())
