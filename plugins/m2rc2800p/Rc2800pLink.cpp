#include "plugins/m2rc2800p/Rc2800pLink.h"

#include "plugins/m2rc2800p/Rc2800pProtocol.h"

#include <string>

Rc2800pLink::~Rc2800pLink() { Shutdown(); }

bool Rc2800pLink::OpenPort(const SerialDevice& device, SerialFailure& failure)
{
    std::lock_guard open(openMutex_);
    channel_.Cancel(); // a writer stuck on the old port ends at once
    writer_.Finish();
    // Angles from before the opening are not current, even when the device
    // is the same one plugged in again.
    position_.Clear();
    reports_.Restart();
    if (!channel_.Open(device, kRc2800pBaudRate, failure))
        return false;
    channel_.StartReader([this, assembler = Rc2800pLineAssembler()](const std::uint8_t* bytes,
                                                                    std::size_t count) mutable {
        assembler.Feed(bytes, count, [this](const Rc2800pReport& report) {
            if (report.azimuth)
                position_.StoreAzimuth(*report.azimuth);
            if (report.elevation)
                position_.StoreElevation(*report.elevation);
            if (report.azimuth || report.elevation)
                reports_.Answered();
        });
    });
    return true;
}

HRESULT Rc2800pLink::SetPosition(double azimuthDegrees, double elevationDegrees)
{
    auto connection = channel_.Connection();
    if (!connection || !channel_.Receiving()) // the device hung up: nothing would arrive
        return E_FAIL;
    std::lock_guard lock(pointingMutex_);
    const bool azimuthFirst = !azimuthFirst_;
    std::string text;
    if (!FormatRc2800pPointing(azimuthDegrees, elevationDegrees, azimuthFirst, text))
        return E_FAIL;
    if (!writer_.Start(SerialCommandWriter::kNoWait, [connection = std::move(connection), text = std::move(text)] {
            connection->WriteString(text); // not retried: the host points again
        }))
        return E_FAIL;
    azimuthFirst_ = azimuthFirst;
    return Silent() ? E_FAIL : S_OK;
}

HRESULT Rc2800pLink::GetPosition(double* azimuthDegrees, double* elevationDegrees)
{
    if (!azimuthDegrees || !elevationDegrees)
        return E_POINTER;
    if (!channel_.PollReachable([this](const SerialDevice& device, std::uint32_t, SerialFailure& failure) {
            return OpenPort(device, failure);
        }))
        return E_FAIL;
    const HRESULT hr = position_.Get(azimuthDegrees, elevationDegrees, std::chrono::milliseconds(500));
    return Silent() ? E_FAIL : hr;
}

void Rc2800pLink::Shutdown()
{
    std::lock_guard open(openMutex_);
    // The last pointing (the exit PARK) is written before the port is woken;
    // the writes are bounded, so this ends.
    writer_.Finish();
    channel_.Cancel();
    channel_.Shutdown();
}
