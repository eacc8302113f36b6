#pragma once
// The serial port of a rotor plug-in on POSIX termios: opening and set-up,
// the reader thread, bounded writes and the closing order. Qt-free.
//
// A SerialChannel is one port of a plug-in object. Each opening makes a new
// SerialConnection (descriptor plus a wake-up eventfd) that the channel, its
// reader and the plug-in's writers share; the descriptor is closed when the
// last of them lets go, so a thread still finishing on an old connection never
// touches a descriptor number that a new opening has reused. Closing wakes
// every wait on the connection through its eventfd (reads and writes), which
// is how a reader or writer is released without waiting for the device.
//
// Threads: Open, StartReader, Close, Cancel and Shutdown come from the plug-in
// object's calls (one at a time; a lock inside keeps them apart anyway);
// IsOpen, Receiving and Connection from any thread; a SerialConnection's
// Write from any thread.

#include "plugins/common/Module.h"
#include "plugins/common/SerialDevices.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

// The step of an opening that failed; each has its message (SerialMessages.h).
enum class SerialStep {
    Open,          // open, exclusive use (TIOCEXCL, flock) or the wake-up eventfd
    ReadSettings,  // reading the line settings
    WriteSettings, // raw 8N1 at the rate, or the rate the driver refused
};

struct SerialFailure {
    SerialStep step = SerialStep::Open;
    int error = 0;      // errno; ENOTTY: the path is no serial line (SerialTerminalCheck)
    std::string device; // SerialDevice::DisplayName
    std::string text;   // "<device>: <system text>", e.g. "/dev/ttyUSB0: Device or resource busy"
};

// How long an opening waits for the previous reader (or a plug-in's writer)
// to end before it goes on without starting a new one.
inline constexpr std::chrono::milliseconds kSerialThreadWait{2000};
// A write that the device has not taken after this, plus the bytes' own time
// at the line rate, fails.
inline constexpr std::chrono::milliseconds kSerialWriteBound{2000};
// A port that hung up, or could not be opened, is tried again at most this
// often (ReopenDue).
inline constexpr std::chrono::milliseconds kSerialRetryPeriod{1000};

class SerialConnection {
public:
    SerialConnection(int descriptor, int wakeDescriptor, std::uint32_t baudRate);
    SerialConnection(const SerialConnection&) = delete;
    SerialConnection& operator=(const SerialConnection&) = delete;
    // Gives up exclusive use and closes the descriptor.
    ~SerialConnection();

    // Writes exactly `count` bytes. False when the device fails, the
    // connection is woken, or the bytes are not taken within
    // kSerialWriteBound plus their time at the line rate (10 bits a byte).
    // A failed write is not retried.
    bool Write(const void* bytes, std::size_t count);
    bool WriteString(std::string_view text) { return Write(text.data(), text.size()); }

    // Ends every wait on this connection, now and later (the closing).
    void Wake();
    // Lets go of the device while the descriptor number stays taken: the
    // descriptor then stands for /dev/null until the last holder lets go, so
    // a holder that has not ended yet neither blocks a new opening of the
    // device nor reaches it. Wakes first and waits (up to kSerialThreadWait)
    // for writes still inside a system call.
    void Detach();
    bool Woken() const { return woken_.load(std::memory_order_acquire); }

    // True from the start of its reader until that reader ends.
    bool ReaderActive() const { return readerActive_.load(std::memory_order_acquire); }
    // True once its reader has ended without being woken: the device hung
    // up (unplugged, far end closed) or failed.
    bool HungUp() const { return hungUp_.load(std::memory_order_acquire); }

    std::uint32_t BaudRate() const { return baudRate_; }

private:
    friend class SerialChannel;

    const int descriptor_;
    const int wakeDescriptor_;
    const std::uint32_t baudRate_;
    std::atomic<bool> woken_{false};
    std::atomic<bool> detached_{false};
    // Held shared by each write while it may be in a system call on the
    // device; Detach takes it whole, so the device is free when it returns.
    std::shared_timed_mutex writing_;
    std::atomic<bool> readerActive_{false};
    std::atomic<bool> hungUp_{false};
};

class SerialChannel {
public:
    // Called on the reader thread with the bytes of one read. A new receiver
    // is given for each reader, so its receive state starts empty.
    using Receiver = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

    SerialChannel() = default;
    SerialChannel(const SerialChannel&) = delete;
    SerialChannel& operator=(const SerialChannel&) = delete;
    // Shutdown.
    ~SerialChannel();

    // Closes the open port (Close), then looks at `device` without opening it
    // (SerialTerminalCheck: a file or a device that is no serial line fails
    // with ENOTTY, untouched), opens it for exclusive use (O_NOCTTY,
    // non-blocking, TIOCEXCL and flock) and sets it to raw 8N1 with
    // no parity check and no flow control at `baudRate` (rates without a
    // termios constant through BOTHER; 0 or a rate the driver does not take
    // fails). Input that waited in the driver is dropped. On failure the port
    // stays closed and `failure` says which step failed and why.
    bool Open(const SerialDevice& device, std::uint32_t baudRate, SerialFailure& failure);

    // Starts the reader on the open port with `receiver`. Nothing is started
    // (false) when the port is closed, a previous reader still runs or no
    // thread can be made.
    bool StartReader(Receiver receiver);

    // Wakes the reader and the writers of the open port; the port stays open
    // (the first step of a teardown).
    void Cancel();

    // Wakes the open port's reader and writers, waits up to `readerWait` for
    // the reader to end, and lets go of the device (SerialConnection::Detach)
    // and the connection.
    void Close(std::chrono::milliseconds readerWait = kSerialThreadWait);

    // The teardown: Cancel, wait without limit for every reader, close; no
    // reopening is due after it.
    void Shutdown();

    // True while a port is open and has not hung up: a device that went away
    // counts as closed, so that the next Apply opens it again.
    bool IsOpen() const;
    // True while the open port has a running reader; false when it is
    // closed, or once its reader has ended (device gone, far end closed).
    bool Receiving() const;
    // True while a port is open but has no running reader (none could be
    // started), and from a hang-up until the next successful opening, also
    // while openings fail: nothing sent can be answered.
    bool Lost() const;
    // The device and rate of the last opening (even a failed one) when the
    // port is not receiving and kSerialRetryPeriod has passed since the last
    // opening: the caller then opens it again. The time counts from now, so
    // of callers at the same moment only one is told.
    bool ReopenDue(SerialDevice& device, std::uint32_t& baudRate);
    // The start of a plug-in's poll (GetPosition): when a reopening is due
    // (ReopenDue), `open` (the plug-in's own opening, with its reader) with
    // that device and rate; a failure leaves the port unreachable until the
    // next try. Then false while the port is Lost: the position can no
    // longer change, so the poll answers E_FAIL.
    using Opening = std::function<bool(const SerialDevice& device, std::uint32_t baudRate, SerialFailure& failure)>;
    bool PollReachable(const Opening& open);
    // The open port's connection, or null; writers keep it while they write.
    std::shared_ptr<SerialConnection> Connection() const;

private:
    // Waits up to `wait` (forever when negative) for the reader token and
    // joins the readers that have ended. True when no reader runs.
    bool WaitForReaders(std::chrono::milliseconds wait);

    std::mutex operationMutex_;              // Open, StartReader, Close, Shutdown
    mutable std::mutex connectionMutex_;     // connection_
    std::shared_ptr<SerialConnection> connection_;

    // Signalled while no reader runs on this channel; the reader gives it
    // back as its last act.
    // A connection hung up and no opening has succeeded since.
    std::atomic<bool> hungUp_{false};
    // What the last opening asked for, for ReopenDue.
    mutable std::mutex retryMutex_;
    bool wanted_ = false;
    SerialDevice wantedDevice_;
    std::uint32_t wantedRate_ = 0;
    std::chrono::steady_clock::time_point lastOpening_{};

    std::binary_semaphore readerToken_{1};
    ModuleThread reader_;
    std::vector<ModuleThread> endingReaders_; // not ended within an opening's wait
};

// The system's text for an errno value.
std::string SystemErrorText(int error);
