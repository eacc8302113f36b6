// The script engine: "s" is visible, a runaway expression is stopped at its
// time limit and the engine works afterwards.

#include "script/SatelliteDispatch.h"
#include "script/ScriptEngine.h"

#include <QJSEngine>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Starts a ScriptEngine, evaluates short expressions under a time limit and reads the Result,
// whose ok, interrupted and error fields tell success, time-out and script error apart. Evaluate
// gives a result that is not ok until Start has succeeded. The script object is declared before
// the engine, so it outlives it, and it stays usable after Close.
TEST(ScriptEngine, TheScriptObjectIsVisibleAsS)
{
    SatelliteDispatch object;
    object.setObjectName(QStringLiteral("satellite"));
    ScriptEngine engine;
    ASSERT_TRUE(engine.Start(&object));
    ScriptEngine::Result r = engine.Evaluate(QStringLiteral("typeof s"), 5s);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.value.toString(), QStringLiteral("object"));
    r = engine.Evaluate(QStringLiteral("s.objectName"), 5s);
    EXPECT_EQ(r.value.toString(), QStringLiteral("satellite"));
    engine.Close();
    EXPECT_FALSE(engine.IsStarted());
    EXPECT_EQ(object.objectName(), QStringLiteral("satellite")) << "the engine never owns the object";
}

TEST(ScriptEngine, ARunawayExpressionIsInterruptedAndTheEngineGoesOn)
{
    SatelliteDispatch object;
    ScriptEngine engine;
    ASSERT_TRUE(engine.Start(&object));
    // The second round would show an interrupt state left over from the first time-out, which
    // could also spoil the plain sum.
    for (int round = 0; round < 2; ++round) {
        const ScriptEngine::Result stuck = engine.Evaluate(QStringLiteral("while (true) {}"), 200ms);
        EXPECT_TRUE(stuck.interrupted) << round;
        EXPECT_FALSE(stuck.ok);
        const ScriptEngine::Result fine = engine.Evaluate(QStringLiteral("1 + 2"), 5s);
        EXPECT_TRUE(fine.ok) << round;
        EXPECT_FALSE(fine.interrupted);
        EXPECT_EQ(fine.value.toInt(), 3);
    }
}

TEST(ScriptEngine, ErrorsAreReportedAndNothingRunsWithoutAnEngine)
{
    ScriptEngine engine;
    EXPECT_FALSE(engine.Evaluate(QStringLiteral("1"), 1s).ok);
    // A null object is accepted: the engine starts and evaluates, so the error below comes from
    // the unknown name.
    ASSERT_TRUE(engine.Start(nullptr));
    const ScriptEngine::Result r = engine.Evaluate(QStringLiteral("nosuchname + 1"), 5s);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.interrupted);
    EXPECT_TRUE(r.error.contains(QStringLiteral("nosuchname"))) << r.error.toStdString();
}

} // namespace
