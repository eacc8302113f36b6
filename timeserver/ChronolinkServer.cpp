/*
 * Answers time-synchronisation calls that arrive as frames on one descriptor and writes the
 * results as frames to another. RunServer picks a clock, sets up one CSynch from the options,
 * sends the hello and then handles one call at a time. While Sync runs, it reports to a
 * FrameEvents object that turns each report into a frame, so a call's event frames precede its
 * return frame. The end of the input, a failed write and an unexpected frame each end the loop
 * with their own exit code.
 */
#include "timeserver/ChronolinkServer.h"

#include "timeserver/Clock.h"
#include "timeserver/Synch.h"
#include "timeserver/proxy/SynchFrames.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <memory>
#include <string_view>

namespace {

// The whole text must be one number in range: from_chars takes no leading blank or plus sign, and
// stopping early rejects "123x". Empty or overflowing text fails too, and `value` is then left as
// it was.
bool ParseNumber(std::string_view text, long minimum, long maximum, long& value)
{
    long parsed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < minimum || parsed > maximum)
        return false;
    value = parsed;
    return true;
}

synchwire::SyncTimes TimesOf(const SntpReply& reply)
{
    synchwire::SyncTimes times;
    times.leapIndicator = static_cast<std::uint8_t>(reply.leapIndicator);
    times.stratum = static_cast<std::uint8_t>(reply.stratum);
    times.originateTime = reply.originateTime.Value();
    times.receiveTime = reply.receiveTime.Value();
    times.transmitTime = reply.transmitTime.Value();
    times.destinationTime = reply.destinationTime.Value();
    times.delay = reply.delay;
    times.offset = reply.offset;
    return times;
}

// Sends each event as its frame; remembers a failed write.
class FrameEvents final : public SynchEvents {
public:
    explicit FrameEvents(int fd) : fd_(fd) {}
    bool Ok() const { return ok_; }

    void SyncPassed(const SntpReply& reply) override
    {
        synchwire::SyncPassedFrame frame;
        static_cast<synchwire::SyncTimes&>(frame) = TimesOf(reply);
        Send(frame);
    }
    void SyncChecked(const SntpReply& reply) override
    {
        synchwire::SyncCheckedFrame frame;
        static_cast<synchwire::SyncTimes&>(frame) = TimesOf(reply);
        Send(frame);
    }
    void SyncFailed(std::int32_t code, const std::string& text) override
    {
        // The server's name is part of the text; keep it within a frame's text.
        Send(synchwire::SyncFailedFrame{code, synchwire::ClampText(text)});
    }

private:
    // After one failed write the && skips all later ones and ok_ stays false, so nothing follows a
    // broken frame. The event methods return nothing, so RunServer learns of the failure from Ok()
    // once Sync is back.
    void Send(const synchwire::Frame& frame) { ok_ = ok_ && synchwire::WriteFrame(fd_, frame); }

    int fd_;
    bool ok_ = true;
};

}  // namespace

bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& options)
{
    constexpr std::string_view kPort = "--sntp-port=";
    constexpr std::string_view kTimeout = "--timeout-ms=";
    constexpr std::string_view kDelay = "--max-delay-ms=";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument(argv[i]);
        long value = 0;
        if (argument == "--recording-clock") {
            // Does not set testOptions, so this switch is not among those a privileged start
            // refuses.
            options.recordingClock = true;
        } else if (argument.substr(0, kPort.size()) == kPort) {
            // A bad number ends parsing at once; options set by earlier switches keep their new
            // values.
            if (!ParseNumber(argument.substr(kPort.size()), 1, 65535, value))
                return false;
            options.sntpPort = static_cast<std::uint16_t>(value);
            options.testOptions = true;
        } else if (argument.substr(0, kTimeout.size()) == kTimeout) {
            if (!ParseNumber(argument.substr(kTimeout.size()), 1, 60000, value))
                return false;
            options.timeoutMs = static_cast<int>(value);
            options.testOptions = true;
        } else if (argument.substr(0, kDelay.size()) == kDelay) {
            if (!ParseNumber(argument.substr(kDelay.size()), 1, 60000, value))
                return false;
            options.maximumDelayMs = static_cast<int>(value);
            options.testOptions = true;
        }
    }
    return true;
}

bool StartedPrivileged() { return std::getenv("PKEXEC_UID") != nullptr || getuid() != geteuid(); }

int RunServer(int inFd, int outFd, const ServerOptions& options)
{
    std::unique_ptr<Clock> clock;
    if (options.recordingClock)
        clock = std::make_unique<RecordingClock>(stderr);
    else
        clock = std::make_unique<RealClock>();
    CSynch synch(*clock);
    synch.SetPort(options.sntpPort);
    synch.SetTimeoutMs(options.timeoutMs);
    // Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5 s, not 1.
    synch.SetMaximumDelaySeconds(options.maximumDelayMs / 1000.0);

    if (!synchwire::WriteFrame(outFd, synchwire::HelloFrame{synchwire::kProtocolVersion, HoldsSystemTimeCapability()}))
        return kServerOutputFailed;

    synchwire::FrameReader reader(inFd);
    for (;;) {
        synchwire::Frame frame;
        switch (reader.Read(frame)) {
        case synchwire::ReadStatus::End:
            return kServerInputEnded;
        case synchwire::ReadStatus::Frame:
            break;
        // There is no attempt to find the next frame boundary after a bad read; the loop just
        // ends.
        default:
            return kServerMalformedInput;
        }
        const auto* call = std::get_if<synchwire::CallFrame>(&frame);
        // A well-formed frame of another kind is refused as well, since only calls are served
        // here.
        if (!call)
            return kServerMalformedInput;
        // New for each call, so that Ok() speaks for this call's events alone.
        FrameEvents events(outFd);
        const HRESULT result = synch.Sync(call->server, call->setTime, events);
        // Ok() is tested first: when an event frame was lost, no return frame is written after the
        // gap.
        if (!events.Ok() || !synchwire::WriteFrame(outFd, synchwire::ReturnFrame{call->callId, result}))
            return kServerOutputFailed;
    }
}
