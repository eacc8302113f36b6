// The end signals: SIGTERM, SIGINT and SIGHUP each reach the event loop
// rather than ending the process at once (the program then closes as the
// user does), and a second one ends a program whose user-interface thread
// never returns to its event loop, with status 1, long before that thread
// would (a helper stuck for 60 s; the waits are generous, not a measure of
// speed). An end answered by staying (the save question's Cancel) is done
// with: the next signal asks again, and the forced end waits for two more.

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <thread>

namespace {

// Whether the process has the signal pending (its status' SigPnd or ShdPnd).
bool IsPending(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ULL << (signal - 1);
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigPnd:", 0) == 0 || line.rfind("ShdPnd:", 0) == 0)
            if (std::stoull(line.substr(7), nullptr, 16) & bit)
                return true;
    return false;
}

bool WaitUntilDelivered(pid_t pid, int signal)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (IsPending(pid, signal))
        if (std::chrono::steady_clock::now() > until)
            return false;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
}

struct EndSignalCase {
    const char* name;
    int signal;
};

// Reads the helper's next line, waiting as long as a busy machine may need.
QByteArray NextLine(QProcess& helper)
{
    while (!helper.canReadLine())
        if (!helper.waitForReadyRead(30000))
            return {};
    return helper.readLine().trimmed();
}

TEST(EndSignals, EachEndSignalReachesTheEventLoopInsteadOfEndingTheProcess)
{
    const EndSignalCase cases[] = {
        {"SIGTERM, the session ending or kill", SIGTERM},
        {"SIGINT, Ctrl+C", SIGINT},
        {"SIGHUP, the terminal closed", SIGHUP},
    };
    for (const EndSignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess helper;
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER), {QStringLiteral("answer")});
        ASSERT_TRUE(helper.waitForStarted(30000));
        ASSERT_EQ(NextLine(helper), QByteArray("ready"));
        ASSERT_EQ(::kill(static_cast<pid_t>(helper.processId()), c.signal), 0);
        // An uncaught signal would end the process with no line at all.
        EXPECT_EQ(NextLine(helper), QByteArray("end 1"));
        ASSERT_TRUE(helper.waitForFinished(30000));
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0);
    }
}

TEST(EndSignals, ASecondEndSignalEndsAProgramWhoseEventLoopIsStuck)
{
    const EndSignalCase cases[] = {
        {"SIGTERM twice", SIGTERM},
        {"SIGHUP twice", SIGHUP},
    };
    for (const EndSignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess helper;
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER), {QStringLiteral("60")});
        ASSERT_TRUE(helper.waitForStarted(30000));
        // Its event loop's thread is stuck from this line on.
        ASSERT_EQ(NextLine(helper), QByteArray("stuck")) << "the helper never got stuck";
        const pid_t pid = static_cast<pid_t>(helper.processId());
        ASSERT_EQ(::kill(pid, c.signal), 0);
        // Signals of one kind do not queue: the second goes once the first is in.
        ASSERT_TRUE(WaitUntilDelivered(pid, c.signal)) << "the first signal stayed pending";
        ASSERT_EQ(::kill(pid, c.signal), 0);
        // Ten seconds after the second, with time to spare on a busy machine,
        // but well before the stuck thread would let the loop see the signals.
        const bool ended = helper.waitForFinished(40000);
        if (!ended) {
            helper.kill();
            helper.waitForFinished(10000);
        }
        ASSERT_TRUE(ended) << "still running 40 s after the second signal";
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 1) << "the forced end's status";
    }
}

// SIGTERM, Cancel, work on, SIGTERM again: asked again, not ended at once.
// SIGINT and SIGHUP share the count. Pins the fault where the count ran for
// the life of the process and the later signal ended it without a question.
TEST(EndSignals, AfterAnEndAnsweredByStayingTheNextSignalAsksAgain)
{
    const struct {
        const char* name;
        int first;
        int second;
    } cases[] = {
        {"SIGTERM, Cancel, SIGTERM", SIGTERM, SIGTERM},
        {"Ctrl+C, Cancel, the terminal closed", SIGINT, SIGHUP},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess helper;
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER), {QStringLiteral("cancel")});
        ASSERT_TRUE(helper.waitForStarted(30000));
        ASSERT_EQ(NextLine(helper), QByteArray("ready"));
        const pid_t pid = static_cast<pid_t>(helper.processId());
        ASSERT_EQ(::kill(pid, c.first), 0);
        ASSERT_EQ(NextLine(helper), QByteArray("asked 1"));
        ASSERT_EQ(::kill(pid, c.second), 0);
        EXPECT_EQ(NextLine(helper), QByteArray("asked 1")) << "the first of a new end";
        // A second signal while that one is unanswered still ends at once.
        ASSERT_TRUE(WaitUntilDelivered(pid, c.second));
        ASSERT_EQ(::kill(pid, c.second), 0);
        EXPECT_EQ(NextLine(helper), QByteArray("asked 2"));
        const bool ended = helper.waitForFinished(30000);
        if (!ended) {
            helper.kill();
            helper.waitForFinished(10000);
        }
        ASSERT_TRUE(ended);
        EXPECT_EQ(helper.exitCode(), 0);
    }
}

// The forced end follows the same rule: a signal after an end answered by
// staying arms nothing, the next one does (the delay shortened to 300 ms).
TEST(EndSignals, TheForcedEndCountsOnlySignalsNoAnswerCovered)
{
    constexpr int kDelayMs = 300;
    QProcess helper;
    helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER),
                 {QStringLiteral("cancel-stuck"), QString::number(kDelayMs)});
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_EQ(NextLine(helper), QByteArray("ready"));
    const pid_t pid = static_cast<pid_t>(helper.processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Answered by staying; the loop's thread is stuck from here on.
    ASSERT_EQ(NextLine(helper), QByteArray("kept"));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitUntilDelivered(pid, SIGTERM));
    EXPECT_FALSE(helper.waitForFinished(10 * kDelayMs)) << "one unanswered signal forces nothing";
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    const bool ended = helper.waitForFinished(30000);
    if (!ended) {
        helper.kill();
        helper.waitForFinished(10000);
    }
    ASSERT_TRUE(ended) << "the second unanswered signal forces the end";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1) << "the forced end's status";
}

} // namespace
