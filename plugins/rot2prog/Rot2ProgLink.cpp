#include "plugins/rot2prog/Rot2ProgLink.h"

#include <utility>

#include "plugins/common/PluginText.h"

Rot2ProgLink::~Rot2ProgLink() { Shutdown(); }

bool Rot2ProgLink::OpenPort(const SerialDevice& device, std::uint32_t baudRate, SerialFailure& failure)
{
    std::lock_guard open(openMutex_);
    channel_.Cancel(); // ends a write in progress at once
    StopWriter(kSerialThreadWait);
    // Angles from before the opening are not current, even when the device
    // is the same one plugged in again.
    position_.Clear();
    answers_.Restart();
    if (!channel_.Open(device, baudRate, failure))
        return false;

    channel_.StartReader([this, assembler = Rot2ProgReplyAssembler()](const std::uint8_t* bytes,
                                                                     std::size_t count) mutable {
        assembler.Feed(bytes, count, [this](const Rot2ProgReply& reply) { TakeReply(reply); });
    });

    // A writer that did not end in time still holds the token; the port then
    // has no writer until the next opening.
    if (writerToken_.try_acquire()) {
        writer_.Join();
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(requestMutex_);
            generation = generation_;
        }
        if (!writer_.Start([this, connection = channel_.Connection(), generation]() mutable {
                Writer(std::move(connection), generation);
                writerToken_.release();
            }))
            writerToken_.release();
    }
    return true;
}

HRESULT Rot2ProgLink::SetPosition(double azimuthDegrees, double elevationDegrees)
{
    // A device that hung up takes no pointing: the host must not log one
    // that never reaches the rotor.
    if (!AllFinite({azimuthDegrees, elevationDegrees}) || !channel_.Receiving())
        return E_FAIL;
    {
        std::lock_guard frame(frameMutex_);
        std::uint8_t azimuthResolution = 0;
        std::uint8_t elevationResolution = 0;
        Resolutions(azimuthResolution, elevationResolution);
        if (!EncodeRot2ProgSetFrame(azimuthDegrees, elevationDegrees, azimuthResolution, elevationResolution,
                                    frame_))
            return E_FAIL;
        frameWaiting_ = true;
    }
    {
        std::lock_guard lock(requestMutex_);
        positionRequested_ = true;
    }
    requested_.notify_all();
    return Silent() ? E_FAIL : S_OK;
}

HRESULT Rot2ProgLink::GetPosition(double* azimuthDegrees, double* elevationDegrees)
{
    if (!azimuthDegrees || !elevationDegrees)
        return E_POINTER;
    if (!channel_.PollReachable([this](const SerialDevice& device, std::uint32_t rate, SerialFailure& failure) {
            return OpenPort(device, rate, failure);
        }))
        return E_FAIL;
    const HRESULT hr = position_.Get(azimuthDegrees, elevationDegrees, SerialReportedPosition::kWaitForever);
    {
        std::lock_guard lock(requestMutex_);
        statusRequested_ = true;
    }
    requested_.notify_all();
    return Silent() ? E_FAIL : hr;
}

void Rot2ProgLink::SetResolution(std::uint8_t pulsesPerDegree)
{
    std::lock_guard lock(resolutionMutex_);
    azimuthResolution_ = pulsesPerDegree;
    elevationResolution_ = pulsesPerDegree;
}

void Rot2ProgLink::Resolutions(std::uint8_t& azimuth, std::uint8_t& elevation) const
{
    std::lock_guard lock(resolutionMutex_);
    azimuth = azimuthResolution_;
    elevation = elevationResolution_;
}

void Rot2ProgLink::SetDelay(std::uint16_t milliseconds)
{
    std::lock_guard lock(settingsMutex_);
    delayMs_ = milliseconds;
}

std::uint16_t Rot2ProgLink::Delay() const
{
    std::lock_guard lock(settingsMutex_);
    return delayMs_;
}

void Rot2ProgLink::Shutdown()
{
    std::lock_guard open(openMutex_);
    // The writer stops before the port is woken, so that a pointing still
    // pending (the exit PARK) is written, within the write bound.
    StopWriter(std::chrono::milliseconds(-1));
    channel_.Cancel();
    channel_.Shutdown();
}

void Rot2ProgLink::StopWriter(std::chrono::milliseconds wait)
{
    {
        std::lock_guard lock(requestMutex_);
        ++generation_;
    }
    requested_.notify_all();
    if (wait.count() < 0) {
        writerToken_.acquire();
    } else if (!writerToken_.try_acquire_for(wait)) {
        endingWriters_.push_back(std::move(writer_));
        return;
    }
    writer_.Join();
    for (ModuleThread& ending : endingWriters_)
        ending.Join();
    endingWriters_.clear();
    writerToken_.release();
}

void Rot2ProgLink::Writer(std::shared_ptr<SerialConnection> connection, std::uint64_t generation)
{
    const Rot2ProgCommand status = Rot2ProgStatusFrame();
    // A pointing still pending when the stop comes leaves before the writer
    // ends: the exit PARK may arrive in the pause after a status frame.
    bool pendingAtStop = false;
    const auto stopping = [&] {
        if (generation_ == generation)
            return false;
        pendingAtStop = std::exchange(positionRequested_, false);
        return true;
    };
    // The frame goes with its waiting mark: a pointing made between the
    // taking of a request and the copying of the frame leaves under that
    // request, and its own request then finds nothing to write.
    const auto writePointing = [&] {
        Rot2ProgCommand frame;
        {
            std::lock_guard lock(frameMutex_);
            if (!std::exchange(frameWaiting_, false))
                return false;
            frame = frame_;
        }
        connection->Write(frame.data(), frame.size()); // not retried: the next request writes again
        return true;
    };
    for (;;) {
        bool pointing = false;
        {
            std::unique_lock lock(requestMutex_);
            requested_.wait(lock, [&] { return generation_ != generation || positionRequested_ || statusRequested_; });
            if (stopping())
                break;
            // A pending pointing leaves before a pending status request.
            pointing = positionRequested_;
            (pointing ? positionRequested_ : statusRequested_) = false;
        }
        if (!pointing) {
            answers_.Asked();
            connection->Write(status.data(), status.size());
        }
        else if (!writePointing())
            continue; // nothing written, so no pause
        // The pause after every frame keeps the controller from being flooded.
        const auto pause = std::chrono::milliseconds(Delay());
        std::unique_lock lock(requestMutex_);
        if (requested_.wait_for(lock, pause, [&] { return generation_ != generation; }) && stopping())
            break;
    }
    if (pendingAtStop)
        writePointing();
    // The descriptor goes before the token, so a new opening of the same
    // device finds it free.
    connection.reset();
}

void Rot2ProgLink::TakeReply(const Rot2ProgReply& reply)
{
    // Later commands use the controller's own resolution.
    if (IsRot2ProgResolution(reply.azimuthResolution) && IsRot2ProgResolution(reply.elevationResolution)) {
        std::lock_guard lock(resolutionMutex_);
        azimuthResolution_ = reply.azimuthResolution;
        elevationResolution_ = reply.elevationResolution;
    }
    position_.Store(reply.azimuthDegrees, reply.elevationDegrees);
    answers_.Answered();
}
