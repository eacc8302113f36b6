// The start-up check of the advanced search's evaluator: it starts and
// answers, and its process then ends and goes without Qt's warning about a
// process destroyed while running, also when its owner goes first.

#include "script/ScriptEvaluatorCheck.h"

#include <QObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Qt's messages while it lives.
class QtMessages {
public:
    QtMessages() { previous_ = qInstallMessageHandler(&QtMessages::Record); }
    ~QtMessages()
    {
        qInstallMessageHandler(previous_);
        Texts().clear();
    }
    static QStringList& Texts()
    {
        static QStringList texts; // user-interface thread only
        return texts;
    }
    bool Holds(const QString& part) const
    {
        for (const QString& text : Texts())
            if (text.contains(part))
                return true;
        return false;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& text) { Texts() << text; }
    QtMessageHandler previous_ = nullptr;
};

class EvaluatorCheck : public ::testing::Test {
protected:
    void SetUp() override { SetScriptEvaluatorPath(QStringLiteral(SKYVANE_SCRIPTEVAL)); }
    void TearDown() override { SetScriptEvaluatorPath(QString()); }
};

TEST_F(EvaluatorCheck, TheEvaluatorAnswersThenEndsAndGoes)
{
    QtMessages messages;
    QObject owner;
    std::optional<bool> answer;
    CheckScriptEvaluator(&owner, [&answer](bool ok) { answer = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&answer] { return answer.has_value(); }, 20000));
    EXPECT_TRUE(*answer);
    // Its input closed, it ends by itself; the process object goes then.
    EXPECT_TRUE(QTest::qWaitFor([&owner] { return owner.findChildren<QProcess*>().isEmpty(); }, 10000));
    EXPECT_FALSE(messages.Holds(QStringLiteral("Destroyed while process"))) << messages.Texts().join('\n').toStdString();
}

TEST_F(EvaluatorCheck, AnOwnerGoneFirstTakesTheEvaluatorWithItQuietly)
{
    QtMessages messages;
    bool called = false;
    {
        QObject owner;
        CheckScriptEvaluator(&owner, [&called](bool) { called = true; });
        ASSERT_FALSE(owner.findChildren<QProcess*>().isEmpty());
    }
    EXPECT_FALSE(called);
    EXPECT_FALSE(messages.Holds(QStringLiteral("Destroyed while process"))) << messages.Texts().join('\n').toStdString();
}

TEST_F(EvaluatorCheck, AMissingEvaluatorIsNotPresent)
{
    SetScriptEvaluatorPath(QStringLiteral("/nonexistent/skyvane-scripteval"));
    ScriptEvaluatorCheck check;
    QObject owner;
    bool failed = false;
    EXPECT_FALSE(check.Start(&owner, [&failed] { failed = true; }));
    EXPECT_FALSE(check.IsStarted());
    EXPECT_TRUE(owner.findChildren<QProcess*>().isEmpty());
}

} // namespace
