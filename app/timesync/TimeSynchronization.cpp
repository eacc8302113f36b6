/*
 * Ties the client and the tool together and passes the frame's commands to them. The client is
 * made first because the tool is constructed with a reference to it, so the destructor takes them
 * down in reverse.
 */
#include "app/timesync/TimeSynchronization.h"

#include "ui/AppMessages.h"
#include "ui/PrivateMessages.h"
#include "app/timesync/Chronolink.h"

TimeSynchronization::TimeSynchronization(ProfileStore& profile, QWidget* frameWindow, ChronolinkClientOptions options)
    : QObject(frameWindow), client_(std::make_unique<ChronolinkClient>(profile, std::move(options)))
{
    tool_ = new CChronolink(*client_, profile, frameWindow);
    tool_->hide();
    client_->SetResultsReceiver(tool_, tool_);
}

TimeSynchronization::~TimeSynchronization()
{
    // If the tool was already destroyed elsewhere, the QPointer is null and the delete does
    // nothing.
    delete tool_.data();
    client_.reset();
}

void TimeSynchronization::SynchronizeNow()
{
    if (tool_)
        PostPrivateMessage(tool_, UWM_SYNCHRONIZE_TIME, 1, 0);
}

bool TimeSynchronization::ConnectForTool(std::function<void()> whenConnected)
{
    if (client_->IsChronolinkConnected())
        return true;
    // A failed connection drops whenConnected without calling it.
    client_->ConnectChronolink([whenConnected = std::move(whenConnected)](bool connected) {
        if (connected && whenConnected)
            whenConnected();
    });
    return false;
}
