// How long the program's window takes to answer while it works, measured as a
// user's script would: a client of the TCP command server sends a command
// every interval and records each reply's delay (the server runs on the
// window's thread, so a reply waits for whatever holds that thread).
//
//   remote_probe setup CONFIG_HOME DATA_HOME SATELLITES [recent]
//       the program's profile with the server on (port 9005, user "probe",
//       password "probe"), SATELLITES generated satellites in DATA_HOME's
//       SatGPValues.xml and one observer (Zurich) in its ObsValues.xml;
//       with "recent", the epochs lie in the 20 days before today instead of
//       December 2023, so that the running clock finds every satellite where
//       its elements hold (years past their epochs, the low ones decay and
//       leave the drawing views empty)
//   remote_probe document PATH SATELLITES [styled] VIEW...
//       a document with one view of each element name given (ViewPasses,
//       ViewTextual, ...), each showing satellites 1..SATELLITES and observer 1;
//       with "styled", each satellite in the style a satellite added by the
//       user takes (shown, labelled, half an orbit of track either way),
//       without it hidden (as an instance without attributes reads)
//   remote_probe run PORT SECONDS INTERVAL_MS [COMMAND]
//       connects to 127.0.0.1:PORT, logs in, sends COMMAND (default
//       TLE|GETTLE|1) every INTERVAL_MS for SECONDS and prints the replies'
//       count, how many took over 250 ms, the worst, the 99th percentile and
//       the median (ms); with PROBE_LOG set, every delay to that file
//   remote_probe frames PORT SECONDS VIEW
//       waits for the server, then asks the view named VIEW for its date
//       (JD_UPDATED) every 5 ms for SECONDS: a drawing view commits a new
//       date as each frame starts, so with the clock running faster than the
//       frames the times between two new dates are the frames' times. Prints
//       when the view first gave its date (the command is refused until the
//       view exists), the first five frames and the count, median, 90th
//       percentile and worst of the others (ms); with PROBE_LOG set, every
//       frame's time to that file
//
// Not a benchmark of the suite: a tool for measuring the running program.

#include "app/remote/Connections.h"
#include "catalog_fixture.h"
#include "model/acquisition/StoredPassword.h"
#include "model/objects/SatelliteCatalog.h"
#include "ui/QtProfileStore.h"

#include <QCoreApplication>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A generated epoch ("2023-12-DDTHH:MM:SS.ffffff", the 20 days before
// 2024-01-01) moved by whole days so that 2024-01-01 falls on today (UTC).
std::string RecentEpoch(const std::string& epoch)
{
    using namespace std::chrono;
    const auto generatedEnd = sys_days(year(2024) / January / 1);
    const auto today = floor<days>(system_clock::now());
    const auto day = sys_days(year(std::stoi(epoch.substr(0, 4))) / month(unsigned(std::stoi(epoch.substr(5, 2)))) /
                              std::stoi(epoch.substr(8, 2)));
    const year_month_day moved(day + (today - generatedEnd));
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", int(moved.year()), unsigned(moved.month()),
                  unsigned(moved.day()));
    return text + epoch.substr(10);
}

int Setup(const fs::path& configHome, const fs::path& dataHome, size_t satellites, bool recent)
{
    const fs::path file =
        configHome / QtProfileStore::kOrganization / (std::string(QtProfileStore::kApplication) + ".conf");
    fs::create_directories(file.parent_path());
    fs::create_directories(dataHome);
    {
        QtProfileStore profile(QString::fromStdString(file.string()));
        const char* s = ConnectionsSettings::kSection;
        profile.WriteInt(s, "CONNECTIONS_PORT_NUMBER", 9005);
        profile.WriteInt(s, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
        profile.WriteString(s, "CONNECTIONS_USERNAME", "probe");
        WriteStoredPassword(profile, s, "CONNECTIONS_PASSWORD", "probe");
    }
    SatelliteCatalog catalog;
    for (auto g : catalog_fixture::Generate(satellites)) {
        if (recent)
            g.record.epoch = RecentEpoch(g.record.epoch);
        catalog.UpdateFromElements(g.record, false, true);
    }
    if (!catalog.SaveTo((dataHome / "SatGPValues.xml").string()))
        return 1;
    std::ofstream(dataHome / "ObsValues.xml")
        << "<Observers><ID1 NAME=\"Zurich\" LON=\"8.5\" LAT=\"47.4\" ALT=\"500\" MSK=\"\"/></Observers>\n";
    return 0;
}

int Document(const fs::path& path, size_t satellites, bool styled, const std::vector<std::string>& views)
{
    // TrackableObjectInstance::ReadProfileDefaults's values.
    const char* style = styled ? " DISPLAY=\"1\" DISPLAYLABEL=\"1\" COLOR=\"65280\" SHAPE=\"2\" "
                                 "COLORBACKGROUND=\"16711935\" UNITTRACKS=\"1\" LINEFORWARD=\"1\" "
                                 "LINEBACKWARD=\"2\" NUMTRACKSFORWARD=\"0.5\" NUMTRACKSBACKWARD=\"0.5\""
                             : "";
    std::ofstream out(path);
    out << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views>";
    for (const std::string& view : views) {
        out << '<' << view << "><ViewBase NAME=\"" << view << "\"><SatelliteGroup Name=\"Satellites\">";
        // The generated catalogue is numbered from 1.
        for (size_t number = 1; number <= satellites; ++number)
            out << "<ID" << number << style << "/>";
        out << "</SatelliteGroup><ObserverGroup Name=\"Observers\"><ID1/></ObserverGroup></ViewBase></" << view
            << '>';
    }
    out << "</Views></Skyvane>\n";
    return out ? 0 : 1;
}

// Reads up to and including the next NUL; false on end or error.
bool ReadMessage(int socket, std::string& pending, std::string& message, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (const size_t end = pending.find('\0'); end != std::string::npos) {
            message = pending.substr(0, end);
            pending.erase(0, end + 1);
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{socket, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::recv(socket, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        pending.append(buffer, static_cast<size_t>(got));
    }
}

bool Send(int socket, const std::string& message)
{
    const std::string wire = message + '\0';
    return ::send(socket, wire.data(), wire.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(wire.size());
}

// A logged-in connection to the server on 127.0.0.1:port; -1 on failure.
int Connect(int port, std::string& pending)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "remote_probe: cannot connect to port %d\n", port);
        ::close(socket);
        return -1;
    }
    std::string message;
    if (!ReadMessage(socket, pending, message, 30000) || !Send(socket, "probe,probe,probe") ||
        !ReadMessage(socket, pending, message, 30000) || message.rfind("300", 0) != 0) {
        std::fprintf(stderr, "remote_probe: login failed (%s)\n", message.c_str());
        ::close(socket);
        return -1;
    }
    return socket;
}

int Run(int port, double seconds, int intervalMs, const std::string& command)
{
    std::string pending, message;
    const int socket = Connect(port, pending);
    if (socket < 0)
        return 2;
    std::vector<double> delays;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto next = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_until(next);
        const auto sent = Clock::now();
        if (!Send(socket, command) || !ReadMessage(socket, pending, message, 60000)) {
            std::fprintf(stderr, "remote_probe: no reply\n");
            return 2;
        }
        delays.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        next += std::chrono::milliseconds(intervalMs);
        // A late reply delays the next command, never piles them up.
        next = std::max(next, Clock::now());
    }
    ::close(socket);
    if (const char* log = std::getenv("PROBE_LOG")) {
        std::ofstream out(log);
        for (const double d : delays)
            out << d << '\n';
    }
    std::vector<double> sorted = delays;
    std::sort(sorted.begin(), sorted.end());
    const auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, static_cast<size_t>(q * sorted.size()))]; };
    const auto over = std::count_if(delays.begin(), delays.end(), [](double d) { return d > 250.0; });
    std::printf("replies %zu  over_250ms %ld  worst %.1f ms  p99 %.1f ms  median %.1f ms\n", delays.size(),
                static_cast<long>(over), sorted.empty() ? 0.0 : sorted.back(), sorted.empty() ? 0.0 : at(0.99),
                sorted.empty() ? 0.0 : at(0.5));
    return 0;
}

// Whether a reply carries a date ("1|VIEW|2460311.000053|JD_UPDATED"): a
// refused command ("0|VIEW|No valid command target ...|JD_UPDATED", before
// the view exists) does not.
bool IsDateReply(const std::string& message)
{
    if (message.rfind("1|", 0) != 0)
        return false;
    const size_t from = message.find('|', 2);
    const size_t to = from == std::string::npos ? from : message.find('|', from + 1);
    if (to == std::string::npos || to == from + 1)
        return false;
    const std::string field = message.substr(from + 1, to - from - 1);
    char* end = nullptr;
    std::strtod(field.c_str(), &end);
    return end == field.c_str() + field.size();
}

int Frames(int port, double seconds, const std::string& view)
{
    const auto begin = Clock::now();
    std::string pending, message;
    int socket = -1;
    while ((socket = Connect(port, pending)) < 0 && Clock::now() - begin < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (socket < 0)
        return 2;
    const std::string command = view + "|JD_UPDATED";
    // A refused command (no such view yet) answers with no date.
    std::string last;
    Clock::time_point answered{};
    std::vector<Clock::time_point> starts;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (!Send(socket, command) || !ReadMessage(socket, pending, message, 60000)) {
            std::fprintf(stderr, "remote_probe: no reply\n");
            return 2;
        }
        const bool date = IsDateReply(message);
        if (date && answered == Clock::time_point{})
            answered = Clock::now();
        if (date && message != last) {
            starts.push_back(Clock::now());
            last = message;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(socket);
    std::vector<double> frames;
    for (size_t k = 1; k < starts.size(); ++k)
        frames.push_back(std::chrono::duration<double, std::milli>(starts[k] - starts[k - 1]).count());
    const auto since = [&](Clock::time_point t) { return std::chrono::duration<double>(t - begin).count(); };
    std::printf("view gave its date at %.1f s, first new date at %.1f s\n", since(answered),
                starts.empty() ? 0.0 : since(starts.front()));
    if (const char* log = std::getenv("PROBE_LOG")) {
        std::ofstream out(log);
        for (const double f : frames)
            out << f << '\n';
    }
    const size_t shown = std::min<size_t>(5, frames.size());
    std::printf("first frames:");
    for (size_t k = 0; k < shown; ++k)
        std::printf(" %.0f", frames[k]);
    std::printf(" ms\n");
    std::vector<double> later(frames.begin() + static_cast<std::ptrdiff_t>(shown), frames.end());
    std::sort(later.begin(), later.end());
    const auto at = [&](double q) { return later[std::min(later.size() - 1, static_cast<size_t>(q * later.size()))]; };
    if (!later.empty())
        std::printf("then %zu frames  median %.0f ms  p90 %.0f ms  worst %.0f ms\n", later.size(), at(0.5), at(0.9),
                    later.back());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 4 || (args.size() == 5 && args[4] == "recent")) && args[0] == "setup")
        return Setup(args[1], args[2], std::stoul(args[3]), args.size() == 5);
    if (args.size() >= 4 && args[0] == "document") {
        const bool styled = args[3] == "styled";
        return Document(args[1], std::stoul(args[2]), styled,
                        std::vector<std::string>(args.begin() + (styled ? 4 : 3), args.end()));
    }
    if (args.size() >= 4 && args[0] == "run")
        return Run(std::stoi(args[1]), std::stod(args[2]), std::stoi(args[3]),
                   args.size() > 4 ? args[4] : std::string("TLE|GETTLE|1"));
    if (args.size() == 4 && args[0] == "frames")
        return Frames(std::stoi(args[1]), std::stod(args[2]), args[3]);
    std::fprintf(stderr, "usage: remote_probe setup|document|run|frames ... (see the source's head)\n");
    return 1;
}
