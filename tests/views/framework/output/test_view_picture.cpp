// The pictures a view draws into: bounded, and a picture beyond the bounds
// refused and reported once, never attempted (a frame of 20000 x 20000 pixels
// from a document once made a view allocate gigabytes).

#include "model/core/Notifications.h"
#include "views/framework/output/ViewPicture.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Keeps the text of each posted notification in order of arrival. The mutex covers both methods,
// so a post from another thread cannot meet a read halfway.
class Reports final : public NotificationSink {
public:
    void Post(Notification notification) override
    {
        std::lock_guard guard(mutex_);
        texts_.push_back(notification.text);
    }
    std::vector<std::string> Texts() const
    {
        // Returns a copy made under the lock, so the caller may index it while further posts
        // arrive.
        std::lock_guard guard(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> texts_;
};

class ViewPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sink is shared by the whole process: the one found here is kept and put back in
        // TearDown, so other tests do not post into this fixture's list.
        previous_ = AttachedNotificationSink();
        AttachNotificationSink(reports_);
    }
    void TearDown() override { AttachNotificationSink(previous_); }

    std::shared_ptr<Reports> reports_ = std::make_shared<Reports>();
    std::shared_ptr<NotificationSink> previous_;
};

TEST_F(ViewPictureTest, SizesTable)
{
    struct Case {
        const char* what;
        QSize size;
        QImage::Format format;
        bool allowed;
    };
    // Two limits meet here, the side and the bytes. 8192 x 8192 x 4 is 268435456 bytes, and 16384
    // x 16384 x 1 is the same number, so both pass; one more row of 8192 pixels adds 32768 bytes
    // and is refused. An empty or negative size is refused as well.
    const Case cases[] = {
        {"a window", QSize(1920, 1080), QImage::Format_ARGB32_Premultiplied, true},
        {"the longest side", QSize(kMaxPictureSide, 100), QImage::Format_ARGB32_Premultiplied, true},
        {"one pixel longer", QSize(kMaxPictureSide + 1, 100), QImage::Format_ARGB32_Premultiplied, false},
        {"20000 x 20000 from a document", QSize(20000, 20000), QImage::Format_ARGB32_Premultiplied, false},
        {"a map 999999 pixels tall", QSize(800, 999999), QImage::Format_RGB32, false},
        {"8192 square at four bytes is the most bytes", QSize(8192, 8192), QImage::Format_ARGB32, true},
        {"8192 x 8193 at four bytes is one row too many", QSize(8192, 8193), QImage::Format_ARGB32, false},
        {"16384 square of one byte a pixel", QSize(kMaxPictureSide, kMaxPictureSide), QImage::Format_Alpha8, true},
        {"empty", QSize(0, 100), QImage::Format_ARGB32, false},
        {"negative", QSize(-5, 100), QImage::Format_ARGB32, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PictureSizeAllowed(c.size, c.format), c.allowed) << c.what;
}

TEST_F(ViewPictureTest, ARefusedPictureIsReportedOnceAndNeverAllocated)
{
    const QSize huge(20000, 20000);
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_TRUE(AllocatePicture(huge, QImage::Format_ARGB32_Premultiplied, "map").isNull());
    // ASSERT and not EXPECT, because the next lines index the first text and must not run on an
    // empty list.
    ASSERT_EQ(reports_->Texts().size(), 1u) << "one report while the same size keeps being refused";
    EXPECT_NE(reports_->Texts()[0].find("20000 x 20000"), std::string::npos) << reports_->Texts()[0];
    EXPECT_NE(reports_->Texts()[0].find("map"), std::string::npos) << reports_->Texts()[0];

    // A picture that fits is made, and a later refusal is told again.
    const QImage fits = AllocatePicture(QSize(640, 480), QImage::Format_ARGB32_Premultiplied, "map");
    EXPECT_EQ(fits.size(), QSize(640, 480));
    EXPECT_TRUE(AllocatePicture(huge, QImage::Format_ARGB32_Premultiplied, "map").isNull());
    // The successful 640 x 480 picture lies between the two refusals of the same size and name, so
    // the count goes from 1 to 2.
    EXPECT_EQ(reports_->Texts().size(), 2u);
}

TEST_F(ViewPictureTest, AnEmptyPictureIsNoFault)
{
    // An empty size gives a null picture like an oversized one, but nothing is posted.
    EXPECT_TRUE(AllocatePicture(QSize(0, 0), QImage::Format_ARGB32, "clock").isNull());
    EXPECT_TRUE(reports_->Texts().empty());
}

} // namespace
