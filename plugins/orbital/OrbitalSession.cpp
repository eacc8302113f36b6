/*
 * Runs the link to the antenna controller on behalf of the host's rotor object. Host calls check
 * their values, store them in setup_ and send a message; OnConnected sends the stored values again
 * on each new connection. The reconnect timer works while the link is down, the position and
 * telemetry timers while it is up. Received messages go to replies_, which reports back through
 * this object to the host's feedback interface.
 */
#include "plugins/orbital/OrbitalSession.h"

#include "plugins/common/PluginClock.h"
#include "plugins/common/PluginText.h"

#include "model/core/TextEncoding.h"

// The factory and the socket receive *this before the later members exist, so neither may call
// back during construction. The loop must not be null, as it is dereferenced at once for the
// socket.
OrbitalSession::OrbitalSession(const OrbitalLoopFactory& makeLoop)
    : loop_(makeLoop(*this)),
      socket_(*this, *loop_),
      replies_(*this),
      positionRequest_(OrbitalPositionRequest()),
      telemetryRequests_(OrbitalTelemetryRequests())
{
}

OrbitalSession::~OrbitalSession()
{
    // The timers go first, so none fires into an object being taken down. The feedback is released
    // last, so that anything the socket reports while closing can still reach the host.
    for (OrbitalTimer timer : {OrbitalTimer::Telemetry, OrbitalTimer::Position, OrbitalTimer::Reconnect})
        loop_->StopTimer(timer);
    socket_.CloseConnection();
    std::lock_guard lock(feedbackMutex_);
    feedback_.Reset();
}

void OrbitalSession::StartTimer(OrbitalTimer timer, std::chrono::milliseconds nominal)
{
    // Every timer start of this class passes here, so PluginTimerPeriod applies to all nominal
    // periods.
    loop_->StartTimer(timer, PluginTimerPeriod(nominal));
}

HRESULT OrbitalSession::Initiate(std::string& message)
{
    // On failure initiated_ is left alone. If it is still false, a later Apply opens the
    // connection even when address and port are unchanged.
    if (!socket_.OpenConnection(Utf16ToUtf8(address_), port_, message)) {
        loop_->StopTimer(OrbitalTimer::Reconnect);
        return E_FAIL;
    }
    positionAnswers_.Asked(); // the connection's first position
    // Runs until OnConnected stops it, so an attempt that comes to nothing is repeated.
    StartTimer(OrbitalTimer::Reconnect, kReconnectPeriod);
    initiated_ = true;
    return S_OK;
}

HRESULT OrbitalSession::Apply(const OrbitalApplyValues& values, std::string& message)
{
    message.clear();
    // Both sources are only stored; they take effect at the next SetControllerLocation or
    // SetControllerTime.
    locationSource_ = values.locationSource;
    timeSource_ = values.timeSource;
    HRESULT hr = E_FAIL;
    // Compares with the values in use, which is why the new ones are stored only at the end.
    if (values.address != address_ || values.port != port_ || !initiated_) {
        // A new connection; the setup message carries the tracking mode.
        socket_.OpenConnection(Utf16ToUtf8(values.address), values.port, message);
        positionAnswers_.Asked();
        StartTimer(OrbitalTimer::Reconnect, kReconnectPeriod);
        initiated_ = true;
    } else if (values.trackingMode != trackingMode_.load()) {
        // The mode message also carries the offsets, so the stored ones are passed along.
        const std::string text =
            OrbitalTrackingModeChange(values.trackingMode, setup_.azimuthOffsetDegrees, setup_.elevationOffsetDegrees);
        if (socket_.SendText(text, true)) {
            ReportInformation(text);
            hr = S_OK;
        }
    }
    // Stored whatever the sends gave, so the next reconnect and setup message use the new values.
    address_ = values.address;
    port_ = values.port;
    trackingMode_.store(values.trackingMode);
    return hr;
}

HRESULT OrbitalSession::SetPosition(double azimuthDegrees, double elevationDegrees)
{
    // Tested before the numbers, so outside Direct tracking even a NaN gives S_FALSE.
    if (trackingMode_.load() != 1)
        return S_FALSE;
    // "%f" would print NaN or infinity as words, which are not JSON numbers.
    if (!AllFinite({azimuthDegrees, elevationDegrees}))
        return E_FAIL;
    // Worthless when late: never queued.
    return socket_.SendText(OrbitalPointingTarget(azimuthDegrees, elevationDegrees), false) ? S_OK : E_FAIL;
}

HRESULT OrbitalSession::SetTLE(const std::string& name, const std::string& line1, const std::string& line2)
{
    // Stored before sending, so that a failed send loses nothing.
    setup_.elementSet = OrbitalElementSetText(name, line1, line2);
    if (!socket_.SendText(OrbitalElementSet(setup_.elementSet, setup_.epochOffsetSeconds), true))
        return E_FAIL; // kept for the next connection setup
    // Once the socket has taken the element set, an empty text keeps it out of the next connection
    // setup.
    setup_.elementSet.clear();
    return S_OK;
}

HRESULT OrbitalSession::SetPositionOffset(double azimuthDegrees, double elevationDegrees)
{
    if (!AllFinite({azimuthDegrees, elevationDegrees}))
        return E_FAIL;
    // Both offsets are stored before the send; if that fails, the next setup message still carries
    // them.
    setup_.azimuthOffsetDegrees = azimuthDegrees;
    setup_.elevationOffsetDegrees = elevationDegrees;
    return SendSet(OrbitalPositionOffsets(azimuthDegrees, elevationDegrees));
}

HRESULT OrbitalSession::SetControllerLocation(double longitudeDegrees, double latitudeDegrees, double altitudeMetres)
{
    // Source 2 sends "GPS" and does not use the coordinates, so they are not checked.
    const bool gps = locationSource_ == 2;
    if (!gps && !AllFinite({longitudeDegrees, latitudeDegrees, altitudeMetres}))
        return E_FAIL;
    setup_.systemLocation = OrbitalLocationText(gps, longitudeDegrees, latitudeDegrees, altitudeMetres);
    return SendSet(OrbitalSystemLocation(setup_.systemLocation));
}

HRESULT OrbitalSession::SetControllerTime(std::uint32_t unixSeconds)
{
    // With source 2 the text is "GPS" and unixSeconds is not used.
    setup_.systemTime = OrbitalTimeText(timeSource_ == 2, unixSeconds);
    return SendSet(OrbitalSystemTime(setup_.systemTime));
}

HRESULT OrbitalSession::SetTimeOffset(double seconds)
{
    if (!AllFinite({seconds}))
        return E_FAIL;
    // Also goes out with every later SetTLE message.
    setup_.epochOffsetSeconds = seconds;
    return SendSet(OrbitalEpochOffset(seconds));
}

// Both limits are included: 45.0 is accepted, while 45.1 gives E_FAIL and leaves the stored value
// as it was.
HRESULT OrbitalSession::SetMinimumElevation(double degrees)
{
    // Written so that NaN is refused too.
    if (!(degrees >= 0.0 && degrees <= kMaximumOfMinimumElevation))
        return E_FAIL;
    setup_.minimumElevationDegrees = degrees;
    return SendSet(OrbitalMinimumElevation(degrees));
}

HRESULT OrbitalSession::SetParkPosition(double azimuthDegrees, double elevationDegrees)
{
    if (!AllFinite({azimuthDegrees, elevationDegrees}))
        return E_FAIL;
    // Empty until the first call, so until then the connection setup leaves the park position out.
    setup_.parkPosition = OrbitalParkText(azimuthDegrees, elevationDegrees);
    return SendSet(OrbitalParkPosition(setup_.parkPosition));
}

void OrbitalSession::OnTimer(OrbitalTimer timer)
{
    // No case starts its timer again; the loop has to repeat it until it is stopped.
    switch (timer) {
    case OrbitalTimer::Reconnect: {
        // An asynchronous failure is reported by the socket.
        std::string ignored;
        // Reads the current address and port, so values set since the last attempt are picked up.
        socket_.OpenConnection(Utf16ToUtf8(address_), port_, ignored);
        break;
    }
    case OrbitalTimer::Position:
        // Noted before the send and whatever its result, so a request that could not go out also
        // counts as unanswered.
        positionAnswers_.Asked();
        socket_.SendText(positionRequest_, false);
        break;
    case OrbitalTimer::Telemetry:
        // Not queued: a lost request is replaced by that of the next period.
        for (const std::string& request : telemetryRequests_)
            socket_.SendText(request, false);
        break;
    }
}

void OrbitalSession::SendRequests()
{
    // Asks at once after connecting, so the first values need not wait for a full timer period.
    positionAnswers_.Asked();
    socket_.SendText(positionRequest_, false);
    for (const std::string& request : telemetryRequests_)
        socket_.SendText(request, false);
}

void OrbitalSession::OnConnected()
{
    loop_->StopTimer(OrbitalTimer::Reconnect);
    StartTimer(OrbitalTimer::Position, kPositionPeriod);
    StartTimer(OrbitalTimer::Telemetry, kTelemetryPeriod);
    // A copy, because the mode lives in trackingMode_ and setup_.trackingMode is not kept up to
    // date. The setup goes out before the first requests.
    OrbitalSetup setup = setup_;
    setup.trackingMode = trackingMode_.load();
    // Clears the original, not the copy. The other stored values stay and are repeated on every
    // connection; the element set stays only if the send failed.
    if (socket_.SendText(OrbitalConnectionSetup(setup), true))
        setup_.elementSet.clear();
    SendRequests();
}

void OrbitalSession::OnConnectionClosed()
{
    loop_->StopTimer(OrbitalTimer::Position);
    loop_->StopTimer(OrbitalTimer::Telemetry);
    StartTimer(OrbitalTimer::Reconnect, kReconnectPeriod);
    // Nothing confirms the position until the connection is back.
    positionAnswers_.Asked();
}

HRESULT OrbitalSession::GetPosition()
{
    if (!positionAnswers_.Overdue())
        return S_FALSE;
    // Remembers that the host was told of the silence. The next position then makes
    // PositionAnswered return true once, and OnElements reports it even if the antenna has not
    // moved.
    silenceTold_.store(true);
    return E_FAIL;
}

bool OrbitalSession::PositionAnswered()
{
    positionAnswers_.Answered();
    // Reads and clears in one step, as GetPosition may run on another thread. A flag set just
    // after this is picked up by the next answer.
    return silenceTold_.exchange(false);
}

// The view covers exactly length bytes, so the text needs no terminating null.
void OrbitalSession::OnMessage(const char* bytes, std::size_t length) { replies_.OnMessage({bytes, length}); }

void OrbitalSession::SetFeedback(ComPtr<IMessageFeedback> feedback)
{
    std::lock_guard lock(feedbackMutex_);
    feedback_ = std::move(feedback);
}

ComPtr<IMessageFeedback> OrbitalSession::Feedback() const
{
    // Returns a reference of its own, taken under the lock. Callers use it after the lock is
    // released, so the interface outlives the call and the host may call SetFeedback from inside a
    // report without a deadlock.
    std::lock_guard lock(feedbackMutex_);
    return feedback_;
}

// Only a snapshot: the interface can go right afterwards, so each report method fetches and tests
// it again.
bool OrbitalSession::HasFeedback() const { return static_cast<bool>(Feedback()); }

void OrbitalSession::ReportInformation(const std::string& text)
{
    if (ComPtr<IMessageFeedback> feedback = Feedback()) {
        // Holds the BSTR for the length of the host's call.
        Bstr owned = Bstr::Adopt(BstrFromUtf8(text));
        feedback->ReportInformation(owned.Get());
    }
}

void OrbitalSession::ReportError(const std::string& text)
{
    if (ComPtr<IMessageFeedback> feedback = Feedback()) {
        Bstr owned = Bstr::Adopt(BstrFromUtf8(text));
        feedback->ReportError(owned.Get());
    }
}

void OrbitalSession::ReportTargetPosition(double azimuthDegrees, double elevationDegrees)
{
    if (ComPtr<IMessageFeedback> feedback = Feedback())
        feedback->ReportTargetPosition(azimuthDegrees, elevationDegrees);
}

void OrbitalSession::ReportPositionAndDifference(double azimuthDegrees, double elevationDegrees,
                                                 double azimuthDifferenceDegrees, double elevationDifferenceDegrees)
{
    if (ComPtr<IMessageFeedback> feedback = Feedback())
        feedback->ReportPositionAndDifference(azimuthDegrees, elevationDegrees, azimuthDifferenceDegrees,
                                              elevationDifferenceDegrees);
}
