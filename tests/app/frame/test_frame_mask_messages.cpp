// A document's horizon masks, merged by the engine, reach the frame as
// "masks loaded"; the frame tells every view that masks changed, so that the
// views computing passes search again, and still runs a mask editor's
// handler of the message.

#include "ui/AppMessages.h"
#include "ui/QtNotificationSink.h"
#include "frame_test_support.h"
#include "model/observers/ObserverRegistry.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

using apptest::DrainEvents;
using frametest::FrameFixture;
using frametest::TestView;

class FrameMaskMessagesTest : public FrameFixture {
protected:
    void TearDown() override
    {
        AttachNotificationSink(nullptr);
        FrameFixture::TearDown();
    }
};

TEST_F(FrameMaskMessagesTest, MergedDocumentMasksTellEveryViewThatMasksChanged)
{
    std::vector<TestView*> views = {AddMdi(QStringLiteral("passes")), AddFloating(QStringLiteral("radar"))};
    int editorCalls = 0;
    frame_->SetMessageHandler(UWM_HORIZON_MASKS_LOADED, [&](PrivateMessageEvent&) { ++editorCalls; });
    AttachNotificationSink(std::make_shared<QtNotificationSink>(frame_->Target(), [] {}));

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(R"(<HorizonMasks><HorizonMask NAME="Trees">)"
                                     R"(<Entry AZ="0" ALT="10"/><Entry AZ="360" ALT="10"/>)"
                                     R"(</HorizonMask></HorizonMasks>)"));
    ObserverRegistry registry;
    registry.Masks().MergeFromDocument(document.child("HorizonMasks"));
    DrainEvents();
    for (TestView* view : views)
        EXPECT_EQ(view->received, std::vector<uint32_t>{UWM_HORIZON_MASK_CHANGED}) << view->Name().toStdString();
    EXPECT_EQ(editorCalls, 1);

    // An empty element merges nothing and says nothing.
    pugi::xml_document empty;
    ASSERT_TRUE(empty.load_string("<HorizonMasks/>"));
    registry.Masks().MergeFromDocument(empty.child("HorizonMasks"));
    DrainEvents();
    for (TestView* view : views)
        EXPECT_EQ(view->received.size(), 1u);
    EXPECT_EQ(editorCalls, 1);
}

} // namespace
