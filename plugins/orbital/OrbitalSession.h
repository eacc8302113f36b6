#pragma once
// Everything the Orbital rotor object does apart from being a component and
// showing its settings widget: the stored settings, the connection and its
// timers, the messages of the host's calls, and the handling of replies.
// CRotor (Rotor.cpp) forwards its interface methods here. Plain C++.
//
// Threads: the object lives on the thread that created it (the host's
// user-interface thread), where its loop delivers socket readiness and
// timers; every method runs there except SetPosition, which the tracking
// worker calls, and the settings getters.

#include "plugins/common/AnswerWatch.h"
#include "plugins/common/RotorControl.h"
#include "plugins/orbital/BaseSocket.h"
#include "plugins/orbital/OrbitalLoop.h"
#include "plugins/orbital/OrbitalMessages.h"
#include "plugins/orbital/OrbitalReplies.h"

#include "platform/com/Hresult.h"
#include "platform/com/Unknown.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What Apply reads from the settings widget.
struct OrbitalApplyValues {
    int trackingMode = 1;
    std::u16string address;
    std::uint16_t port = 0;
    int locationSource = 1;
    int timeSource = 1;
};

class OrbitalSession final : private OrbitalLoopEvents, private BaseSocketOwner, private OrbitalReportSink {
public:
    static constexpr std::chrono::milliseconds kTelemetryPeriod{30000};
    static constexpr std::chrono::milliseconds kPositionPeriod{1000};
    static constexpr std::chrono::milliseconds kReconnectPeriod{60000};
    static constexpr double kMaximumOfMinimumElevation = 45.0;

    explicit OrbitalSession(const OrbitalLoopFactory& makeLoop);
    ~OrbitalSession();
    OrbitalSession(const OrbitalSession&) = delete;
    OrbitalSession& operator=(const OrbitalSession&) = delete;

    // The five named settings.
    int TrackingMode() const { return trackingMode_.load(); }
    void SetTrackingMode(int mode) { trackingMode_.store(mode); }
    const std::u16string& Address() const { return address_; }
    void SetAddress(std::u16string address) { address_ = std::move(address); }
    std::uint16_t Port() const { return port_; }
    void SetPort(std::uint16_t port) { port_ = port; }
    int LocationSource() const { return locationSource_; }
    void SetLocationSource(int source) { locationSource_ = source; }
    int TimeSource() const { return timeSource_; }
    void SetTimeSource(int source) { timeSource_ = source; }

    // IRotorControl. `message` receives the failure text (UTF-8), if any.
    HRESULT Initiate(std::string& message);
    HRESULT Apply(const OrbitalApplyValues& values, std::string& message);
    // Any thread. Only in Direct tracking (mode 1): S_OK / E_FAIL as the
    // socket took the target; S_FALSE and nothing sent otherwise.
    HRESULT SetPosition(double azimuthDegrees, double elevationDegrees);
    // Any thread. Positions reach the host through its feedback interface,
    // so S_FALSE; but E_FAIL once a position request (or the connection
    // itself) has gone unanswered for the answer time: the position last
    // reported is no longer where the antenna is. The next answer reports
    // the position again, changed or not.
    HRESULT GetPosition();

    // IRotorControlTLETracking (texts UTF-8).
    HRESULT SetTLE(const std::string& name, const std::string& line1, const std::string& line2);
    HRESULT SetPositionOffset(double azimuthDegrees, double elevationDegrees);
    HRESULT SetControllerLocation(double longitudeDegrees, double latitudeDegrees, double altitudeMetres);
    HRESULT SetControllerTime(std::uint32_t unixSeconds);
    HRESULT SetTimeOffset(double seconds);
    HRESULT SetMinimumElevation(double degrees);
    HRESULT SetParkPosition(double azimuthDegrees, double elevationDegrees);

    // IRotorControlFeedback: the host's interface, or null to drop it.
    void SetFeedback(ComPtr<IMessageFeedback> feedback);

    // For tests.
    CBaseSocket& Socket() { return socket_; }
    OrbitalLoop& Loop() { return *loop_; }
    const OrbitalReplyHandler& Replies() const { return replies_; }
    bool Initiated() const { return initiated_; }
    const std::string& ElementSetText() const { return setup_.elementSet; }
    // The stored request texts.
    const std::string& PositionRequestText() const { return positionRequest_; }
    const std::vector<std::string>& TelemetryRequestTexts() const { return telemetryRequests_; }

private:
    // OrbitalLoopEvents
    void OnSocketReadable() override { socket_.OnReadable(); }
    void OnSocketWritable() override { socket_.OnWritable(); }
    void OnTimer(OrbitalTimer timer) override;
    void OnHostLookedUp(std::uint64_t ticket, std::vector<OrbitalAddress> addresses) override
    {
        socket_.OnHostLookedUp(ticket, addresses);
    }

    // BaseSocketOwner
    void OnConnected() override;
    void OnConnectionClosed() override;
    void OnMessage(const char* bytes, std::size_t length) override;

    // OrbitalReportSink (and the socket's reports)
    bool HasFeedback() const override;
    void ReportInformation(const std::string& text) override;
    void ReportError(const std::string& text) override;
    void ReportTargetPosition(double azimuthDegrees, double elevationDegrees) override;
    void ReportPositionAndDifference(double azimuthDegrees, double elevationDegrees, double azimuthDifferenceDegrees,
                                     double elevationDifferenceDegrees) override;
    bool PositionAnswered() override;
    ComPtr<IMessageFeedback> Feedback() const;

    HRESULT SendSet(const std::string& text) { return socket_.SendText(text, true) ? S_OK : E_FAIL; }
    void StartTimer(OrbitalTimer timer, std::chrono::milliseconds nominal);
    void SendRequests();

    // Declared first: the socket uses the loop until its own destruction.
    std::unique_ptr<OrbitalLoop> loop_;
    CBaseSocket socket_;
    OrbitalReplyHandler replies_;

    OrbitalSetup setup_; // the stored values the connection setup repeats
    std::atomic<int> trackingMode_{0};
    std::u16string address_ = u"192.168.1.1";
    std::uint16_t port_ = 7007;
    int locationSource_ = 0;
    int timeSource_ = 0;
    bool initiated_ = false;

    const std::string positionRequest_;
    const std::vector<std::string> telemetryRequests_;

    mutable std::mutex feedbackMutex_;
    ComPtr<IMessageFeedback> feedback_;

    // The position requests, and the connection while it is not up.
    AnswerWatch positionAnswers_{AnswerWatch::Kind::Asked};
    // GetPosition has answered E_FAIL since the last position came.
    std::atomic<bool> silenceTold_{false};
};
