#pragma once
// The Rot2Prog plug-in's connection to its controller, without the COM object
// and the settings widget: the port and its reader, the writer thread that
// paces the frames, the command frame, the pulse resolutions and the
// reported position. Qt-free, so its stress tests run under ThreadSanitizer.
//
// The writer lives as long as the port is open. Pointings and status
// requests reach it through two flags it waits on (with a stop that takes
// precedence over both, and a pointing over a status request; a pointing
// still pending at the stop is written before the writer ends); after every
// frame it pauses for the inter-command delay. The frame is overwritten in
// place, so the pointings made during one pause leave as one frame, the
// newest, and the status requests of one pause as one status frame. A frame
// leaves at most once: a request whose frame an earlier request's write
// already took writes nothing.
//
// Threads: OpenPort and Shutdown from the object's host calls;
// SetPosition, GetPosition and the setters from any thread. Lock order: the
// frame lock before the resolution lock; the position lock alone; the reader
// takes the resolution lock and the position lock one after the other.

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/Module.h"
#include "plugins/common/SerialChannel.h"
#include "plugins/common/SerialReportedPosition.h"
#include "plugins/rot2prog/Rot2ProgProtocol.h"

#include "platform/com/Hresult.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <semaphore>
#include <vector>

inline constexpr std::uint8_t kRot2ProgDefaultResolution = 1;
inline constexpr std::uint16_t kRot2ProgDefaultDelayMs = 300;

class Rot2ProgLink {
public:
    Rot2ProgLink() = default;
    Rot2ProgLink(const Rot2ProgLink&) = delete;
    Rot2ProgLink& operator=(const Rot2ProgLink&) = delete;
    // Shutdown.
    ~Rot2ProgLink();

    // Stops the writer and the reader of the open port (waiting up to
    // kSerialThreadWait for each), then opens `device` at `baudRate` and
    // starts a reader with an empty reply buffer and a writer. False with
    // `failure` when the opening fails; the port is then closed and no
    // position is known until a device reports one.
    bool OpenPort(const SerialDevice& device, std::uint32_t baudRate, SerialFailure& failure);
    bool IsOpen() const { return channel_.IsOpen(); }

    // E_FAIL when the port is closed or its reader ended (device gone) or an
    // angle does not fit the frame;
    // otherwise the command frame is replaced and the writer asked to send it.
    // While the controller does not answer (Silent) the frame still goes
    // out, since the controller may hear what it cannot answer, but the
    // result is E_FAIL: nothing confirms that the pointing was taken.
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees);
    // The last reported angles (S_OK, or S_FALSE while one is still
    // kRotorNoValue), then asks the writer for a status frame. E_FAIL, with
    // nothing written, while the open port has no reader (it ended on an
    // error): the position can no longer change. E_FAIL, still asking for a
    // status frame, while the controller does not answer: the last angles
    // are no longer where the antenna is. A port that hung up or could not
    // be opened is first opened again when that is due
    // (SerialChannel::ReopenDue): polling brings a replugged controller back.
    HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees);
    // A status frame went out and no valid reply came within the answer
    // time (a controller that has gone quiet, or answers what cannot be read).
    bool Silent() const { return answers_.Overdue(); }

    // PH and PV together (the setting and the settings widget).
    void SetResolution(std::uint8_t pulsesPerDegree);
    void Resolutions(std::uint8_t& azimuth, std::uint8_t& elevation) const;

    void SetDelay(std::uint16_t milliseconds);
    std::uint16_t Delay() const;

    // The teardown: stops the writer (which first writes a pointing still
    // pending, within the write bound), wakes the port, waits without limit
    // for the writer and the reader, closes the port.
    void Shutdown();

private:
    void Writer(std::shared_ptr<SerialConnection> connection, std::uint64_t generation);
    // Stops the writer of the current generation; waits up to `wait`
    // (forever when negative) for it to end.
    void StopWriter(std::chrono::milliseconds wait);
    void TakeReply(const Rot2ProgReply& reply);

    std::mutex openMutex_; // OpenPort and Shutdown
    SerialChannel channel_;

    mutable std::mutex frameMutex_;
    Rot2ProgCommand frame_{};
    bool frameWaiting_ = false; // frame_ holds a pointing not yet taken by the writer

    mutable std::mutex resolutionMutex_;
    std::uint8_t azimuthResolution_ = kRot2ProgDefaultResolution;
    std::uint8_t elevationResolution_ = kRot2ProgDefaultResolution;

    mutable std::mutex settingsMutex_;
    std::uint16_t delayMs_ = kRot2ProgDefaultDelayMs;

    SerialReportedPosition position_;
    // Status frames and their replies.
    AnswerWatch answers_{AnswerWatch::Kind::Asked};

    // The writer's requests. A writer runs while `generation_` is the one it
    // was started with; stopping moves the generation on.
    std::mutex requestMutex_;
    std::condition_variable requested_;
    bool positionRequested_ = false;
    bool statusRequested_ = false;
    std::uint64_t generation_ = 0;

    std::binary_semaphore writerToken_{1}; // signalled while no writer runs
    ModuleThread writer_;
    std::vector<ModuleThread> endingWriters_;
};
