// The wire rules without sockets: message framing and the 1024-character
// rule, the wire encoding, the login checks, queue commands, reply lines,
// and the local conversation server's lines and numbers.

#include "app/remote/DdeProtocol.h"
#include "app/remote/RemoteProtocol.h"
#include "model/objects/TrackableObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exercises the wire parsers and formatters directly on byte strings, mostly through tables that
// print the failing input. FeedAll collects what a single Feed call completes, and its callback
// returns true so the reader carries on to the next message. The framing readers keep unfinished
// bytes between calls, so the feeds within a test depend on their order. The login, queue, reply
// and number functions are called afresh for each input.
std::vector<std::string> FeedAll(remote::NulMessageReader& reader, std::string_view bytes)
{
    std::vector<std::string> messages;
    reader.Feed(bytes, [&](std::string m) {
        messages.push_back(std::move(m));
        return true;
    });
    return messages;
}

TEST(NulMessageReader, FramesAndLimits)
{
    using namespace std::string_literals;
    remote::NulMessageReader reader;
    // The s suffix matters: a plain literal converted to a view would end at the first NUL, and
    // neither message would be complete.
    EXPECT_EQ(FeedAll(reader, "a|1\0b|2\0"s), (std::vector<std::string>{"a|1", "b|2"}));
    EXPECT_TRUE(FeedAll(reader, "par").empty());
    EXPECT_EQ(reader.PendingBytes(), 3u);
    EXPECT_EQ(FeedAll(reader, "t\0"s), (std::vector<std::string>{"part"}));
    // Over the limit in one receive: an empty message.
    EXPECT_EQ(FeedAll(reader, std::string(1500, 'x') + '\0'), (std::vector<std::string>{""}));
    // Exactly the limit passes.
    EXPECT_EQ(FeedAll(reader, std::string(1024, 'y') + '\0').at(0).size(), 1024u);
    // In pieces: what came after the last clearing.
    EXPECT_TRUE(FeedAll(reader, std::string(600, 'a')).empty());
    // 600 + 600 passes 1024 before any NUL has come, so the second piece is dropped along with the
    // first. The reader does not remember the overflow: the next NUL ends a normal message,
    // "tail".
    EXPECT_TRUE(FeedAll(reader, std::string(600, 'b')).empty());
    EXPECT_EQ(reader.PendingBytes(), 0u);
    EXPECT_EQ(FeedAll(reader, "tail\0"s), (std::vector<std::string>{"tail"}));
    // 1024 characters of two bytes each are 2048 bytes and still fit.
    std::string wide;
    for (int i = 0; i < 1024; ++i)
        wide += "\xC3\xA9";
    EXPECT_EQ(FeedAll(reader, wide + '\0').at(0), wide);
    // Stopping discards the rest.
    std::vector<std::string> seen;
    reader.Feed("one\0two\0"s, [&](std::string m) {
        seen.push_back(m);
        return false;
    });
    EXPECT_EQ(seen, (std::vector<std::string>{"one"}));
}

TEST(WireText, Utf8KeptOtherwiseWindows1252)
{
    EXPECT_EQ(remote::DecodeWireText("caf\xC3\xA9"), "caf\xC3\xA9");
    // A lone E9 is not valid UTF-8, so the text is read as Windows-1252 and comes back re-encoded
    // as C3 A9. Byte 80 below is the euro sign in that code page, which tells it apart from
    // Latin-1, where it is a control character.
    EXPECT_EQ(remote::DecodeWireText("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(remote::DecodeWireText("\x80"), "\xE2\x82\xAC");
    // Characters are counted as UTF-16 units for valid UTF-8, and one per byte otherwise: "ab"
    // plus a stray C3 gives 3.
    EXPECT_EQ(remote::WireCharacterCount("abc"), 3u);
    EXPECT_EQ(remote::WireCharacterCount("\xF0\x9F\x98\x80"), 2u); // a surrogate pair
    EXPECT_EQ(remote::WireCharacterCount("ab\xC3"), 3u);            // unfinished sequence
    EXPECT_EQ(remote::WireCharacterCount("\xE9\xE9"), 2u);
}

TEST(LoginAnswer, ChecksInOrder)
{
    using R = remote::LoginResult;
    // "bad,bad,id" fails on both names and reports BadUser, so the user is checked before the
    // password. Comparison is exact in case and blanks, and a fourth field is ignored. The
    // identifier is handed back even when the login is refused, provided the answer had one.
    struct Case {
        const char* answer;
        const char* user;
        const char* password;
        R expected;
        const char* identifier;
    } cases[] = {
        {"user,pass", "user", "pass", R::InvalidResponse, ""},
        {"", "user", "pass", R::InvalidResponse, ""},
        {"user,pass,", "user", "pass", R::BlankIdentifier, ""},
        {"user,pass,id", "user", "", R::NotConfigured, "id"},
        {"user,pass,id", "", "pass", R::NotConfigured, "id"},
        {"bad,bad,id", "user", "pass", R::BadUser, "id"},
        {"User,pass,id", "user", "pass", R::BadUser, "id"},
        {"user,bad,id", "user", "pass", R::BadPassword, "id"},
        {"user,pass ,id", "user", "pass", R::BadPassword, "id"},
        {"user,pass,id", "user", "pass", R::Accepted, "id"},
        {"user,pass,id,more", "user", "pass", R::Accepted, "id"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so an identifier left from the row before cannot satisfy the check.
        std::string identifier;
        EXPECT_EQ(remote::CheckLoginAnswer(c.answer, c.user, c.password, identifier), c.expected) << c.answer;
        EXPECT_EQ(identifier, c.identifier) << c.answer;
    }
    EXPECT_STREQ(remote::LoginReply(R::BadUser), "401 Login invalid");
    EXPECT_STREQ(remote::LoginReply(R::BadPassword), "402 Login invalid");
    // No text at all: the peer just sees the connection close.
    EXPECT_STREQ(remote::LoginReply(R::NotConfigured), "");
    EXPECT_TRUE(remote::ConstantTimeEquals("secret", "secret"));
    EXPECT_FALSE(remote::ConstantTimeEquals("secret", "secreT"));
    EXPECT_FALSE(remote::ConstantTimeEquals("secret", "secret "));
}

TEST(QueueCommand, Parsing)
{
    using K = remote::QueueCommand::Kind;
    // Keywords ignore case and surrounding blanks but must match whole, so LIMITS is invalid. The
    // number is read from its leading digits: " 7x" gives 7, and "abc" gives 0 yet still counts as
    // a limit. -1 is accepted, -2 is not.
    struct Case {
        const char* arguments;
        K kind;
        int limit;
    } cases[] = {
        {"CLEAR", K::Clear, 0}, {" clear |x", K::Clear, 0}, {"LIMIT|2", K::Limit, 2},
        {"LIMIT|-1", K::Limit, -1}, {"LIMIT|-2", K::Invalid, 0}, {"LIMIT|abc", K::Limit, 0},
        {"LIMIT| 7x", K::Limit, 7}, {"LIMIT", K::Invalid, 0}, {"LIMITS|1", K::Invalid, 0}, {"", K::Invalid, 0},
    };
    for (const Case& c : cases) {
        const remote::QueueCommand q = remote::ParseQueueCommand(c.arguments);
        EXPECT_EQ(q.kind, c.kind) << c.arguments;
        if (q.kind == K::Limit) {
            EXPECT_EQ(q.limit, c.limit) << c.arguments;
        }
    }
}

TEST(ReplyLine, FieldsAndSplitting)
{
    std::string keyword, arguments;
    EXPECT_FALSE(remote::SplitCommandLine("nobar", keyword, arguments));
    // The split is at the first bar; later bars stay in the arguments. Only the arguments lose
    // their outer blanks.
    ASSERT_TRUE(remote::SplitCommandLine(" TLE | GETTLE|1 ", keyword, arguments));
    EXPECT_EQ(keyword, " TLE ");
    EXPECT_EQ(arguments, "GETTLE|1");
    // An empty text drops out together with its bar, giving no "||".
    EXPECT_EQ(remote::FormatReplyLine(true, "QUEUE", "", "CLEAR"), "1|QUEUE|CLEAR");
    EXPECT_EQ(remote::FormatReplyLine(false, "GP", "text", "GET|1"), "0|GP|text|GET|1");
}

TEST(DdeLines, ReaderAndParser)
{
    dde::LineReader reader;
    std::vector<std::pair<std::string, bool>> lines;
    const auto feed = [&](std::string_view bytes) {
        // The line is a view that owns no bytes, so it is copied for the checks made after Feed
        // returns.
        reader.Feed(bytes, [&](std::string_view line, bool tooLong) {
            lines.emplace_back(std::string(line), tooLong);
            return true;
        });
    };
    feed("CONNECT 25544\r\nREQ");
    feed("UEST AOSLOS\n");
    feed(std::string(5000, 'x'));
    // A line without an end must not grow the buffer: of 5000 bytes, at most one more than the
    // limit is held. The line is still reported once, flagged as too long, and the POKE after it
    // reads normally.
    EXPECT_LE(reader.PendingBytes(), dde::kMaxLineBytes + 1);
    feed("\nPOKE OBSPOS 1 2 3\n");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].first, "CONNECT 25544");
    EXPECT_EQ(lines[1].first, "REQUEST AOSLOS");
    EXPECT_TRUE(lines[2].second);
    EXPECT_FALSE(lines[3].second);

    using K = dde::Transaction::Kind;
    // Verbs are case-sensitive and need an item; the item keeps the case it was sent in.
    struct Case {
        const char* line;
        K kind;
        const char* item;
    } cases[] = {
        {"CONNECT 25544", K::Connect, "25544"}, {"REQUEST AOSLOS", K::Request, "AOSLOS"},
        {"REQUEST aoslos", K::Request, "aoslos"}, {"ADVISE START DATA", K::AdviseStart, "DATA"},
        {"ADVISE STOP DATA", K::AdviseStop, "DATA"}, {"POKE OBSPOS 1 2 3", K::Poke, "OBSPOS"},
        {"connect 25544", K::Unknown, ""}, {"CONNECT", K::Unknown, ""}, {"", K::Unknown, ""},
        {"REQUEST \xFF", K::Unknown, ""},
    };
    for (const Case& c : cases) {
        const dde::Transaction t = dde::ParseLine(c.line);
        EXPECT_EQ(t.kind, c.kind) << c.line;
        EXPECT_EQ(t.item, c.item) << c.line;
    }
    EXPECT_EQ(dde::ParseLine("POKE OBSPOS 1 2 3").data, "1 2 3");
}

TEST(DdeNumbers, TopicsPositionsAndTexts)
{
    // 0 doubles as the answer for text that is no usable topic, so callers cannot tell "0" from
    // "abc".
    EXPECT_EQ(dde::ReadTopicNumber("25544"), 25544u);
    EXPECT_EQ(dde::ReadTopicNumber(" 25544 "), 25544u);
    EXPECT_EQ(dde::ReadTopicNumber("0"), 0u);
    EXPECT_EQ(dde::ReadTopicNumber("abc"), 0u);
    // Regression: read by its leading digits, CONNECT 2.5544E+04 connected to
    // satellite 2 and 25544abc to the ISS.
    for (const char* topic : {"2.5544E+04", "2E0", "1e308", "25544abc", "25544.9", "+25544", "-1", "", "4194303",
                              "99999999999999"})
        EXPECT_EQ(dde::ReadTopicNumber(topic), 0u) << topic;
    double lon = 9, lat = 9, alt = 9;
    // The order is longitude, latitude, altitude: "0 90.5 0" fails because its latitude exceeds
    // 90, while -90 itself passes. Any white space separates the numbers, and text after the third
    // is ignored.
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"1.5 -33.25 120", true}, {"  10\t20\n30 trailing", true}, {"1 2", false}, {"", false},
        {"nan 1 2", false},       {"1 inf 2", false},               {"1 2 -inf", false}, {"0 90.5 0", false},
        {"0 -90 0", true},        {"a b c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dde::ParseObserverPosition(c.text, lon, lat, alt), c.ok) << c.text;
    ASSERT_TRUE(dde::ParseObserverPosition("1.5 -33.25 120", lon, lat, alt));
    EXPECT_DOUBLE_EQ(lon, 1.5);
    EXPECT_DOUBLE_EQ(lat, -33.25);
    EXPECT_DOUBLE_EQ(alt, 120);
    // AH follows the sign of the elevation: -5.5 gives N, 0.01 gives Y.
    EXPECT_EQ(dde::FormatData("ISS", 123.456, -5.5, 1.25), "ISS AZ: 123.46 EL: -5.50 RR: 1.250000 AH:N");
    EXPECT_EQ(dde::FormatData("ISS", 1, 0.01, -2), "ISS AZ: 1.00 EL: 0.01 RR: -2.000000 AH:Y");
    PassInformation pass;
    pass.aosTime = 2460000.25;
    pass.losTime = 2460000.26;
    pass.aosAzimuth = 10.5;
    pass.losAzimuth = 200.4;
    pass.culminationElevation = -0.5;
    // Halves round away from zero, 10.5 to 11 and -0.5 to -1; a plain "%.0f" would usually round
    // them to even, giving 10 and -0.
    EXPECT_EQ(dde::FormatAosLos(pass),
              "AOS: 2460000.250000 LOS: 2460000.260000 AOSAZ: 11\xC2\xB0 LOSAZ: 200\xC2\xB0 MAX: -1\xC2\xB0");
}

} // namespace
