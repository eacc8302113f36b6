// The views' picture bound without a window: within the limit nothing is
// released; beyond it the pictures of views not on screen go first, the
// longest unpainted first, then those on screen, never the one that has just
// taken its frame; the caches the views share count once; the bound is
// reported once until the total has come back under half the limit.

#include "model/core/Notifications.h"
#include "model/core/StringTable.h"
#include "views/framework/picture/PictureBudget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

class BudgetTestHolder final : public PictureHolder {
public:
    BudgetTestHolder(PictureBudget& budget, bool shown, bool releasable = true)
        : budget_(budget), shown_(shown), releasable_(releasable)
    {
        budget_.Add(*this);
    }
    ~BudgetTestHolder() { budget_.Remove(*this); }
    bool PictureShown() const override { return shown_; }
    bool ReleasePicture() override
    {
        if (!releasable_)
            return false;
        ++releases;
        budget_.SetHeld(*this, 0);
        return true;
    }
    int releases = 0;

private:
    PictureBudget& budget_;
    bool shown_;
    bool releasable_;
};

class BudgetTestLog final : public NotificationSink {
public:
    void Post(Notification notification) override { texts.push_back(notification.text); }
    std::vector<std::string> texts;
};

struct BudgetCase {
    const char* what;
    std::vector<bool> shown; // the holders, in the order they were last painted
    int64_t shared;
    int64_t limit;
    int keep;         // -1: none
    int unreleasable; // -1: none
    std::vector<int> released;
};

// Each holder takes 10 bytes.
const BudgetCase kBudgetCases[] = {
    {"within the limit", {true, false, true}, 0, 30, -1, -1, {}},
    {"the covered ones, longest unpainted first", {true, false, false, true}, 0, 25, -1, -1, {1, 2}},
    {"only as many as needed", {false, true, false}, 0, 20, -1, -1, {0}},
    {"then the shown, longest unpainted first", {true, false, true, true}, 0, 15, -1, -1, {1, 0, 2}},
    {"never the one that took its frame", {false, true}, 0, 5, 0, -1, {1}},
    {"the shared caches count", {true, false, false}, 25, 40, -1, -1, {1, 2}},
    {"one that cannot give it up is passed over", {false, false, true}, 0, 20, -1, 0, {1}},
};

TEST(PictureBudgetTest, ReleasesInOrderUntilTheTotalFits)
{
    for (const BudgetCase& c : kBudgetCases) {
        PictureBudget budget(c.limit);
        std::vector<std::unique_ptr<BudgetTestHolder>> holders;
        for (const bool shown : c.shown)
            holders.push_back(std::make_unique<BudgetTestHolder>(
                budget, shown, static_cast<int>(holders.size()) != c.unreleasable));
        for (auto& holder : holders) {
            budget.SetHeld(*holder, 10);
            budget.Used(*holder);
        }
        budget.AddShared(c.shared);
        const int released = budget.Enforce(c.keep >= 0 ? holders[static_cast<std::size_t>(c.keep)].get() : nullptr);
        std::vector<int> got;
        for (std::size_t i = 0; i < holders.size(); ++i)
            if (holders[i]->releases > 0)
                got.push_back(static_cast<int>(i));
        std::vector<int> want = c.released;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.what;
        EXPECT_EQ(released, static_cast<int>(c.released.size())) << c.what;
        const bool keptAlone = c.keep >= 0 && got.size() + 1 == holders.size();
        if (!keptAlone) {
            EXPECT_LE(budget.Total(), c.limit) << c.what;
        }
    }
}

TEST(PictureBudgetTest, AHolderThatGoesTakesItsBytesWithIt)
{
    PictureBudget budget(100);
    auto a = std::make_unique<BudgetTestHolder>(budget, true);
    BudgetTestHolder b(budget, true);
    budget.SetHeld(*a, 30);
    budget.SetHeld(b, 20);
    budget.SetHeld(b, 25);
    EXPECT_EQ(budget.Total(), 55);
    a.reset();
    EXPECT_EQ(budget.Total(), 25);
    budget.AddShared(40);
    budget.AddShared(-15);
    EXPECT_EQ(budget.Shared(), 25);
    EXPECT_EQ(budget.Total(), 50);
}

TEST(PictureBudgetTest, TheBoundIsReportedOnceUntilTheTotalFallsUnderHalf)
{
    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    const auto log = std::make_shared<BudgetTestLog>();
    AttachNotificationSink(log);
    PictureBudget budget(int64_t(4) << 20);
    BudgetTestHolder covered(budget, false);
    BudgetTestHolder shown(budget, true);
    const int64_t mb = int64_t(1) << 20;
    struct Step {
        int64_t coveredBytes, shownBytes;
        int reports;
    };
    const Step steps[] = {
        {3 * mb, 3 * mb, 1}, // over: reported
        {3 * mb, 3 * mb, 1}, // over again at once: not again
        {0, 3 * mb, 1},      // back within, above half: still not
        {3 * mb, 3 * mb, 1},
        {0, mb, 1},          // under half: armed again
        {3 * mb, 3 * mb, 2},
    };
    for (const Step& step : steps) {
        budget.SetHeld(covered, step.coveredBytes);
        budget.SetHeld(shown, step.shownBytes);
        budget.Enforce(&shown);
        EXPECT_EQ(budget.Reports(), step.reports);
    }
    AttachNotificationSink(previous);
    ASSERT_EQ(log->texts.size(), 2u);
    EXPECT_EQ(log->texts[0], FormatStringId(IDS_VIEW_PICTURES_BOUND, 4));
}

} // namespace
