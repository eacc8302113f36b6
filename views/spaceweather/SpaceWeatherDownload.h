#pragma once
// Fetching the two NOAA products: the hosts (settings "SCALES_HOST" and
// "ALERTS_HOST" of section "SPACE_WEATHER", NOAA's products service by
// default), the HTTPS request through the engine's client, and the one
// download thread a view or the alerts dialog runs at a time.
//
// The application installs the environment at start (the profile and, for
// tests, HTTP options that route a host to a local server); without it no
// download is attempted and nothing is reported.
//
// Threads: FetchProduct on any thread; the environment functions on any
// thread once installed; a ProductDownloadThread is started, cancelled and
// stopped by its owner's thread.

#include "model/acquisition/Http.h"
#include "model/core/Progress.h"
#include "views/framework/DownloadEnvironment.h"
#include "views/spaceweather/SpaceWeatherProducts.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class ProfileStore;

namespace spaceweather {

// The profile holds the SPACE_WEATHER hosts and the HTTP section.
using SpaceWeatherEnvironment = DownloadEnvironment;
void SetSpaceWeatherEnvironment(SpaceWeatherEnvironment environment);
SpaceWeatherEnvironment CurrentSpaceWeatherEnvironment();

inline constexpr const char* kProfileSection = "SPACE_WEATHER";
inline constexpr const char* kScalesHostKey = "SCALES_HOST";
inline constexpr const char* kAlertsHostKey = "ALERTS_HOST";
inline constexpr const char* kDefaultProductsHost = "services.swpc.noaa.gov";
inline constexpr const char* kScalesPath = "products/noaa-scales.json";
inline constexpr const char* kAlertsPath = "products/alerts.json";

struct ProductReply {
    bool attempted = false; // false: no environment, nothing was sent
    bool ok = false;        // a 200 reply was read
    std::string body;       // UTF-8, NUL bytes kept
    std::string error;      // what failed, to follow the caller's message
    std::string source;     // "host/path", naming the reply in the log
};
// One HTTPS GET (port 443) of path from the host the setting hostKey names,
// with the form content type and an empty body. A status other than 200 is
// a failure with the status in the error.
ProductReply FetchProduct(const char* hostKey, const char* path, const CancelFlag& cancel);

// Warns of what a product's NULs cost: each refused record with recordId
// (a string of the form "... %s (record) ... '%s' (source) ... its %s
// (field) ..."), then a NUL passed over.
void ReportNulNotes(const NulNotes& notes, int recordId, const std::string& source);

// At most one download at a time, joined before the next and when stopped.
class ProductDownloadThread {
public:
    ProductDownloadThread() = default;
    ~ProductDownloadThread() { Stop(); }
    ProductDownloadThread(const ProductDownloadThread&) = delete;
    ProductDownloadThread& operator=(const ProductDownloadThread&) = delete;

    // Runs body on a new thread; false while one runs or after Stop.
    bool Start(std::function<void(const CancelFlag& cancel)> body);
    bool IsRunning() const { return running_.load(); }
    // A running transfer ends within about a second; no later Start runs.
    void Cancel() { cancel_.Cancel(); }
    // Cancel, then join.
    void Stop();

private:
    CancelFlag cancel_;
    std::atomic<bool> running_{false};
    std::jthread thread_;
};

} // namespace spaceweather
