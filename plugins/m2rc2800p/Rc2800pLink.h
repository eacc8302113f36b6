#pragma once
// The RC2800P (older protocol) plug-in's connection to its controller,
// without the COM object and the settings widget: the port and its reader,
// the short-lived move writer and the reported position. Qt-free, so its
// stress test runs under ThreadSanitizer.
//
// A pointing takes the command token without waiting: while the previous
// pointing is still being written it is refused, and the host sends again at
// its next decision. The axis order alternates from one pointing to the next
// (elevation first on the first one).
//
// Threads: OpenPort and Shutdown from the object's host calls; SetPosition
// and GetPosition from any thread.

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/SerialChannel.h"
#include "plugins/common/SerialCommandWriter.h"
#include "plugins/common/SerialReportedPosition.h"

#include "platform/com/Hresult.h"

#include <cstdint>
#include <mutex>

inline constexpr std::uint32_t kRc2800pBaudRate = 9600;

class Rc2800pLink {
public:
    Rc2800pLink() = default;
    Rc2800pLink(const Rc2800pLink&) = delete;
    Rc2800pLink& operator=(const Rc2800pLink&) = delete;
    // Shutdown.
    ~Rc2800pLink();

    // Ends a write in progress and the open port's reader, then opens
    // `device` at 9600 baud and starts a reader with an empty line buffer.
    // False with `failure` when the opening fails; the port is then closed.
    bool OpenPort(const SerialDevice& device, SerialFailure& failure);
    bool IsOpen() const { return channel_.IsOpen(); }

    // E_FAIL, with nothing written, when the port is closed, an angle is not
    // finite or too large for the command, or a writer still runs. While the
    // controller is silent the pointing is written but the result is E_FAIL:
    // nothing confirms that it was taken.
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees);
    // The last reported angles (S_OK, or S_FALSE while one is unknown);
    // E_FAIL when the position lock is not obtained within 500 ms, while the
    // open port has no reader (it ended on an error), or while the
    // controller is silent. Nothing is sent.
    HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees);
    // The controller reports its position by itself: silent once no
    // position line has come within the answer time of the last one (or of
    // the opening), also when what it sends cannot be read.
    bool Silent() const { return reports_.Overdue(); }

    // Wakes the port, waits for the writer and the reader, closes the port.
    void Shutdown();

private:
    std::mutex openMutex_; // OpenPort and Shutdown
    SerialChannel channel_;
    SerialReportedPosition position_;
    AnswerWatch reports_{AnswerWatch::Kind::Reporting};

    std::mutex pointingMutex_; // the axis order
    bool azimuthFirst_ = true; // flipped before every pointing
    SerialCommandWriter writer_;
};
