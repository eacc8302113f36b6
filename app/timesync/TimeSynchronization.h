#pragma once
// What the main frame owns for time synchronisation: the connection to the
// helper (ChronolinkClient) and the tool (CChronolink), made together when the
// frame's window is made, with the tool's events wired to it. The frame's two
// time commands, its menu shield and its close call the members below.
//
// Destroyed with the frame: the tool first (it writes its settings, and the
// server list when edited), then the connection (the helper's input closes).
//
// User-interface thread.

#include "app/timesync/ChronolinkClient.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CChronolink;
class ProfileStore;
class QWidget;

class TimeSynchronization final : public QObject {
    Q_OBJECT
public:
    // `frameWindow` is the tool's parent and this object's; `profile` (the
    // application's settings) outlives both.
    TimeSynchronization(ProfileStore& profile, QWidget* frameWindow, ChronolinkClientOptions options = {});
    ~TimeSynchronization() override;

    // The tool (hidden until shown), or null once it is gone.
    CChronolink* Tool() const { return tool_; }
    ChronolinkClient& Client() { return *client_; }

    // "Synchronize time" (command 32776): UWM_SYNCHRONIZE_TIME with 1 to the tool.
    void SynchronizeNow();
    // "Automated time synchronization..." (command 32775): true when
    // connected, and only then the frame shows the tool. Otherwise the
    // helper starts without waiting, and `whenConnected` runs once it is
    // connected (the frame passes the tool's showing).
    bool ConnectForTool(std::function<void()> whenConnected = {});
    bool IsConnected() const { return client_->IsChronolinkConnected(); }
    // The two commands carry the shield (see ChronolinkClient::ShowsShield).
    bool ShowsShield() const { return client_->ShowsShield(); }
    // The frame's close: waits for a running exchange with the event loop
    // alive; nothing starts afterwards.
    void WaitForSyncEnd() { client_->WaitForSyncEnd(); }

private:
    std::unique_ptr<ChronolinkClient> client_;
    QPointer<CChronolink> tool_;
};
