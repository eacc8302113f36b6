#pragma once
// The client's side of the time server: starts the helper program (chronolink,
// directly or through pkexec) with a stream socket pair as its standard input
// and output, waits for its hello, and then carries `ISynch::Sync` calls to it
// as frames (SynchFrames.h). A reader thread takes the helper's frames: each
// event goes to every sink advised through the connection point, in the order
// of advising, before the call's return is handed back to the caller; the four
// times are formatted here, in the client's locale (NtpTimestamp::Format with
// the installed DateTimeFormatter), since a helper under pkexec lacks it.
//
// Thread safety: every method may be called from any thread; calls are carried
// one at a time. Sinks are called on the reader thread; a sink must not drop the
// last reference to the proxy from inside an event (its destructor joins that
// thread). After Unadvise returns, an event already being delivered may still
// reach the sink.
//
// When the helper ends, breaks the protocol or is abandoned, the call in
// progress and every later one fail with kSynchServerUnavailable; the owner
// then starts a new proxy.

#include "timeserver/proxy/SynchInterfaces.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

struct ChronolinkLaunch {
    // Absolute path of the program and its arguments, e.g.
    // {"/usr/bin/pkexec", "/usr/bin/chronolink"} or {"/usr/bin/chronolink"}.
    std::vector<std::string> argv;
    // The helper's standard error; -1 keeps the client's.
    int stderrFd = -1;
    // How long to wait for the hello; an authentication prompt may come first.
    std::chrono::milliseconds helloTimeout{std::chrono::minutes(5)};
};

class SynchProxy final : public ISynch, public IConnectionPointContainer, public IConnectionPoint {
public:
    // Starts the helper and waits for its hello. S_OK with `proxy` set, or:
    // kSynchLaunchCancelled when the helper ended with 126 (pkexec: the user
    // dismissed the authentication), CO_E_SERVER_EXEC_FAILURE when it could
    // not be started, ended otherwise before its hello, sent something else or
    // stayed silent for the hello time-out. `exitStatus` (optional) gets the
    // helper's exit code when it ended before its hello (128 + the signal when
    // a signal ended it), else -1.
    static HRESULT Start(const ChronolinkLaunch& launch, ComPtr<SynchProxy>& proxy, int* exitStatus = nullptr);

    // IUnknown
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    // ISynch: kSynchServerUnavailable when the helper is gone, kSynchCallTimedOut
    // when the return did not come within the call time-out (the helper is then
    // abandoned), E_INVALIDARG for a server name above 4,096 bytes of UTF-8
    // or with a NUL in it (with SyncFailed(E_INVALIDARG, why) to the sinks);
    // otherwise the helper's result (E_FAIL).
    HRESULT Sync(BSTR bstrServer, std::int32_t bSetTime) override;
    // IConnectionPointContainer: the one point, for DIID__ISynchEvents.
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;
    // IConnectionPoint
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT Unadvise(DWORD cookie) override;

    // The longest wait for a call's return; zero (the default) waits as long
    // as the helper lives.
    void SetCallTimeout(std::chrono::milliseconds timeout);
    // The helper is running and speaking the protocol.
    bool IsConnected() const;
    // The helper said it can set the clock (it holds CAP_SYS_TIME).
    bool ServerPrivileged() const { return privileged_; }
    pid_t ProcessId() const { return pid_; }
    // Ends the helper's input: it ends once the call it may be serving is done.
    // Later calls fail with kSynchServerUnavailable.
    void CloseInput();
    // Waits at most `timeout` for the helper to end: its exit code (128 + the
    // signal), or -1 while it still runs.
    int WaitForExit(std::chrono::milliseconds timeout);

private:
    SynchProxy(int fd, pid_t pid);
    ~SynchProxy();

    void ReadFrames();
    void Disconnect();
    void Kill();
    template <class Fire>
    void FireToSinks(Fire fire);

    RefCount refs_{1};
    const int fd_;
    const pid_t pid_;
    int pidFd_ = -1;
    int exitStatus_ = -1;
    bool reapedElsewhere_ = false;
    std::mutex exitMutex_;  // guards exitStatus_, reapedElsewhere_ and the reaping of pid_

    mutable std::mutex mutex_;  // guards what follows
    std::condition_variable changed_;
    bool helloSeen_ = false;
    bool helloValid_ = false;
    bool connected_ = true;
    bool inputClosed_ = false;
    bool outputEnded_ = false;  // the helper closed its output (it is ending)
    bool callPending_ = false;
    bool returnSeen_ = false;
    std::uint32_t pendingCallId_ = 0;
    HRESULT returnValue_ = S_OK;
    std::uint32_t nextCallId_ = 0;
    DWORD nextCookie_ = 1;
    std::vector<std::pair<DWORD, ComPtr<_ISynchEvents>>> sinks_;
    std::chrono::milliseconds callTimeout_{0};
    std::atomic<bool> privileged_{false};

    std::mutex callMutex_;  // one call at a time
    std::thread reader_;
};
