// The recording IMessageFeedback the plug-in tests use: calls from many
// threads are all recorded; a closed gate holds callers until it opens.
#include "RecordingMessageFeedback.h"

#include "plugins/common/PluginText.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(RecordingFeedbackStress, CallsFromManyThreadsAreAllRecorded)
{
    RecordingMessageFeedback feedback;
    std::vector<std::thread> threads;
    // Four threads make 250 rounds of two calls each: 2000 records, of which 1000 are information
    // texts.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&feedback, t] {
            for (int i = 0; i < 250; ++i) {
                Bstr text = Bstr::Adopt(BstrFromUtf8("thread " + std::to_string(t)));
                feedback.ReportInformation(text.Get());
                feedback.ReportPosition(t, i);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(feedback.Records().size(), 2000u);
    EXPECT_EQ(feedback.Texts(RecordingMessageFeedback::Kind::Information).size(), 1000u);
}

TEST(RecordingFeedbackStress, ClosedGateHoldsTheCaller)
{
    RecordingMessageFeedback feedback;
    feedback.CloseGate();
    std::thread caller([&feedback] { feedback.ReportPositionAndDifference(1, 2, 3, 4); });
    // Makes sure the caller has reached the gate; otherwise the empty record list below might only
    // mean that its thread had not run yet.
    ASSERT_TRUE(feedback.WaitForBlockedCall());
    EXPECT_TRUE(feedback.Records().empty());
    feedback.OpenGate();
    // The held call is recorded only after the gate opens, and on the other thread, so the test
    // waits for the record before reading it.
    ASSERT_TRUE(feedback.WaitForRecords(1));
    caller.join();
    const auto records = feedback.Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].kind, RecordingMessageFeedback::Kind::PositionAndDifference);
    EXPECT_EQ(records[0].values[3], 4);
}

TEST(RecordingFeedback, AnswersItsInterfacesAndCountsReferences)
{
    // Lives on the stack and starts without references, so a count that falls back to 0 must not
    // delete it.
    RecordingMessageFeedback feedback;
    ComPtr<IMessageFeedback> held;
    // A successful QueryInterface adds the reference that held then owns, hence the count of 1.
    EXPECT_EQ(static_cast<IUnknown&>(feedback).QueryInterface(IID_IMessageFeedback, held.PutVoid()), S_OK);
    EXPECT_EQ(feedback.References(), 1u);
    ComPtr<IUnknown> other;
    EXPECT_EQ(feedback.QueryInterface(IID_IClassFactory, other.PutVoid()), E_NOINTERFACE);
    held.Reset();
    // Zero also shows that the refused interface request above left no reference behind.
    EXPECT_EQ(feedback.References(), 0u);
    EXPECT_EQ(feedback.Reserved1(), E_NOTIMPL);
}

} // namespace
