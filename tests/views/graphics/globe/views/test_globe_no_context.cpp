// A display without OpenGL: the globe opens, stays empty, keeps answering
// and says so once in the message log.

#include "view_base_support.h"

#include "model/core/Notifications.h"
#include "views/graphics/GraphicServices.h"
#include "views/graphics/globe/ViewSphericalOpenGL.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

// Records the text of each notification posted while it is attached, so the test can count how
// often one warning appeared. The test swaps it in, makes the globe draw several frames without
// OpenGL, puts the former sink back and then counts.
class CapturedTexts final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        // Post and the count take the same lock, so a text can arrive from another thread during a
        // count.
        std::lock_guard lock(mutex_);
        texts_.push_back(notification.text);
    }
    size_t CountContaining(const std::string& part) const
    {
        std::lock_guard lock(mutex_);
        return size_t(std::count_if(texts_.begin(), texts_.end(),
                                    [&](const std::string& t) { return t.find(part) != std::string::npos; }));
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

class NoContextTest : public ViewFixture {};

} // namespace

TEST_F(NoContextTest, TheGlobeStaysEmptyAndWarnsOnce)
{
    const std::shared_ptr<NotificationSink> previous = AttachedNotificationSink();
    const auto captured = std::make_shared<CapturedTexts>();
    // Attached before the view exists, so that a warning from its very first frame is caught too.
    AttachNotificationSink(captured);
    auto* view = new ViewSphericalOpenGL();
    workspace_->CreateViewFrame(view, false, QStringLiteral("Globe"));
    view->parentWidget()->resize(500, 400);
    Drain();
    // Matching the view's size as well rules out a frame drawn before the resize.
    ASSERT_TRUE(PumpUntil([&] {
        auto f = view->CurrentFrame();
        return f && f->noContext && f->rect.size() == view->size();
    }));
    // Three more frames, each awaited before the next request, give the warning three chances to
    // repeat; without them the final count of 1 would not show that it comes once.
    for (int i = 0; i < 3; ++i) {
        const auto old = view->CurrentFrame();
        view->HandOver().Worker().RequestRecalc();
        ASSERT_TRUE(PumpUntil([&] { return view->CurrentFrame() != old; }));
    }
    const auto frame = view->CurrentFrame();
    EXPECT_TRUE(frame->image.isNull());
    EXPECT_FALSE(frame->matrices.valid);
    EXPECT_EQ(view->SurfaceText(QPoint(250, 200)), QStringLiteral("- -"));
    // Painting the empty globe: the window's colour, as any view before its
    // first picture, not the black of space.
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.pixelColor(shot.rect().center()), view->palette().color(QPalette::Window));
    AttachNotificationSink(previous);
    EXPECT_EQ(captured->CountContaining("no OpenGL context"), 1u);
}
