#pragma once
// HTTP(S) to the MEOS unit on libcurl. A session is one thread's pair of
// handles: requests on it reuse the connection to the unit while the unit
// keeps it open. User agent "QVN Skyvane MEOS Module", the environment's
// proxy settings, HTTP/1.1, no redirects, nothing cached.
//
// TLS: the server certificate and its host name are always checked; extra
// trust comes only from the connection's CA file. Every transfer has a
// connect time-out and a stall time-out, and the stop event of its context
// is looked at every 100 ms (streams end at once, commands after a short
// grace), so no transfer holds its thread for ever.
// The periods follow the module's test divisor (PluginTimerPeriod).

#include "plugins/meos/MeosContexts.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kMeosUserAgent[] = "QVN Skyvane MEOS Module";
inline constexpr std::chrono::milliseconds kMeosConnectTimeout{30000};
// A command whose reply brings no byte for this long is given up.
inline constexpr std::chrono::milliseconds kMeosStallTimeout{60000};
// A telemetry stream without data for this long is ended.
inline constexpr std::chrono::milliseconds kMeosSilenceLimit{30000};
inline constexpr std::chrono::milliseconds kMeosStopCheck{100};
// After the stop event, commands (a queued park) may still go out for this
// long, counted from the stop; then whatever transfer runs is cut off, so
// that a hung unit cannot hold up the module's teardown.
inline constexpr std::chrono::milliseconds kMeosStopGrace{3000};
// Command replies are read up to this size.
inline constexpr std::size_t kMeosMaxReplyBytes = 1024 * 1024;

class MeosSession;
struct MeosSessionDeleter {
    void operator()(MeosSession* session) const;
};
using MeosSessionPtr = std::unique_ptr<MeosSession, MeosSessionDeleter>;

// Both handles for the connection (port 0: 443 with SSL, 80 without); null
// when the host is not usable (IsUsableHostName) or libcurl cannot make them.
MeosSessionPtr OpenMeosSession(const MeosConnection& connection);

// The URL of a path on the session's unit.
std::string MeosSessionUrl(const MeosSession& session, std::string_view path);

enum class MeosTransferEnd {
    Complete,  // the unit answered and the reply ended
    Failed,    // not sent, or broken off by the network or a time-out
    Stopped,   // the stop event ended it
    Silent,    // no data for the silence limit (streams)
    Refused,   // the data sink refused more data
};

struct MeosRequest {
    std::string verb;                // "POST" or "GET"
    std::string path;
    std::vector<std::string> headers; // "Name: value"
    std::string body;
    bool stream = false; // a stream: cut at once by the stop event, ended by silence
};

// Runs one request on the session. `sink` receives the body as it arrives
// and returns false to break off. `bodyBytes` counts what it was given.
MeosTransferEnd RunMeosRequest(MeosSession& session, const MeosRequest& request, MeosContext& context,
                               const std::function<bool(std::string_view)>& sink, std::size_t& bodyBytes);

// A command: POST (or another verb) with the body, the whole reply (up to
// kMeosMaxReplyBytes, cut at a NUL byte, peer text as UTF-8) into `reply`.
// True when the request was sent and answered; the status is not examined.
bool SendMeosHttpRequest(MeosSession& session, const std::string& verb, const std::string& path,
                         const std::vector<std::string>& headers, const std::string& body, MeosContext& context,
                         std::string& reply);
