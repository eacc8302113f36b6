// The telemetry stream's event-stream reader: line ends, fields, events
// split at every byte boundary, and the bounds on unended text.
#include "plugins/meos/ServerSentEventBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The defaulted comparison checks all three strings, so a wrong type or id fails a test just as
// wrong data does.
struct Event {
    std::string type, data, id;
    bool operator==(const Event&) const = default;
};

// GoogleTest uses this operator to print events when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Event& e)
{
    return out << "{" << e.type << "|" << e.data << "|" << e.id << "}";
}

// Feeds the chunks one by one and collects every event.
std::vector<Event> Feed(ServerSentEventBuffer& buffer, const std::vector<std::string>& chunks)
{
    std::vector<Event> events;
    for (const std::string& chunk : chunks) {
        buffer.Append(chunk);
        // One chunk can complete several events, so the buffer is drained before the next chunk
        // goes in. ClearEvent has to follow each event, or its type and data would run into the
        // next one; the id outlives it.
        while (buffer.NextEvent()) {
            events.push_back({buffer.Type(), buffer.Data(), buffer.Id()});
            buffer.ClearEvent();
        }
    }
    return events;
}

std::vector<Event> FeedWhole(const std::string& text)
{
    ServerSentEventBuffer buffer;
    return Feed(buffer, {text});
}

// Rewrites each LF as the given line end, so one sample text serves all three styles.
std::string WithEnds(const std::string& lfText, const std::string& end)
{
    std::string out;
    for (char c : lfText) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

const std::string kStream = "event: status\n"
                            "id: 7\n"
                            "data: {\"a\":1}\n"
                            "\n"
                            ": a comment\n"
                            "retry: 3000\n"
                            "event: log\n"
                            "data:first\n"
                            "data: second\n"
                            "\n"
                            "data: third\n"
                            "\n";

// Each data line adds its value and an LF, so the second event holds two lines. The comment and
// retry lines leave no trace. The id 7 is sent once and stays for the later events, while the type
// is empty again in the third.
const std::vector<Event> kEvents = {
    {"status", "{\"a\":1}\n", "7"},
    {"log", "first\nsecond\n", "7"},
    {"", "third\n", "7"},
};

TEST(ServerSentEventBuffer, EveryLineEndStyleGivesTheSameEvents)
{
    // On failure the message shows the character codes; for the one-character ends the second
    // number is the terminating zero.
    for (const char* end : {"\n", "\r", "\r\n"})
        EXPECT_EQ(FeedWhole(WithEnds(kStream, end)), kEvents) << "line end " << int(end[0]) << int(end[1]);
}

TEST(ServerSentEventBuffer, EventsSplitAtEveryByteBoundary)
{
    for (const char* end : {"\n", "\r", "\r\n"}) {
        const std::string text = WithEnds(kStream, end);
        // Both ends are included, so an empty chunk is tried too. The hard cut is between CR and
        // LF: taken as two line ends, the pair would make a blank line and end the event too
        // early.
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            ServerSentEventBuffer buffer;
            EXPECT_EQ(Feed(buffer, {text.substr(0, cut), text.substr(cut)}), kEvents)
                << "line end " << int(end[0]) << " cut at " << cut;
        }
        // And one byte at a time.
        std::vector<std::string> bytes;
        for (char c : text)
            bytes.emplace_back(1, c);
        ServerSentEventBuffer buffer;
        EXPECT_EQ(Feed(buffer, bytes), kEvents);
    }
}

TEST(ServerSentEventBuffer, PartialLineWaitsForTheRest)
{
    ServerSentEventBuffer buffer;
    // The first chunk stops inside a line and the second ends that line, but an event is complete
    // only at the blank line in the third.
    EXPECT_TRUE(Feed(buffer, {"data: {\"na"}).empty());
    EXPECT_TRUE(Feed(buffer, {"me\":1}\n"}).empty());
    const auto events = Feed(buffer, {"\n"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "{\"name\":1}\n");
}

TEST(ServerSentEventBuffer, FieldsAndValues)
{
    // A blank line gives an event even when no data came before it, as the id-only and "Data"
    // cases show; a reader of these events has to expect empty data.
    struct Case {
        const char* text;
        Event expected;
    } cases[] = {
        {"data:x\n\n", {"", "x\n", ""}},
        {"data: x\n\n", {"", "x\n", ""}},
        {"data:  x\n\n", {"", " x\n", ""}},   // only one blank goes
        {"data\n\n", {"", "\n", ""}},          // no colon: the whole line names the field
        {"data:\n\n", {"", "\n", ""}},
        {"data: a:b\n\n", {"", "a:b\n", ""}},  // the first colon splits
        {"event:status\ndata: 1\n\n", {"status", "1\n", ""}},
        {"id: 42\n\n", {"", "", "42"}},
        {":comment\nretry: 10\nretry: x\nfoo: bar\ndata: 1\n\n", {"", "1\n", ""}},
        {"Data: 1\n\n", {"", "", ""}},         // field names are exact
    };
    for (const Case& c : cases) {
        const auto events = FeedWhole(c.text);
        ASSERT_EQ(events.size(), 1u) << c.text;
        EXPECT_EQ(events[0], c.expected) << c.text;
    }
}

TEST(ServerSentEventBuffer, TypeAndDataAreClearedButTheIdStays)
{
    const auto events = FeedWhole("event: a\nid: 1\ndata: x\n\ndata: y\n\n");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1], (Event{"", "y\n", "1"}));
}

TEST(ServerSentEventBuffer, FirstCrLfAnywhereWinsOverAnEarlierLoneEnd)
{
    // Mixed line ends: the first CR LF pair is the line end, so the LF
    // before it stays inside the line.
    const auto events = FeedWhole("data: a\ndata: b\r\n\r\n");
    ASSERT_EQ(events.size(), 1u);
    // The whole line is "data: a", LF, "data: b". It is split at its first colon, so the second
    // "data: " remains as part of the value.
    EXPECT_EQ(events[0].data, "a\ndata: b\n");
}

TEST(ServerSentEventBuffer, NulByteCutsTheChunk)
{
    ServerSentEventBuffer buffer;
    // The length 13 is needed because a plain C string would already stop at the NUL. The cut
    // drops "cd" and both line ends, so "data: ab" stays an unended line until the next chunk ends
    // it.
    auto events = Feed(buffer, {std::string("data: ab\0cd\n\n", 13)});
    EXPECT_TRUE(events.empty());
    events = Feed(buffer, {"\n\n"});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data, "ab\n");
}

TEST(ServerSentEventBuffer, LineWithoutEndPastTheBoundOverflows)
{
    ServerSentEventBuffer buffer;
    const std::string piece(64 * 1024, 'x');
    bool taken = buffer.Append("data: ");
    // Stops at the first refused piece, so the exact bound is left open as long as it lies below 2
    // MiB.
    for (int i = 0; i < 32 && taken; ++i) // up to 2 MiB
        taken = buffer.Append(piece);
    EXPECT_FALSE(taken);
    EXPECT_TRUE(buffer.Overflowed());
    EXPECT_FALSE(buffer.NextEvent());
    // An overflow lasts: even a proper line end is refused afterwards.
    EXPECT_FALSE(buffer.Append("\n\n"));
}

TEST(ServerSentEventBuffer, EndlessDataFieldOverflows)
{
    ServerSentEventBuffer buffer;
    // Each line is properly ended, but no blank line follows, so the event never completes while
    // its data grows by 1001 characters a line, up to about 2 MB.
    const std::string line = "data: " + std::string(1000, 'y') + "\n";
    bool event = false;
    for (int i = 0; i < 2000 && !buffer.Overflowed(); ++i) {
        buffer.Append(line);
        event = event || buffer.NextEvent();
    }
    EXPECT_FALSE(event);
    EXPECT_TRUE(buffer.Overflowed());
}

TEST(ServerSentEventBuffer, ManyEventsInOneChunk)
{
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "data: " + std::to_string(i) + "\n\n";
    // All the text goes in with a single Append, about 11 kB, and must come out as separate events
    // in order.
    const auto events = FeedWhole(text);
    ASSERT_EQ(events.size(), 1000u);
    EXPECT_EQ(events[999].data, "999\n");
}

} // namespace
