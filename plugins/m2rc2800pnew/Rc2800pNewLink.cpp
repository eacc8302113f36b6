/*
 * Carries commands to the controller and keeps the angles it reports. SetPosition chooses between
 * Move and Calibrate, and both hand their paced lines to the one writer, so their lines do not
 * interleave. Replies come back through the reader to TakeReply, which updates the axis states
 * that GetPosition copies out and Move consults for its stuck check. positionLock_ guards those
 * states, moveMutex_ the axis order, and openMutex_ keeps opening and shutdown apart.
 */
#include "plugins/m2rc2800pnew/Rc2800pNewLink.h"

#include "plugins/common/PluginClock.h"
#include "plugins/common/RotorControl.h"

#include <chrono>
#include <string>
#include <thread>

namespace {

// Slept before each line a writer sends, the first included.
constexpr auto kLinePause = std::chrono::milliseconds(25);

std::int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(PluginUtcNow().time_since_epoch()).count();
}

} // namespace

// Starting from now keeps the first elapsed time near zero; starting from 0 would make it the
// decades since 1970.
Rc2800pNewLink::Rc2800pNewLink() : lastCalibration_(NowSeconds()) {}

Rc2800pNewLink::~Rc2800pNewLink() { Shutdown(); }

bool Rc2800pNewLink::OpenPort(const SerialDevice& device, SerialFailure& failure)
{
    std::lock_guard open(openMutex_);
    // Cancelled before the wait, so that a writer blocked on the old port does not hold up the
    // opening. Shutdown uses the opposite order.
    channel_.Cancel();
    writer_.Finish();
    // Angles from before the opening are not current, even when the device
    // is the same one plugged in again.
    positionLock_.acquire();
    azimuth_.reported = kRotorNoValue;
    elevation_.reported = kRotorNoValue;
    positionLock_.release();
    reports_.Restart();
    if (!channel_.Open(device, kRc2800pNewBaudRate, failure))
        return false;
    // The assembler belongs to this reader's callback, so half a line left from an earlier opening
    // is never joined to new bytes.
    channel_.StartReader([this, assembler = Rc2800pNewLineAssembler()](const std::uint8_t* bytes,
                                                                       std::size_t count) mutable {
        assembler.Feed(bytes, count, [this](const Rc2800pNewReply& reply) { TakeReply(reply); });
    });
    return true;
}

HRESULT Rc2800pNewLink::SetPosition(double azimuthDegrees, double elevationDegrees, bool preposition,
                                    double passMaximumElevation)
{
    if (!channel_.Receiving()) // closed, or the device hung up
        return E_FAIL;
    const std::int32_t schedule = calibrate.load();
    HRESULT hr = S_OK;
    // With a threshold of 30, a pass peaking at exactly 30 qualifies. Schedules outside 1 to 3
    // never calibrate here.
    if (preposition && schedule >= 1 && schedule <= 3 && passMaximumElevation >= maxElevation.load() &&
        Rc2800pNewCalibrationDue(schedule, NowSeconds() - lastCalibration_.load()))
        hr = Calibrate();
    else // a qualifying pass with no calibration due is prepositioned as well
        hr = Move(azimuthDegrees, elevationDegrees);
    return hr == S_OK && Silent() ? E_FAIL : hr;
}

HRESULT Rc2800pNewLink::Move(double azimuthDegrees, double elevationDegrees)
{
    auto connection = channel_.Connection();
    if (!connection)
        return E_FAIL;
    const auto azimuthLine = FormatRc2800pNewAxis('A', azimuthDegrees);
    const auto elevationLine = FormatRc2800pNewAxis('E', elevationDegrees);
    if (!azimuthLine || !elevationLine)
        return E_FAIL;

    std::lock_guard lock(moveMutex_);
    // Kept in a local until the writer has started, so a refused move does not use up its turn in
    // the alternation.
    const bool azimuthFirst = !azimuthFirst_;
    bool stopAzimuth = false, stopElevation = false;
    if (checkStuck.load()) {
        positionLock_.acquire();
        // Six is the first count that sends a stop ahead of the move.
        stopAzimuth = azimuth_.stuck > 5;
        stopElevation = elevation_.stuck > 5;
        positionLock_.release();
    }
    const std::string first = azimuthFirst ? *azimuthLine : *elevationLine;
    const std::string second = azimuthFirst ? *elevationLine : *azimuthLine;
    // Everything is captured by value, since the writer may still be running after this call has
    // returned and its locals are gone.
    if (!writer_.Start(SerialCommandWriter::kNoWait, [connection, stopAzimuth, stopElevation, first, second] {
            bool ok = true;
            if (stopAzimuth) {
                std::this_thread::sleep_for(kLinePause);
                ok = connection->WriteString(kRc2800pNewStopAzimuth);
            }
            if (stopElevation) {
                std::this_thread::sleep_for(kLinePause);
                ok = connection->WriteString(kRc2800pNewStopElevation);
            }
            if (!ok)
                return;
            std::this_thread::sleep_for(kLinePause);
            if (!connection->WriteString(first))
                return;
            std::this_thread::sleep_for(kLinePause);
            connection->WriteString(second);
        }))
        return E_FAIL;
    azimuthFirst_ = azimuthFirst;
    // Reached only once the writer has started: a refused move leaves the stuck counts as they
    // were, so the next one still sends the stop. The commanded angles are stored as given, not as
    // formatted in the lines.
    positionLock_.acquire();
    if (stopAzimuth)
        azimuth_.stuck = 0;
    if (stopElevation)
        elevation_.stuck = 0;
    azimuth_.commanded = azimuthDegrees;
    elevation_.commanded = elevationDegrees;
    positionLock_.release();
    return S_OK;
}

HRESULT Rc2800pNewLink::Calibrate()
{
    auto connection = channel_.Connection();
    if (!connection)
        return E_FAIL;
    if (!writer_.Start(SerialCommandWriter::kWaitForever, [connection] {
            for (const std::string& line : SplitRc2800pNewLines(kRc2800pNewCalibrate)) {
                std::this_thread::sleep_for(kLinePause);
                // Checked after the pause and before each write, so a cancelled port ends the
                // sequence without sending the remaining lines.
                if (connection->Woken())
                    return; // the port is closing
                connection->WriteString(line);
            }
        }))
        return E_FAIL;
    // Counted from the start of the writer, not from the end of its lines; when no writer starts,
    // the old time stands and the calibration stays due.
    lastCalibration_.store(NowSeconds());
    return S_OK;
}

HRESULT Rc2800pNewLink::GetPosition(double* azimuthDegrees, double* elevationDegrees)
{
    if (!azimuthDegrees || !elevationDegrees)
        return E_POINTER;
    // Must come before positionLock_ is taken: the poll may call OpenPort, which acquires that
    // lock itself, and a binary semaphore cannot be taken twice by the same thread.
    if (!channel_.PollReachable([this](const SerialDevice& device, std::uint32_t, SerialFailure& failure) {
            return OpenPort(device, failure);
        }))
        return E_FAIL;
    if (!positionLock_.try_acquire_for(std::chrono::milliseconds(500)))
        return E_FAIL;
    *azimuthDegrees = azimuth_.reported;
    *elevationDegrees = elevation_.reported;
    positionLock_.release();
    if (Silent())
        return E_FAIL;
    return *azimuthDegrees == kRotorNoValue || *elevationDegrees == kRotorNoValue ? S_FALSE : S_OK;
}

void Rc2800pNewLink::AxisStates(Rc2800pNewAxisState& azimuth, Rc2800pNewAxisState& elevation) const
{
    positionLock_.acquire();
    azimuth = azimuth_;
    elevation = elevation_;
    positionLock_.release();
}

void Rc2800pNewLink::TakeReply(const Rc2800pNewReply& reply)
{
    // Any axis letter other than 'A' counts as elevation.
    positionLock_.acquire();
    (reply.axis == 'A' ? azimuth_ : elevation_).Report(reply.position, reply.flag);
    positionLock_.release();
    reports_.Answered();
}

void Rc2800pNewLink::Shutdown()
{
    // Waits for an OpenPort in progress, so the port is not closed halfway through its opening.
    std::lock_guard open(openMutex_);
    // The last move (the exit PARK) is written, paced, before the port is
    // woken; the writes are bounded, so this ends.
    writer_.Finish();
    channel_.Cancel();
    channel_.Shutdown();
}
