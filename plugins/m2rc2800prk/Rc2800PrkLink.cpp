#include "plugins/m2rc2800prk/Rc2800PrkLink.h"

#include "plugins/common/PluginClock.h"

#include <chrono>
#include <cmath>
#include <string>

namespace {

constexpr auto kShortWait = std::chrono::milliseconds(500);
constexpr std::int64_t kCalibrationHeadStart = 300;

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(PluginUtcNow().time_since_epoch()).count();
}

} // namespace

bool Rc2800PrkCalibrationDue(std::int32_t schedule, std::int64_t secondsSinceLast)
{
    switch (schedule) {
    case 1: return secondsSinceLast > 300;
    case 2: return secondsSinceLast > 86400;
    case 3: return secondsSinceLast > 604800;
    default: return false;
    }
}

// A schedule of every pass may calibrate before the first pass.
Rc2800PrkLink::Rc2800PrkLink() : lastCalibration_(NowSeconds() - kCalibrationHeadStart) {}

Rc2800PrkLink::~Rc2800PrkLink() { Shutdown(); }

bool Rc2800PrkLink::OpenPort(Rc2800PrkAxis axis, const SerialDevice& device, SerialFailure& failure)
{
    std::lock_guard open(openMutex_);
    Port& port = PortOf(axis);
    port.channel.Cancel(); // a writer stuck on the old port ends at once
    writer_.Finish();
    // An angle from before the opening is not current, even when the device
    // is the same one plugged in again.
    positionLock_.acquire();
    (axis == Rc2800PrkAxis::Azimuth ? reportedAzimuth_ : reportedElevation_) = kRotorNoValue;
    positionLock_.release();
    port.answers.Restart();
    if (!port.channel.Open(device, kRc2800PrkBaudRate, failure))
        return false;
    port.channel.StartReader([this, axis, assembler = Rc2800PrkTokenAssembler()](const std::uint8_t* bytes,
                                                                                 std::size_t count) mutable {
        assembler.Feed(bytes, count, [this, axis](const Rc2800PrkReply& reply) { TakeReply(axis, reply); });
    });
    return true;
}

bool Rc2800PrkLink::IsOpen(Rc2800PrkAxis axis) const { return PortOf(axis).channel.IsOpen(); }

HRESULT Rc2800PrkLink::SetPosition(double azimuthDegrees, double elevationDegrees, bool preposition,
                                   double timeRemainingSeconds, double passMaximumElevation)
{
    // Closed, or a device hung up: the pointing would not reach the rotor.
    if (!azimuth_.channel.Receiving() || !elevation_.channel.Receiving())
        return E_FAIL;
    // Refused before anything is held or sent, also when it would be held.
    if (!FormatRc2800PrkPosition(Rc2800PrkAzimuthToController(azimuthDegrees, azimuthCenter.load())) ||
        !FormatRc2800PrkPosition(elevationDegrees))
        return E_FAIL;

    std::lock_guard pointing(pointingMutex_);
    const std::int32_t schedule = calibrate.load();
    // The host gives the time relative to the start of the pass, negative before it.
    const bool qualifies = preposition && schedule != 0 && passMaximumElevation >= maxElevation.load() &&
                           -timeRemainingSeconds >= startPassSeconds.load();
    if (qualifies && Rc2800PrkCalibrationDue(schedule, NowSeconds() - lastCalibration_.load())) {
        {
            // Held before the calibration starts, so that its end cannot come first.
            std::lock_guard state(stateMutex_);
            prepositionAzimuth_ = azimuthDegrees;
            prepositionElevation_ = elevationDegrees;
            resume_ = true;
        }
        const HRESULT hr = Calibrate();
        return hr == S_OK && Silent() ? E_FAIL : hr;
    }
    if (preposition) {
        // A later preposition replaces the held one; other pointings leave it.
        std::lock_guard state(stateMutex_);
        resume_ = false;
        prepositionAzimuth_ = kRotorNoValue;
        prepositionElevation_ = kRotorNoValue;
    }
    const HRESULT hr = SendPosition(azimuthDegrees, elevationDegrees);
    return hr == S_OK && Silent() ? E_FAIL : hr;
}

HRESULT Rc2800PrkLink::SendPosition(double azimuthDegrees, double elevationDegrees)
{
    auto azimuthConnection = azimuth_.channel.Connection();
    auto elevationConnection = elevation_.channel.Connection();
    if (!azimuthConnection || !elevationConnection)
        return E_FAIL;
    const double mapped = Rc2800PrkAzimuthToController(azimuthDegrees, azimuthCenter.load());
    auto azimuthText = FormatRc2800PrkPosition(mapped);
    auto elevationText = FormatRc2800PrkPosition(elevationDegrees);
    if (!azimuthText || !elevationText)
        return E_FAIL;
    if (!writer_.Start(SerialCommandWriter::kWaitForever,
                       [azimuthConnection, elevationConnection, azimuthText = std::move(*azimuthText),
                        elevationText = std::move(*elevationText)] {
                           // Not retried: the host points again.
                           azimuthConnection->WriteString(azimuthText);
                           elevationConnection->WriteString(elevationText);
                       }))
        return E_FAIL;
    std::lock_guard state(stateMutex_);
    commandedAzimuth_ = azimuthDegrees;
    commandedElevation_ = elevationDegrees;
    lastSentAzimuth_ = mapped;
    return S_OK;
}

HRESULT Rc2800PrkLink::Calibrate()
{
    auto azimuthConnection = azimuth_.channel.Connection();
    auto elevationConnection = elevation_.channel.Connection();
    if (!azimuthConnection || !elevationConnection)
        return E_FAIL;
    if (!writer_.Start(SerialCommandWriter::kWaitForever, [azimuthConnection, elevationConnection] {
            azimuthConnection->WriteString(kRc2800PrkCalibrate);
            elevationConnection->WriteString(kRc2800PrkCalibrate);
        }))
        return E_FAIL;
    lastCalibration_.store(NowSeconds());
    return S_OK;
}

HRESULT Rc2800PrkLink::GetPosition(double* azimuthDegrees, double* elevationDegrees)
{
    if (!azimuthDegrees || !elevationDegrees)
        return E_POINTER;
    bool reachable = true; // both ports are tried, whatever the first one gives
    for (const Rc2800PrkAxis axis : {Rc2800PrkAxis::Azimuth, Rc2800PrkAxis::Elevation})
        reachable &= PortOf(axis).channel.PollReachable(
            [this, axis](const SerialDevice& device, std::uint32_t, SerialFailure& failure) {
                return OpenPort(axis, device, failure);
            });
    if (!reachable)
        return E_FAIL;
    if (!positionLock_.try_acquire_for(kShortWait))
        return E_FAIL;
    *azimuthDegrees = reportedAzimuth_;
    *elevationDegrees = reportedElevation_;
    positionLock_.release();

    // The status query, for the next call's answer; skipped while the token is busy.
    auto azimuthConnection = azimuth_.channel.Connection();
    auto elevationConnection = elevation_.channel.Connection();
    if (azimuthConnection && elevationConnection)
        writer_.Start(kShortWait, [this, azimuthConnection, elevationConnection] {
            azimuth_.answers.Asked();
            azimuthConnection->WriteString(kRc2800PrkStatusQuery);
            elevation_.answers.Asked();
            elevationConnection->WriteString(kRc2800PrkStatusQuery);
        });
    if (Silent())
        return E_FAIL;
    return *azimuthDegrees == kRotorNoValue || *elevationDegrees == kRotorNoValue ? S_FALSE : S_OK;
}

std::int32_t Rc2800PrkLink::Status(Rc2800PrkAxis axis) const { return PortOf(axis).status.load(); }

bool Rc2800PrkLink::Resuming() const
{
    std::lock_guard state(stateMutex_);
    return resume_;
}

void Rc2800PrkLink::TakeReply(Rc2800PrkAxis axis, const Rc2800PrkReply& reply)
{
    Port& port = PortOf(axis);
    port.answers.Answered();
    const Port& other = axis == Rc2800PrkAxis::Azimuth ? elevation_ : azimuth_;
    // The last axis to end its calibration ("S" after "C") sends the held pointing.
    if (reply.status == kRc2800PrkStopped && port.status.load() == kRc2800PrkCalibrating &&
        other.status.load() == kRc2800PrkStopped && Resuming())
        Resume();
    port.status.store(reply.status);
    if (!reply.position)
        return; // status E, or a number out of range
    double value = *reply.position;
    if (axis == Rc2800PrkAxis::Azimuth)
        value = Rc2800PrkAzimuthToHost(value, azimuthCenter.load());
    CheckRunAway(axis, value);
    positionLock_.acquire();
    (axis == Rc2800PrkAxis::Azimuth ? reportedAzimuth_ : reportedElevation_) = value;
    positionLock_.release();
}

void Rc2800PrkLink::Resume()
{
    std::lock_guard pointing(pointingMutex_);
    double azimuth = kRotorNoValue, elevation = kRotorNoValue;
    {
        std::lock_guard state(stateMutex_);
        if (!resume_)
            return; // a later pointing dropped the held one
        resume_ = false;
        azimuth = prepositionAzimuth_;
        elevation = prepositionElevation_;
    }
    if (azimuth == kRotorNoValue || elevation == kRotorNoValue)
        return;
    if (!azimuth_.channel.IsOpen() || !elevation_.channel.IsOpen())
        return;
    SendPosition(azimuth, elevation);
}

void Rc2800PrkLink::CheckRunAway(Rc2800PrkAxis axis, double reported)
{
    Port& port = PortOf(axis);
    if (port.status.load() != kRc2800PrkRunning)
        return;
    const bool isAzimuth = axis == Rc2800PrkAxis::Azimuth;
    double commanded = kRotorNoValue, stopAt = kRotorNoValue;
    {
        std::lock_guard state(stateMutex_);
        commanded = isAzimuth ? commandedAzimuth_ : commandedElevation_;
        // The azimuth goes back to where it was sent on the controller's scale.
        stopAt = isAzimuth ? lastSentAzimuth_ : commandedElevation_;
    }
    positionLock_.acquire();
    const double previous = isAzimuth ? reportedAzimuth_ : reportedElevation_;
    positionLock_.release();
    if (commanded == kRotorNoValue || stopAt == kRotorNoValue || previous == kRotorNoValue ||
        reported == kRotorNoValue)
        return;
    const bool away = (previous > commanded && reported > previous) || (previous < commanded && reported < previous);
    if (!away)
        return;
    auto text = FormatRc2800PrkRunAwayStop(stopAt);
    auto connection = port.channel.Connection();
    if (!text || !connection)
        return;
    writer_.Start(kShortWait, [connection, text = std::move(*text)] { connection->WriteString(text); });
}

void Rc2800PrkLink::Shutdown()
{
    std::lock_guard open(openMutex_);
    // The last pointing (the exit PARK) is written to both units before the
    // ports are woken; the writes are bounded, so this ends.
    writer_.Finish();
    azimuth_.channel.Cancel();
    elevation_.channel.Cancel();
    writer_.Finish();
    azimuth_.channel.Shutdown();
    elevation_.channel.Shutdown();
    // A reader may have started one more writer (a resume or a stop) on the
    // woken ports before it ended.
    writer_.Finish();
}
