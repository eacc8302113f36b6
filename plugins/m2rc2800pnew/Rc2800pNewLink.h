#pragma once
// The RC2800P (newer protocol) plug-in's connection to its controller,
// without the COM object and the settings widget: the port and its reader,
// the short-lived move and line writers, the reported and commanded angles
// with the stuck counts, the calibration schedule. Qt-free, so its stress
// test runs under ThreadSanitizer.
//
// A move takes the command token without waiting (a move while a writer
// runs is refused; the host sends again at its next decision); a
// calibration waits for it without limit. The axis order alternates from one
// move to the next, elevation first on the first one.
//
// Threads: OpenPort and Shutdown from the object's host calls; the others
// from any thread.

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/SerialChannel.h"
#include "plugins/common/SerialCommandWriter.h"
#include "plugins/m2rc2800pnew/Rc2800pNewProtocol.h"

#include "platform/com/Hresult.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>

inline constexpr std::uint32_t kRc2800pNewBaudRate = 9600;

class Rc2800pNewLink {
public:
    // The last calibration time starts now (the plug-in clock).
    Rc2800pNewLink();
    Rc2800pNewLink(const Rc2800pNewLink&) = delete;
    Rc2800pNewLink& operator=(const Rc2800pNewLink&) = delete;
    ~Rc2800pNewLink();

    bool OpenPort(const SerialDevice& device, SerialFailure& failure);
    bool IsOpen() const { return channel_.IsOpen(); }

    // E_FAIL when the port is closed. A preposition for a pass whose maximum
    // elevation reaches the threshold calibrates instead of moving when a
    // calibration is due; everything else moves. While the controller is
    // silent the command is written but the result is E_FAIL: nothing
    // confirms that it was taken.
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees, bool preposition,
                        double passMaximumElevation);
    // E_FAIL, with nothing written, when the port is closed, an angle is
    // refused or a writer runs. Otherwise S_OK.
    HRESULT Move(double azimuthDegrees, double elevationDegrees);
    // E_FAIL when the port is closed or no writer could be started; waits
    // for the command token without limit.
    HRESULT Calibrate();
    // The reported angles (S_OK, or S_FALSE while one is unknown); E_FAIL
    // when the position lock is not obtained within 500 ms, once the open
    // port's reader has ended, or while the controller is silent. Nothing is
    // sent.
    HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees);
    // The controller reports its position by itself: silent once no reply
    // line has come within the answer time of the last one (or of the
    // opening), also when what it sends cannot be read.
    bool Silent() const { return reports_.Overdue(); }

    std::atomic<std::int32_t> calibrate{0};    // CALIBRATE
    std::atomic<std::int32_t> maxElevation{0}; // MAX_ELVTN
    std::atomic<bool> checkStuck{false};       // CHCK_STCK

    // Seconds since 1970-01-01 UTC.
    std::int64_t LastCalibration() const { return lastCalibration_.load(); }

    // For tests of the stuck check: the axis states under the position lock.
    void AxisStates(Rc2800pNewAxisState& azimuth, Rc2800pNewAxisState& elevation) const;

    void Shutdown();

private:
    void TakeReply(const Rc2800pNewReply& reply);

    std::mutex openMutex_;
    SerialChannel channel_;
    SerialCommandWriter writer_;

    mutable std::binary_semaphore positionLock_{1};
    Rc2800pNewAxisState azimuth_;
    Rc2800pNewAxisState elevation_;
    AnswerWatch reports_{AnswerWatch::Kind::Reporting};

    std::mutex moveMutex_; // the axis order
    bool azimuthFirst_ = true;
    std::atomic<std::int64_t> lastCalibration_;
};
