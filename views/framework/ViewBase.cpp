#include "views/framework/ViewBase.h"

#include "app/core/AppMessages.h"

#include <algorithm>
#include <cmath>

ViewBase::ViewBase(QWidget* parent) : QWidget(parent) {}

ViewBase::~ViewBase()
{
    target_->Close();
    StopWorkerThread();
}

void ViewBase::SetPaused(bool paused, double frozenJulianDate)
{
    if (paused && !paused_)
        pausedJulianDate_ = frozenJulianDate;
    paused_ = paused;
}

void ViewBase::SetSpeedIndex(int32_t index)
{
    speedIndex_ = std::clamp(index, -kMaxSpeedIndex, kMaxSpeedIndex);
}

void ViewBase::Accelerate()
{
    if (speedIndex_ + 1 < kMaxSpeedIndex + 1)
        ++speedIndex_;
}

void ViewBase::Decelerate()
{
    if (speedIndex_ - 1 > -(kMaxSpeedIndex + 1))
        --speedIndex_;
}

void ViewBase::SetTimeOffset(double value, ViewOffsetUnit unit)
{
    timeOffset_ = value;
    timeOffsetUnit_ = unit;
}

void ViewBase::AddTimeOffset(double seconds, bool signal)
{
    double add = 0.0;
    switch (timeOffsetUnit_) {
    case ViewOffsetUnit::Seconds: add = seconds; break;
    case ViewOffsetUnit::Minutes: add = seconds / 60.0; break;
    case ViewOffsetUnit::Hours: add = seconds / 3600.0; break;
    case ViewOffsetUnit::Days: add = seconds / 86400.0; break;
    case ViewOffsetUnit::Other: break;
    }
    if (std::isfinite(add))
        timeOffset_ += add;
    RefreshTimeControls();
    if (signal)
        RequestRecalc();
}

void ViewBase::StartWorker(std::function<void()> body)
{
    StopWorkerThread();
    stopEvent_.ResetEvent();
    workerFinishedEvent_.ResetEvent();
    worker_ = std::thread([this, body = std::move(body)] {
        body();
        workerFinishedEvent_.Set();
    });
}

void ViewBase::StopWorkerThread()
{
    stopEvent_.Set();
    if (worker_.joinable())
        worker_.join();
}

bool ViewBase::ExecuteCommand(const QString&, QString&)
{
    return false;
}

bool ViewBase::CanSave(bool* savesAsText) const
{
    if (savesAsText)
        *savesAsText = false;
    return false;
}

bool ViewBase::OnPrivateMessage(PrivateMessageEvent& message)
{
    switch (message.Message()) {
    case UWM_GP_DATA_CHANGED: OnGPDataChanged(); return true;
    case UWM_GLOBAL_OFFSET_CHANGED: OnGlobalOffsetChanged(); return true;
    case UWM_TIME_CHANGED: OnTimeChange(); return true;
    default: return false;
    }
}

void ViewBase::customEvent(QEvent* event)
{
    if (PrivateMessageEvent* message = AsPrivateMessage(event)) {
        OnPrivateMessage(*message);
        return;
    }
    QWidget::customEvent(event);
}
