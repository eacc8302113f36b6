/*
 * Runs a helper process at the far end of a socket pair and presents it as a local COM object with
 * one connection point. Start spawns the helper and waits until the reader thread has taken a
 * valid hello. Sync records a pending call, writes its frame and sleeps on changed_, while
 * ReadFrames passes the events to the sinks and wakes it with the return. mutex_ guards the state
 * these threads share and is not held while sinks run; exitMutex_ guards the reaping of the child.
 * Disconnect marks the connection dead and wakes whoever waits on it.
 */
#include "timeserver/proxy/SynchProxy.h"

#include "model/astro/DateTimeFormat.h"
#include "model/core/TextEncoding.h"
#include "timeserver/NtpTimestamp.h"
#include "timeserver/proxy/SynchFrames.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// After its input ends the helper finishes the exchange it may be serving
// (at most a name look-up and the 5 s wait) and ends; past this it is killed.
constexpr std::chrono::milliseconds kExitGrace{15000};
// Also the time Start gives a helper that has closed its output to deliver its exit code.
constexpr std::chrono::milliseconds kKillGrace{2000};

// Gives -1 where the call is missing or fails; SignalProcess then falls back to kill, and
// WaitForExit to checking every 10 ms.
int OpenPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
    return -1;
#endif
}

// Signals the helper through its pidfd, which can never reach another process
// that reused the number; the plain kill only while the child is unreaped.
void SignalProcess(int pidFd, pid_t pid, bool reaped, int signal)
{
    if (reaped)
        return;
#ifdef SYS_pidfd_send_signal
    if (pidFd >= 0) {
        syscall(SYS_pidfd_send_signal, pidFd, signal, nullptr, 0);
        return;
    }
#endif
    kill(pid, signal);
}

// Ties the two spawn objects to a scope, so that they are destroyed whether or not the spawn
// succeeds.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Formats the four times once per event and owns the strings, so the pointers handed to the sinks
// stay valid until the last sink has returned.
class FrameFormatter {
public:
    explicit FrameFormatter(const synchwire::SyncTimes& times)
        : originate_(NtpTimestamp(times.originateTime).Format(GetDateTimeFormatter())),
          receive_(NtpTimestamp(times.receiveTime).Format(GetDateTimeFormatter())),
          transmit_(NtpTimestamp(times.transmitTime).Format(GetDateTimeFormatter())),
          destination_(NtpTimestamp(times.destinationTime).Format(GetDateTimeFormatter()))
    {
    }
    Bstr originate_, receive_, transmit_, destination_;
};

}  // namespace

HRESULT SynchProxy::Start(const ChronolinkLaunch& launch, ComPtr<SynchProxy>& proxy, int* exitStatus)
{
    proxy.Reset();
    if (exitStatus)
        *exitStatus = -1;
    // posix_spawn does not search PATH, so a bare program name would be taken relative to the
    // current directory.
    if (launch.argv.empty() || launch.argv[0].empty() || launch.argv[0][0] != '/')
        return CO_E_SERVER_EXEC_FAILURE;

    int fds[2];
    // Close-on-exec keeps both ends out of other programs the client starts; the copies made by
    // dup2 below do not inherit the flag and so survive into the helper.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return CO_E_SERVER_EXEC_FAILURE;

    // The helper may run as root: it gets its two streams, standard error and
    // nothing else of ours, with default signal handling.
    pid_t pid = -1;
    int spawnError = 0;
    {
        SpawnSetup setup;
        posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&setup.actions, fds[1], STDOUT_FILENO);
        if (launch.stderrFd >= 0)
            posix_spawn_file_actions_adddup2(&setup.actions, launch.stderrFd, STDERR_FILENO);
        // The actions run in the order they were added: closing everything from descriptor 3 up
        // must follow the dup2 calls, whose sources it closes.
        posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&setup.attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&setup.attributes, &signals);
        // Without these flags the mask and the default set above would be ignored, and the helper
        // would inherit the signals blocked or ignored here.
        posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        std::vector<char*> argv;
        for (const std::string& argument : launch.argv)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        spawnError = posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), environ);
    }
    // The helper holds its own copies by now. If this one stayed open, the reader would not see
    // the end of the stream when the helper ends.
    close(fds[1]);
    if (spawnError != 0) {
        close(fds[0]);
        return CO_E_SERVER_EXEC_FAILURE;
    }

    ComPtr<SynchProxy> started = ComPtr<SynchProxy>::Adopt(new SynchProxy(fds[0], pid));
    SynchProxy& self = *started.Get();
    bool helloValid = false;
    {
        std::unique_lock lock(self.mutex_);
        // The reader is already running and may have taken the hello before this wait starts; the
        // predicate is checked first, so that wake-up is not lost.
        self.changed_.wait_for(lock, launch.helloTimeout, [&] { return self.helloSeen_ || !self.connected_; });
        helloValid = self.helloSeen_ && self.helloValid_ && self.connected_;
    }
    if (helloValid) {
        proxy = std::move(started);
        return S_OK;
    }

    // A helper that closed its output is ending: wait for its exit code. One
    // that stayed silent or sent something else is killed at once.
    bool outputEnded = false;
    {
        // Read before Disconnect: its shutdown makes the reader see an end of stream too, which
        // would set outputEnded_ even for a helper that was merely silent.
        std::lock_guard lock(self.mutex_);
        outputEnded = self.outputEnded_;
    }
    self.Disconnect();
    int status = outputEnded ? self.WaitForExit(kKillGrace) : -1;
    if (status < 0) {
        self.Kill();
        status = self.WaitForExit(kKillGrace);
    }
    if (exitStatus)
        *exitStatus = status;
    // With pkexec dismissed, the output ends, WaitForExit gives 126 and the caller gets
    // kSynchLaunchCancelled. `started` then drops the last reference, and the destructor joins the
    // reader.
    return status == 126 ? kSynchLaunchCancelled : CO_E_SERVER_EXEC_FAILURE;
}

SynchProxy::SynchProxy(int fd, pid_t pid) : fd_(fd), pid_(pid)
{
    // Opened while the child cannot have been reaped yet, so the number still means this helper.
    pidFd_ = OpenPidFd(pid);
    reader_ = std::thread([this] { ReadFrames(); });
}

// The order matters: Disconnect wakes a reader blocked on the socket, and fd_ is closed only after
// the join, so that the reader cannot touch a reused descriptor. The last Release may therefore
// block for about 17 s (15 s of grace, then 2 s after the kill).
SynchProxy::~SynchProxy()
{
    Disconnect();
    if (reader_.joinable())
        reader_.join();
    close(fd_);
    if (WaitForExit(kExitGrace) < 0) {
        Kill();  // fails harmlessly for a helper running as root
        WaitForExit(kKillGrace);
    }
    if (pidFd_ >= 0)
        close(pidFd_);
}

HRESULT SynchProxy::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // IUnknown is a base three times over; answering through ISynch each time gives the one
    // pointer by which COM compares identity.
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ISynch))
        *object = static_cast<ISynch*>(this);
    else if (IsEqualGUID(iid, IID_IConnectionPointContainer))
        *object = static_cast<IConnectionPointContainer*>(this);
    else if (IsEqualGUID(iid, IID_IConnectionPoint))
        *object = static_cast<IConnectionPoint*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG SynchProxy::AddRef() { return refs_.Increment(); }

ULONG SynchProxy::Release()
{
    const ULONG left = refs_.Decrement();
    if (left == 0)
        delete this;
    return left;
}

HRESULT SynchProxy::Sync(BSTR bstrServer, std::int32_t bSetTime)
{
    std::lock_guard call(callMutex_);
    synchwire::CallFrame frame;
    frame.server = Utf16ToUtf8(BstrView(bstrServer));
    frame.setTime = bSetTime;
    // Refused here, and said so: the caller logs what its sinks hear.
    const char* refusal = nullptr;
    // The limit counts UTF-8 bytes, not characters: 2,049 letters of two bytes each make 4,098 and
    // are refused.
    if (frame.server.size() > synchwire::kMaxText)
        refusal = "The time server name is too long (more than 4096 bytes).";
    else if (frame.server.find('\0') != std::string::npos)
        refusal = "Invalid time server name.";
    if (refusal) {
        const Bstr text(Utf8ToUtf16(refusal));
        // Runs on the caller's thread with callMutex_ held, before any call is pending; the helper
        // hears nothing of it.
        FireToSinks([&](_ISynchEvents* sink) { sink->SyncFailed(E_INVALIDARG, text.Get()); });
        return E_INVALIDARG;
    }

    std::unique_lock lock(mutex_);
    if (!connected_ || inputClosed_)
        return kSynchServerUnavailable;
    frame.callId = ++nextCallId_;
    // Set before the frame is written, because the helper may answer before WriteFrame returns,
    // and the reader treats an event or return without a pending call as a breach of protocol.
    pendingCallId_ = frame.callId;
    callPending_ = true;
    returnSeen_ = false;
    // Copied under the lock: a later SetCallTimeout affects the next call, not this one.
    const std::chrono::milliseconds timeout = callTimeout_;
    lock.unlock();

    const bool written = synchwire::WriteFrame(fd_, frame);

    lock.lock();
    const auto answered = [this] { return returnSeen_ || !connected_; };
    bool timedOut = false;
    if (!written)
        ;  // the helper is gone; the reader sees it too
    else if (timeout.count() > 0)
        timedOut = !changed_.wait_for(lock, timeout, answered);
    else
        changed_.wait(lock, answered);
    callPending_ = false;
    // Looked at before the connection state, so a return that arrived just before the helper ended
    // still counts.
    if (written && returnSeen_)
        return returnValue_;
    lock.unlock();
    // After a failed or timed-out call the stream may still carry that call's frames, so the
    // connection is given up rather than reused.
    Disconnect();
    if (timedOut)
        Kill();  // abandoned; a helper running as root ends after its exchange instead
    return timedOut ? kSynchCallTimedOut : kSynchServerUnavailable;
}

HRESULT SynchProxy::FindConnectionPoint(REFIID iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    if (!IsEqualGUID(iid, DIID__ISynchEvents))
        return CONNECT_E_NOCONNECTION;
    // The proxy is its own connection point: the pointer shares its reference count and keeps the
    // helper connection alive until released.
    AddRef();
    *point = this;
    return S_OK;
}

HRESULT SynchProxy::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = DIID__ISynchEvents;
    return S_OK;
}

HRESULT SynchProxy::Advise(IUnknown* sink, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    *cookie = 0;
    ComPtr<_ISynchEvents> events;
    // Asked before mutex_ is taken, since this runs the sink's code, which may call back into the
    // proxy.
    if (FAILED(sink->QueryInterface(DIID__ISynchEvents, events.PutVoid())) || !events)
        return CONNECT_E_CANNOTCONNECT;
    std::lock_guard lock(mutex_);
    *cookie = nextCookie_++;
    // Appending keeps the order of advising for FireToSinks. Cookies count on from 1 and Unadvise
    // does not give them back: after 1 is removed, the next sink still gets 2.
    sinks_.emplace_back(*cookie, std::move(events));
    return S_OK;
}

HRESULT SynchProxy::Unadvise(DWORD cookie)
{
    ComPtr<_ISynchEvents> removed;  // released outside the lock
    // Declared after `removed` and so destroyed before it: the mutex is free again when the sink's
    // reference is dropped.
    std::lock_guard lock(mutex_);
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->first == cookie) {
            removed = std::move(it->second);
            sinks_.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void SynchProxy::SetCallTimeout(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(mutex_);
    callTimeout_ = timeout;
}

bool SynchProxy::IsConnected() const
{
    std::lock_guard lock(mutex_);
    return connected_ && !inputClosed_;
}

void SynchProxy::CloseInput()
{
    {
        std::lock_guard lock(mutex_);
        // Kept apart from connected_, so that new calls are refused while the one in progress can
        // still receive its events and return.
        inputClosed_ = true;
    }
    shutdown(fd_, SHUT_WR);
}

// Reaps the child at most once and remembers the result. exitMutex_ stays held for the whole wait,
// so a Kill from another thread takes effect only afterwards. Even a zero time-out checks once.
int SynchProxy::WaitForExit(std::chrono::milliseconds timeout)
{
    std::lock_guard lock(exitMutex_);
    if (exitStatus_ >= 0 || reapedElsewhere_)
        return exitStatus_;
    using SteadyClock = std::chrono::steady_clock;
    const auto deadline = SteadyClock::now() + timeout;
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(pid_, &status, WNOHANG);
        if (reaped == pid_) {
            // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitStatus_;
        }
        if (reaped < 0 && errno != EINTR) {
            reapedElsewhere_ = true;  // not our child any more
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        if (left.count() <= 0)
            return -1;
        // A pidfd becomes readable when its process ends. The result of poll is not needed: after
        // a wake-up, time-out or interruption, the loop asks waitpid again.
        if (pidFd_ >= 0) {
            pollfd entry{pidFd_, POLLIN, 0};
            poll(&entry, 1, static_cast<int>(left.count()));
        } else {
            usleep(10000);
        }
    }
}

void SynchProxy::Kill()
{
    // Held across the check and the signal, so that WaitForExit cannot reap the child in between
    // and free its number.
    std::lock_guard lock(exitMutex_);
    SignalProcess(pidFd_, pid_, exitStatus_ >= 0 || reapedElsewhere_, SIGKILL);
}

// May be called repeatedly and from either side. It shuts the socket down but leaves closing to
// the destructor, as the reader may still be using fd_.
void SynchProxy::Disconnect()
{
    {
        std::lock_guard lock(mutex_);
        connected_ = false;
    }
    shutdown(fd_, SHUT_RDWR);
    changed_.notify_all();
}

// Works on a copy of the list, whose references keep each sink alive even if it is unadvised
// meanwhile. With the lock released, a sink may call Advise or Unadvise from its event; a sink
// added then hears only later events.
template <class Fire>
void SynchProxy::FireToSinks(Fire fire)
{
    std::vector<ComPtr<_ISynchEvents>> sinks;
    {
        std::lock_guard lock(mutex_);
        sinks.reserve(sinks_.size());
        for (const auto& entry : sinks_)
            sinks.push_back(entry.second);
    }
    // A failing sink does not stop the others.
    for (const ComPtr<_ISynchEvents>& sink : sinks)
        fire(sink.Get());
}

// The reader thread's loop, which enforces the protocol: one hello first, then, within a pending
// call, events followed by its return. Anything else leaves the loop and ends the connection.
void SynchProxy::ReadFrames()
{
    using namespace synchwire;
    FrameReader reader(fd_);
    for (;;) {
        Frame frame;
        const ReadStatus status = reader.Read(frame);
        if (status == ReadStatus::End || status == ReadStatus::Truncated) {
            std::lock_guard lock(mutex_);
            // Tells Start that the helper is ending by itself, so its exit code is worth waiting
            // for.
            outputEnded_ = true;
        }
        if (status != ReadStatus::Frame)
            break;
        bool valid = false;
        if (const auto* hello = std::get_if<HelloFrame>(&frame)) {
            std::lock_guard lock(mutex_);
            // A second hello is a breach: it also clears helloValid_, and the loop ends.
            valid = !helloSeen_;
            helloSeen_ = true;
            helloValid_ = valid && hello->version == kProtocolVersion;
            privileged_ = hello->privileged;
            valid = helloValid_;
            changed_.notify_all();
        } else if (const auto* returned = std::get_if<ReturnFrame>(&frame)) {
            std::lock_guard lock(mutex_);
            valid = helloValid_ && callPending_ && !returnSeen_ && returned->callId == pendingCallId_;
            if (valid) {
                returnSeen_ = true;
                returnValue_ = returned->result;
                changed_.notify_all();
            }
        } else if (std::holds_alternative<CallFrame>(frame)) {
            valid = false;
        } else {
            // Events come only inside a call, before its return.
            {
                std::lock_guard lock(mutex_);
                // The lock covers only this check and is released before the sinks run. They
                // finish before the next frame is read, which is why a call's events are delivered
                // before Sync returns.
                valid = helloValid_ && callPending_ && !returnSeen_;
            }
            if (!valid)
                break;
            if (const auto* passed = std::get_if<SyncPassedFrame>(&frame)) {
                const FrameFormatter t(*passed);
                FireToSinks([&](_ISynchEvents* sink) {
                    sink->SyncPassed(passed->leapIndicator, passed->stratum, t.originate_.Get(), t.receive_.Get(),
                                     t.transmit_.Get(), t.destination_.Get(), passed->delay, passed->offset);
                });
            } else if (const auto* checked = std::get_if<SyncCheckedFrame>(&frame)) {
                const FrameFormatter t(*checked);
                FireToSinks([&](_ISynchEvents* sink) {
                    sink->SyncChecked(checked->leapIndicator, checked->stratum, t.originate_.Get(),
                                      t.receive_.Get(), t.transmit_.Get(), t.destination_.Get(), checked->delay,
                                      checked->offset);
                });
            } else if (const auto* failed = std::get_if<SyncFailedFrame>(&frame)) {
                const Bstr text(Utf8ToUtf16(failed->text));
                FireToSinks([&](_ISynchEvents* sink) { sink->SyncFailed(failed->code, text.Get()); });
            }
        }
        if (!valid)
            break;
    }
    // Wakes a Start or Sync still waiting, which then finds connected_ false.
    Disconnect();
}
