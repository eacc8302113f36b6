#pragma once
// chronolink's serving loop: a hello, then one `Sync` per call frame with its
// event and return frames, until the input ends.
//
// The program may run as root under pkexec, so it reads only bounded frames
// that the codec has checked, opens no file its client names, listens on no
// socket, and ends at the end of its input or at the first malformed frame.

#include <cstdint>

struct ServerOptions {
    bool recordingClock = false;  // never set the system clock; report on standard error
    std::uint16_t sntpPort = 123;
    int timeoutMs = 5000;
    int maximumDelayMs = 1000;
    // A port, time-out or delay limit was given: test options, which a
    // privileged start refuses (its server is always on port 123).
    bool testOptions = false;
};

// Started to hold privileges for someone else: through pkexec, or set-user-ID.
bool StartedPrivileged();

// Exit codes of the serving loop.
inline constexpr int kServerInputEnded = 0;
inline constexpr int kServerOutputFailed = 1;
inline constexpr int kServerMalformedInput = 2;

// Switches after the program name: "--recording-clock", "--sntp-port=N"
// (1-65535), "--timeout-ms=N" (1-60000) and "--max-delay-ms=N" (1-60000);
// anything else is ignored. False for a bad number.
bool ParseServerOptions(int argc, const char* const* argv, ServerOptions& options);

// Serves calls read from `inFd`, writing frames to `outFd`.
int RunServer(int inFd, int outFd, const ServerOptions& options);
