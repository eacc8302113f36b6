#pragma once
// What the time-synchronisation tool needs of the main frame's connection to
// the helper (ChronolinkClient implements it; tests stand in for it).
// User-interface thread.

#include <functional>
#include <string>

class ChronolinkService {
public:
    virtual ~ChronolinkService() = default;
    // The helper is running and its events reach the tool.
    virtual bool IsChronolinkConnected() const = 0;
    // Whether the helper is connected, once a start asked for has ended.
    using ConnectDone = std::function<void(bool connected)>;

    // Starts one exchange with `server` unless one is running; connects
    // first when needed, without waiting: `started` (when set) learns
    // whether the helper is connected once that is known. The exchange's
    // outcome arrives as an event.
    virtual void SynchronizeTime(const std::string& server, bool setClock, ConnectDone started = {}) = 0;
    // The program is closing: no new exchange is asked for.
    virtual bool IsShuttingDown() const = 0;
};
