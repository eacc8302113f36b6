#include "views/framework/worker/ViewResultHandOver.h"

#include "ui/AppMessages.h"
#include "views/framework/ViewBase.h"

ViewResultHandOver::ViewResultHandOver(ViewBase& view) : ViewPart(view), target_(&view) {}

void ViewResultHandOver::StartWorker(std::function<void()> body)
{
    worker_.StartBody(std::move(body));
}

void ViewResultHandOver::StartRecalculationWorker(ViewObjectGroups& groups)
{
    worker_.Start([this, &groups] {
        worker_.Recalculate([this] { view_.CommitEditedSettings(); }, [&groups] { return groups.TakeSnapshot(); },
                            [this](const ViewObjectSnapshot& snapshot) { return view_.Compute(snapshot); },
                            [this](std::shared_ptr<const ViewResult> result) { Publish(std::move(result)); });
    });
}

void ViewResultHandOver::Publish(std::shared_ptr<const ViewResult> result)
{
    // Worker thread: the result travels in the refresh event; nothing here
    // waits for the window.
    Target()->Post(UWM_RESULTS_READY, 0, 0, MessagePayload::Of(FilterRemoved(std::move(result))));
}

void ViewResultHandOver::PublishProgress(std::shared_ptr<const ViewResult> partial)
{
    view_.Time().AdvanceViewDate();
    Publish(std::move(partial));
}

bool ViewResultHandOver::TakeResult(PrivateMessageEvent& message)
{
    auto* result = message.PayloadAs<std::shared_ptr<const ViewResult>>();
    if (!result)
        return false;
    // A computation without a result keeps the one shown.
    if (*result) {
        // Removed since it was published: filtered again on swapping in.
        result_ = FilterRemoved(std::move(*result));
        view_.OnResult();
    }
    return true;
}
