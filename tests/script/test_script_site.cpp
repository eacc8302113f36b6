// The site's error texts and value conversion, and the evaluator's frames.

#include "model/core/StringTable.h"
#include "script/ScriptEngine.h"
#include "script/ScriptFrames.h"
#include "script/ScriptSite.h"

#include <QJSEngine>

#include <gtest/gtest.h>

namespace {

using namespace scriptwire;

TEST(ScriptSite, ErrorTextsNameTheLineAndMarkTheColumn)
{
    // Taken from the string table, so the cases fix how the parts are joined and not the wording
    // of the prefix.
    const std::string parse = LoadStringText(IDS_SCRIPT_PARSE_ERROR);
    const struct {
        std::string description, line;
        int column;
        std::string text;
    } cases[] = {
        {"", "", -1, LoadStringText(IDS_SCRIPT_UNDEFINED_ERROR)},
        {"SyntaxError: x", "", -1, parse + "SyntaxError: x"},
        {"SyntaxError: x", "s.inclination >", -1, parse + "SyntaxError: x [s.inclination >]"},
        {"E", "s.apogee >> > 3", 9, parse + "E [s.apogee ^^^>> > 3]"},
        {"E", "abc", 3, parse + "E [abc^^^]"},
        {"E", "abc", 4, parse + "E [abc]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CScriptSite::FormatError(c.description, c.line, c.column), c.text) << c.line;
    // The overload for a whole frame: a row that ran but gave no boolean carries no description
    // here, so it gets the same text as the empty description above.
    RowFrame notBoolean;
    notBoolean.outcome = Outcome::NotBoolean;
    EXPECT_EQ(CScriptSite::FormatError(notBoolean), LoadStringText(IDS_SCRIPT_UNDEFINED_ERROR));
}

// ToBoolean returns whether the value converts and hands the boolean out through its second
// argument. The rules are not JavaScript's own truthiness: NaN is true here, while '0' and 'false'
// are false although they are non-empty strings. A string that is neither a number nor a boolean
// word, null and an object do not convert.
TEST(ScriptSite, ValuesConvertAsTheAutomationConversionDoes)
{
    QJSEngine engine;
    const struct {
        const char* expression;
        bool converts;
        bool value;
    } cases[] = {
        {"true", true, true},   {"false", true, false}, {"0", true, false},      {"-2.5", true, true},
        {"NaN", true, true},    {"undefined", true, false}, {"'12'", true, true}, {"'0'", true, false},
        {"'True'", true, true}, {"'false'", true, false}, {"'ISS'", false, false}, {"null", false, false},
        {"({})", false, false},
    };
    for (const auto& c : cases) {
        // Starts as the opposite of the wanted value, so a conversion that reports success without
        // writing its result fails the check below.
        bool result = !c.value;
        EXPECT_EQ(CScriptSite::ToBoolean(engine.evaluate(QString::fromLatin1(c.expression)), result), c.converts)
            << c.expression;
        // When nothing converts the result is left open, so it is not compared.
        if (c.converts) {
            EXPECT_EQ(result, c.value) << c.expression;
        }
    }
}

// One engine runs these expressions in turn, so the test also shows that a syntax error or an
// exceeded limit does not spoil the evaluations after it.
TEST(ScriptSite, EvaluationGivesOutcomesErrorsWithTheirLineAndTimeLimits)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Start(nullptr));
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("1 < 2"), 2000).outcome, Outcome::True);
    // A string that does not convert is an outcome of its own: the expression ran without an
    // error, so it must not be reported as ScriptError.
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("'name'"), 2000).outcome, Outcome::NotBoolean);
    // The text stops after the operator, so it fails while being parsed, before s is looked up.
    // Lines count from 1.
    const RowFrame syntax = CScriptSite::Evaluate(engine, QStringLiteral("s.inclination >"), 2000);
    EXPECT_EQ(syntax.outcome, Outcome::ScriptError);
    EXPECT_EQ(syntax.line, 1);
    EXPECT_EQ(syntax.sourceLine, "s.inclination >");
    EXPECT_NE(syntax.error, "");
    // The stray parenthesis is on the second line, so line is 2 and sourceLine holds that line
    // alone, not the whole expression.
    const RowFrame second = CScriptSite::Evaluate(engine, QStringLiteral("1 +\n)"), 2000);
    EXPECT_EQ(second.line, 2);
    EXPECT_EQ(second.sourceLine, ")");
    // An endless loop can end only through the limit; the small value keeps the test short.
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("while (true) {}"), 100).outcome, Outcome::TimeLimit);
    // An interruption that stayed set in the engine after the loop would make this plain
    // comparison fail.
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("2 > 1"), 2000).outcome, Outcome::True);
}

// JavaScript can throw a value of any type. The falsy ones (0, false, undefined, null) would be
// missed by code that tests the thrown value for truth, and "throw true" must not pass for an
// expression that gave true.
TEST(ScriptSite, AnyThrownValueIsAScriptErrorWithItsLine)
{
    ScriptEngine engine;
    ASSERT_TRUE(engine.Start(nullptr));
    const struct {
        const char* expression;
        int line;
        const char* sourceLine;
        const char* inError;
    } cases[] = {
        {"throw true", 1, "throw true", "true"},
        {"throw 1", 1, "throw 1", "1"},
        {"throw 0", 1, "throw 0", "0"},
        {"throw false", 1, "throw false", "false"},
        {"throw 'text'", 1, "throw 'text'", "text"},
        {"throw undefined", 1, "throw undefined", "undefined"},
        {"throw null", 1, "throw null", "null"},
        {"1;\nthrow {a: 1}", 2, "throw {a: 1}", "object"},
        {"(function () { throw true; })()", 1, "(function () { throw true; })()", "true"},
        {"throw new Error('own')", 1, "throw new Error('own')", "own"},
    };
    for (const auto& c : cases) {
        const RowFrame row = CScriptSite::Evaluate(engine, QString::fromLatin1(c.expression), 2000);
        EXPECT_EQ(row.outcome, Outcome::ScriptError) << c.expression;
        // Searched for instead of compared, which leaves the wording around the thrown value open.
        EXPECT_NE(row.error.find(c.inError), std::string::npos) << c.expression << ": " << row.error;
        // For "1;\nthrow {a: 1}" the line is 2, and the source line is the second one without the
        // "1;" before it.
        EXPECT_EQ(row.line, c.line) << c.expression;
        EXPECT_EQ(row.sourceLine, c.sourceLine) << c.expression;
    }
    // Caught inside the expression it is no error; the engine goes on.
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("try { throw 1 } catch (e) { e == 1 }"), 2000).outcome,
              Outcome::True);
    EXPECT_EQ(CScriptSite::Evaluate(engine, QStringLiteral("2 > 1"), 2000).outcome, Outcome::True);
}

// Sends one frame of each kind through Encode and the reader and compares the kinds, then sends
// the start and row frames again to compare their fields.
TEST(ScriptFrames, EveryFrameComesBackAsSent)
{
    StartFrame start{2460311.25, 0.1, -0.7, 123.0, true, 1500, "s.inclination > 90"};
    RowFrame row{7, Outcome::ScriptError, "SyntaxError", 3, "a >"};
    const Frame frames[] = {start, SatelliteFrame{4, "<ID5 NAME=\"A\"/>"}, EndFrame{}, ReadyFrame{}, row, DoneFrame{}};
    ScriptFrameReader reader;
    for (const Frame& frame : frames) {
        const auto bytes = Encode(frame);
        // Byte by byte: a frame is handed out only when whole.
        for (std::size_t i = 0; i < bytes.size(); ++i)
            reader.Append(reinterpret_cast<const char*>(&bytes[i]), 1);
    }
    // The six frames are all in the reader before the first Next, so it has to find the boundaries
    // between them itself and keep their order.
    Frame got;
    for (const Frame& frame : frames) {
        ASSERT_EQ(reader.Next(got), ScriptFrameReader::Status::Frame);
        EXPECT_EQ(got.index(), frame.index());
    }
    // An empty buffer between frames is a normal state, not an error; the same reader is used
    // again below.
    EXPECT_EQ(reader.Next(got), ScriptFrameReader::Status::NeedMore);
    const auto once = Encode(start);
    reader.Append(reinterpret_cast<const char*>(once.data()), once.size());
    ASSERT_EQ(reader.Next(got), ScriptFrameReader::Status::Frame);
    // Refers into got, so these checks must come before the next call of Next, which writes
    // another frame there.
    const auto& s = std::get<StartFrame>(got);
    // Compared without a tolerance: a number has to arrive with exactly the value it was sent
    // with.
    EXPECT_EQ(s.julianDate, start.julianDate);
    EXPECT_EQ(s.latitude, start.latitude);
    EXPECT_TRUE(s.refraction);
    EXPECT_EQ(s.limitMs, 1500u);
    EXPECT_EQ(s.expression, start.expression);
    const auto rowBytes = Encode(row);
    reader.Append(reinterpret_cast<const char*>(rowBytes.data()), rowBytes.size());
    ASSERT_EQ(reader.Next(got), ScriptFrameReader::Status::Frame);
    const auto& r = std::get<RowFrame>(got);
    EXPECT_EQ(r.row, 7u);
    EXPECT_EQ(r.outcome, Outcome::ScriptError);
    EXPECT_EQ(r.line, 3);
    EXPECT_EQ(r.sourceLine, "a >");
}

TEST(ScriptFrames, MalformedFramesAreRefused)
{
    // Payloads without the four length bytes that go before them on the wire; the first byte is
    // the type. In the satellite frame 200, 0, 0, 0 is a text length with the low byte first, and
    // a single byte follows it.
    const std::vector<std::vector<std::uint8_t>> payloads = {
        {},                                   // empty
        {99},                                 // unknown type
        {3, 0},                               // End with a byte left over
        {11, 1, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, // outcome out of range
        {2, 1, 0, 0, 0, 200, 0, 0, 0, 'x'},   // text longer than the frame
        {10, 1, 0},                           // Ready cut short
    };
    // data() of the empty vector may be null, so the decoder has to look at the size before it
    // reads the type.
    for (const auto& payload : payloads)
        EXPECT_FALSE(DecodePayload(payload.data(), payload.size()).has_value()) << payload.size();
    // A length of 0x7fffffff, low byte first, followed by one byte. The reader must refuse the
    // length itself: NeedMore would have it wait for about 2 GB.
    const std::uint8_t huge[] = {0xff, 0xff, 0xff, 0x7f, 1};
    ScriptFrameReader reader;
    reader.Append(reinterpret_cast<const char*>(huge), sizeof huge);
    Frame frame;
    EXPECT_EQ(reader.Next(frame), ScriptFrameReader::Status::Malformed);
    // After a bad length nothing tells where the next frame begins, so the reader cannot pick up
    // the stream again.
    EXPECT_EQ(reader.Next(frame), ScriptFrameReader::Status::Malformed) << "stays malformed";
    // A length of zero leaves no room for the type byte. It needs a fresh reader, as the first one
    // no longer accepts anything.
    const std::uint8_t zero[] = {0, 0, 0, 0};
    ScriptFrameReader empty;
    empty.Append(reinterpret_cast<const char*>(zero), sizeof zero);
    EXPECT_EQ(empty.Next(frame), ScriptFrameReader::Status::Malformed);
}

} // namespace
