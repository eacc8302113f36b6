// The observer editor and the views of the workspace: an apply on the
// "Properties" page reaches a real passes view through the frame's posts.

#include "observer_views_support.h"

#include <algorithm>

namespace {

using namespace obsedit;

TEST_F(ObserverEditorViews, APassesViewRecalculatesWhenAnAppliedMaskOrPositionChanges)
{
    ViewPasses* view = OpenPassesViewOf(2);
    ASSERT_NE(view, nullptr);
    // The frame's own reaction to a changed name or mask stays out: only what
    // the editor posts to the views reaches them.
    Editor()->Hooks().postToFrame = [this](uint32_t message, WParam w, LParam l, MessagePayload) {
        posts_.push_back({message, w, l, true});
    };
    struct Row {
        const char* what;
        const char* mask;
        const char* longitude;
        bool recalculates;
    };
    const Row rows[] = {
        {"a position alone", nullptr, "11", true},
        {"a new mask", "Hills", nullptr, true},
        {"back to no mask", "<None>", nullptr, true},
    };
    for (const Row& row : rows) {
        Select(Root());
        Select(ItemOf(Group("Home"), 2));
        if (row.longitude)
            Type(Page()->LongitudeField(), QString::fromUtf8(row.longitude));
        if (row.mask) {
            Page()->MaskChoice()->setCurrentText(QString::fromUtf8(row.mask));
            emit Page()->MaskChoice()->activated(Page()->MaskChoice()->currentIndex());
        }
        posts_.clear();
        const long before = view->HandOver().Worker().Recalculations();
        Key(Page()->NameField(), Qt::Key_Return);
        const bool posted = std::any_of(posts_.begin(), posts_.end(), [](const Post& post) {
            return post.message == UWM_OBSERVER_SETTINGS_CHANGED && !post.toFrame && post.wParam == MakeObserverId(2);
        });
        EXPECT_EQ(posted, row.recalculates) << row.what;
        if (row.recalculates) {
            EXPECT_TRUE(apptest::PumpUntil([&] { return view->HandOver().Worker().Recalculations() > before; }))
                << row.what;
            EXPECT_TRUE(apptest::PumpUntilSettled(*view)) << row.what;
        } else {
            EXPECT_FALSE(view->HandOver().Worker().RecalcEvent().IsSet()) << row.what;
            EXPECT_EQ(view->HandOver().Worker().Recalculations(), before) << row.what;
        }
        apptest::DrainEvents();
    }
    EXPECT_EQ(Find(2)->GetHorizonMaskName(), "");
}

} // namespace
