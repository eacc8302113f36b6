#pragma once
// The RC2800PRKX2SU plug-in's connection to its controller, without the COM
// object and the settings widget: the azimuth and the elevation port with a
// reader each, the command token and its short-lived writers, the reported,
// commanded and held angles, the status of each axis, the calibration
// schedule. Qt-free, so its stress test runs under ThreadSanitizer.
//
// Each axis has its own unit on its own port. A pointing, a calibration and
// the resume of a held preposition wait for the command token without limit;
// the status query of GetPosition and the stop of a run-away axis wait
// 500 ms and are skipped when they do not get it.
//
// Threads: the openings and Shutdown from the object's host calls; the
// others from any thread. The readers run the replies of their axis: the
// status (read by the other reader without a lock), the resume after a
// calibration, the run-away check and the reported angle. Locks: the state
// lock and the position lock are each taken alone; nobody holds a lock
// while waiting for the command token, except the pointing lock (held by a
// host call or the resume while its writer is started; writers take no lock).

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/SerialChannel.h"
#include "plugins/common/RotorControl.h"
#include "plugins/common/SerialCommandWriter.h"
#include "plugins/m2rc2800prk/Rc2800PrkProtocol.h"

#include "platform/com/Hresult.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <semaphore>

inline constexpr std::uint32_t kRc2800PrkBaudRate = 9600;

// The schedules of CALIBRATE: 1 every pass (300 s apart), 2 every day,
// 3 every week; never for other values.
bool Rc2800PrkCalibrationDue(std::int32_t schedule, std::int64_t secondsSinceLast);

enum class Rc2800PrkAxis { Azimuth, Elevation };

class Rc2800PrkLink {
public:
    // The last calibration time starts 300 s before now (the plug-in clock).
    Rc2800PrkLink();
    Rc2800PrkLink(const Rc2800PrkLink&) = delete;
    Rc2800PrkLink& operator=(const Rc2800PrkLink&) = delete;
    // Shutdown.
    ~Rc2800PrkLink();

    // Ends a write in progress, then opens the axis's port at 9600 baud and
    // starts its reader with an empty token buffer. False with `failure` when
    // the opening fails; that port is then closed.
    bool OpenPort(Rc2800PrkAxis axis, const SerialDevice& device, SerialFailure& failure);
    bool IsOpen(Rc2800PrkAxis axis) const;

    // E_FAIL at once unless both ports are open, or when an angle is not
    // finite or too large for the command. A preposition (`preposition`) of
    // a pass that qualifies, with a calibration due, calibrates instead and
    // holds the pointing until both axes report the calibration's end;
    // everything else is sent at once. While a unit is silent the command is
    // sent but the result is E_FAIL: nothing confirms that it was taken.
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees, bool preposition,
                        double timeRemainingSeconds, double passMaximumElevation);
    // "C10;" to both ports. E_FAIL when a port is closed or no writer could
    // be started.
    HRESULT Calibrate();
    // The reported angles (S_OK, or S_FALSE while one is unknown), then the
    // status query to both ports (skipped when the token is not free within
    // 500 ms). E_FAIL, with nothing sent, when the position lock is not
    // obtained within 500 ms or once an open port's reader has ended;
    // E_FAIL, the query still sent, while a unit is silent.
    HRESULT GetPosition(double* azimuthDegrees, double* elevationDegrees);
    // A unit has left a status query unanswered (no token it can read) for
    // longer than the answer time: its angle is no longer where it stands.
    bool Silent() const { return azimuth_.answers.Overdue() || elevation_.answers.Overdue(); }

    std::atomic<std::int32_t> calibrate{0};         // CALIBRATE
    std::atomic<std::int32_t> maxElevation{0};      // MAX_ELVTN
    std::atomic<std::int32_t> startPassSeconds{0};  // STRT_PASS
    std::atomic<std::int32_t> azimuthCenter{1};     // AZ_CENTER

    // Seconds since 1970-01-01 UTC.
    std::int64_t LastCalibration() const { return lastCalibration_.load(); }
    // For tests: the last status code of an axis, and whether a preposition
    // waits for the end of a calibration.
    std::int32_t Status(Rc2800PrkAxis axis) const;
    bool Resuming() const;

    // The reader of `axis` takes these bytes (tests and fuzzing drive it
    // without a port).
    void TakeReply(Rc2800PrkAxis axis, const Rc2800PrkReply& reply);

    // Wakes both ports, waits for the writers and the readers, closes both.
    void Shutdown();

private:
    struct Port {
        SerialChannel channel;
        std::atomic<std::int32_t> status{0};
        AnswerWatch answers{AnswerWatch::Kind::Asked}; // the status queries
    };
    Port& PortOf(Rc2800PrkAxis axis) { return axis == Rc2800PrkAxis::Azimuth ? azimuth_ : elevation_; }
    const Port& PortOf(Rc2800PrkAxis axis) const
    {
        return axis == Rc2800PrkAxis::Azimuth ? azimuth_ : elevation_;
    }

    // The position command: waits for the token without limit. On S_OK the
    // commanded angles and the last sent azimuth are updated.
    HRESULT SendPosition(double azimuthDegrees, double elevationDegrees);
    void Resume();
    void CheckRunAway(Rc2800PrkAxis axis, double reported);

    std::mutex openMutex_; // the openings and Shutdown
    Port azimuth_;
    Port elevation_;
    SerialCommandWriter writer_;

    // Serialises the pointings (host calls and the resume) with the
    // calibration rule, so the held angles and the commanded ones change
    // together with what was sent.
    std::mutex pointingMutex_;

    mutable std::mutex stateMutex_; // the angles below
    double commandedAzimuth_ = kRotorNoValue;
    double commandedElevation_ = kRotorNoValue;
    double lastSentAzimuth_ = kRotorNoValue;
    double prepositionAzimuth_ = kRotorNoValue;
    double prepositionElevation_ = kRotorNoValue;
    bool resume_ = false;

    mutable std::binary_semaphore positionLock_{1};
    double reportedAzimuth_ = kRotorNoValue;
    double reportedElevation_ = kRotorNoValue;

    std::atomic<std::int64_t> lastCalibration_;

};
