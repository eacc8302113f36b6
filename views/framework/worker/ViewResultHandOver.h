#pragma once
// The worker side of a view and the hand-over of its results: the worker
// thread (ViewWorker) with its four events and the group lock, the settings
// lock, the target the worker posts to, and the result the window shows.
//
// The recalculation protocol: on every wake-up the worker takes the group
// lock only to commit the view's edited settings (its CommitEditedSettings)
// and to take a snapshot of its groups, computes outside every lock the
// user-interface thread takes (its Compute), and posts the result as one
// immutable std::shared_ptr<const ViewResult> in the refresh event
// (UWM_RESULTS_READY); the window swaps it in (TakeResult) and never waits.
//
// Threads: Start*, TakeResult, CurrentResult: user-interface thread.
// Publish, PublishProgress: the worker. The locks and events: any thread.

#include "ui/PrivateMessages.h"
#include "views/framework/ViewPart.h"
#include "views/framework/worker/ViewObjects.h"
#include "views/framework/worker/ViewResult.h"
#include "views/framework/worker/ViewWorker.h"

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

class ViewBase;

class ViewResultHandOver : public ViewPart {
public:
    explicit ViewResultHandOver(ViewBase& view);

    ViewWorker& Worker() { return worker_; }
    const ViewWorker& Worker() const { return worker_; }
    // Runs body on the worker thread; the worker-finished event is set when
    // it returns. The body watches the stop event.
    void StartWorker(std::function<void()> body);
    // Starts the worker with the recalculation protocol: on every wake-up
    // the view's CommitEditedSettings and a snapshot of groups under the
    // group lock, the view's Compute outside it, then the result goes to the
    // window without the objects removed meanwhile.
    void StartRecalculationWorker(ViewObjectGroups& groups);
    // Worker thread: the result travels in the refresh event; nothing here
    // waits for the window.
    void Publish(std::shared_ptr<const ViewResult> result);
    // Worker thread, during a long computation: the view's date moves on to
    // the present view time (so the title's clock keeps going) and partial,
    // when not null, is shown as the result so far.
    void PublishProgress(std::shared_ptr<const ViewResult> partial);
    // User-interface thread, the refresh event: a result it carries is
    // swapped in (filtered again for objects removed since it was
    // published) and the view's OnResult follows; a computation without a
    // result keeps the one shown. False when the message carries no result
    // slot at all.
    bool TakeResult(PrivateMessageEvent& message);
    // The result the window shows (the last one published), or null.
    const std::shared_ptr<const ViewResult>& CurrentResult() const { return result_; }
    // User-interface thread: the window shows result instead (a copy of
    // the one shown that holds less), without the view's OnResult.
    void ReplaceResult(std::shared_ptr<const ViewResult> result) { result_ = std::move(result); }

    // Guards the committed settings and the view date.
    std::recursive_mutex& SettingsLock() const { return settingsLock_; }
    // Where the worker posts to the view; closed when the view goes.
    const MessageTargetPtr& Target() const { return target_.Get(); }

private:
    mutable std::recursive_mutex settingsLock_;
    std::shared_ptr<const ViewResult> result_;
    ViewWorker worker_;
    OwnedMessageTarget target_;
};
