#pragma once
// The main frame's connection to the time-synchronisation helper (chronolink):
// starts it on first use (through pkexec where setting the clock needs it),
// advises the event relay of ChronolinkSink, and runs each exchange on a
// worker thread so that the window never waits for the network.
//
// At most one exchange runs: a binary semaphore is the idle slot, taken
// without waiting by a request (a request while one runs is dropped) and given
// back by the worker when it ends. The worker is a std::thread joined before
// the next one starts and at the end. Closing waits for the slot with the
// event loop alive and keeps it, so no exchange starts afterwards.
//
// A helper that dies or breaks the protocol during a call, or that does not
// answer within the answer bound, ends that call: warning 61680 with
// 0x800706BA, the helper is dropped, and the next request starts a fresh one.
// Starting the helper runs on a thread of its own and its outcome comes back
// as a queued call, so nothing here waits for it: the window keeps painting
// and taking input while an authentication prompt is up (for minutes,
// perhaps). A request made meanwhile joins the start under way.
//
// Thread safety: user-interface thread, except where a member says otherwise.

#include "app/timesync/ChronolinkService.h"
#include "app/timesync/ChronolinkSink.h"
#include "app/timesync/ProcessElevation.h"
#include "timeserver/proxy/SynchProxy.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

class ProfileStore;
class QIcon;

struct ChronolinkClientOptions {
    // Where IsProcessElevated reads the effective capabilities.
    CapabilityReader capabilities = ReadEffectiveCapabilities;
    // The longest wait for a call's answer: the exchange's own bounds (name
    // look-up, the 5 s SNTP wait) with a wide margin.
    std::chrono::milliseconds answerBound{60000};
    // How long a released helper is kept before its input is closed.
    std::chrono::milliseconds keepAfterRelease{5000};
    // How long the hello may take (an authentication prompt comes first).
    std::chrono::milliseconds helloTimeout{std::chrono::minutes(5)};
};

class ChronolinkClient final : public QObject, public ChronolinkService {
    Q_OBJECT
public:
    // `profile` gives the registered helper path; it outlives the client.
    explicit ChronolinkClient(ProfileStore& profile, ChronolinkClientOptions options = {},
                              QObject* parent = nullptr);
    // Waits for a running exchange (bounded by the answer bound) and for a
    // start under way (bounded by the hello time-out), and disconnects; the
    // helper's input is closed at once.
    ~ChronolinkClient() override;
    ChronolinkClient(const ChronolinkClient&) = delete;
    ChronolinkClient& operator=(const ChronolinkClient&) = delete;

    // Where the events go (the time-synchronisation tool).
    void SetResultsReceiver(ChronolinkResults* receiver, QObject* receiverObject);
    ChronolinkSink& Sink() { return sink_; }

    // ChronolinkService
    bool IsChronolinkConnected() const override;
    void SynchronizeTime(const std::string& server, bool setClock, ConnectDone started = {}) override;
    bool IsShuttingDown() const override { return closing_; }

    // Connects once: starts the helper (through the launcher when this
    // process cannot set the clock and a launcher is installed, plainly
    // otherwise) and advises the sink. Returns at once; `done` gets the
    // outcome on this thread: true when connected (at once when already
    // connected); false when the helper could not be started (reported,
    // except a dismissed authentication) or the sink could not be advised.
    void ConnectChronolink(ConnectDone done = {});
    // A start of the helper is under way.
    bool IsConnecting() const { return connecting_; }

    // An exchange is running, or waits for the helper's start.
    bool IsSyncRunning() const;
    // At close: waits, with the event loop alive, until no exchange runs, and
    // refuses every later request.
    void WaitForSyncEnd();
    // Unadvises the sink and releases the helper, which is kept for the
    // release delay and then ends with its input.
    void Disconnect();

    // The two time-synchronisation menu commands carry the shield: not
    // connected yet, this process cannot set the clock, and a launcher that
    // asks for authentication is installed.
    bool ShowsShield() const;
    // The helper starts without asking for authentication: this process can
    // set the clock, or no launcher is installed.
    bool StartsWithoutAuthentication() const;
    // The shield drawn beside those commands.
    static QIcon ShieldIcon();

signals:
    // Queued from the worker when it has given the idle slot back.
    void SyncEnded();

private:
    struct Request {
        std::string server;
        bool setClock = false;
        ComPtr<SynchProxy> proxy;
    };
    // What the start thread hands back.
    struct StartOutcome {
        HRESULT hr = E_FAIL;
        ComPtr<SynchProxy> proxy;
    };
    // Starts the helper through the launcher (`elevated`) or plainly, on the
    // start thread; OnStarted takes the outcome. On failure warning 61680
    // with the code; silent when the user dismissed the authentication (the
    // launcher ended with 126).
    void CreateChronolinkServer(bool elevated);
    void OnStarted();
    // Every caller waiting for the start gets the outcome.
    void FinishConnect(bool connected);
    // One exchange on the worker unless one runs (the request is dropped).
    void StartExchange(const std::string& server, bool setClock);
    // Worker thread.
    void ChronolinkSyncThread(Request request);
    // The helper behind `lost` failed during a call: drop it.
    void ForgetHelper(SynchProxy* lost);
    bool AdviseSink();
    void UnadviseSink();
    // Drops a reference off this thread: the last one waits for the helper's end.
    void ReleaseOffThread(ComPtr<SynchProxy> proxy);
    void CloseLingering();

    ProfileStore& profile_;
    const ChronolinkClientOptions options_;
    ChronolinkSink sink_;
    ComPtr<_ISynchEvents> relay_;
    ComPtr<SynchProxy> proxy_;
    DWORD cookie_ = 0;
    ComPtr<SynchProxy> lingering_;  // released, kept until the timer
    QTimer lingerTimer_;
    bool connecting_ = false;
    // An exchange asked for while the helper starts.
    bool exchangeAwaitsStart_ = false;
    std::vector<ConnectDone> connectWaiters_;
    std::thread starter_;
    std::shared_ptr<StartOutcome> started_;
    bool closing_ = false;
    bool idleHeldForClose_ = false;
    mutable std::binary_semaphore idle_{1};
    std::thread worker_;
    struct Releaser {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Releaser> releasers_;
};
