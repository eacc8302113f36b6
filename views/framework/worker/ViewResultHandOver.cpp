#include "views/framework/worker/ViewResultHandOver.h"

#include "ui/AppMessages.h"
#include "ui/CommandState.h"
#include "views/framework/ViewBase.h"
#include "views/framework/worker/Reclaimer.h"

namespace {

// A result this large is freed on the reclaimer's thread, whoever lets it go
// last (the window swapping in the next one, its list, a print job).
constexpr size_t kReclaimedResultBytes = size_t{1} << 20;

std::shared_ptr<const ViewResult> FreedOffTheWindow(std::shared_ptr<const ViewResult> result)
{
    const size_t bytes = result ? result->Footprint() : 0;
    if (bytes < kReclaimedResultBytes)
        return result;
    // Counts nothing towards a trim: the next result takes that memory again,
    // and malloc_trim holds the allocator's locks, stalling the window's
    // allocations for up to a second. A large view going calls for the trim.
    return FreedByReclaimer(std::move(result), 0);
}

} // namespace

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
    result = FilterRemoved(std::move(result));
    if (result)
        view_.IndexResult(*result);
    Target()->Post(UWM_RESULTS_READY, 0, 0, MessagePayload::Of(FreedOffTheWindow(std::move(result))));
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
        // Removed since it was published: filtered again on swapping in. The
        // result shown before goes once the view has let go of it too; a
        // large one is freed on the reclaimer's thread.
        std::shared_ptr<const ViewResult> shown = std::move(*result);
        if (shown->HasRemoved())
            shown = FreedOffTheWindow(shown->WithoutRemoved());
        result_ = std::move(shown);
        view_.OnResult();
        // What the view can print or save may have come or gone with it.
        NotifyCommandStateChanged();
    }
    return true;
}
