// The end signals: SIGTERM, SIGINT and SIGHUP each reach the event loop
// rather than ending the process at once (the program then closes as the
// user does); signals that come together (a closed terminal's two SIGHUPs, a
// logout's SIGTERM and SIGHUP) ask once; one that comes later, or while the
// question has been on screen a while, insists, and ends a program whose
// user-interface thread never returns to its event loop, with status 1, long
// before that thread would (a helper stuck for 60 s; the waits are generous,
// not a measure of speed). An end answered by staying (the save question's
// Cancel) is done with: the next signal asks again, and the forced end
// waits for two more.

#include "ProgramRun.h"
#include "catalog_fixture.h"
#include "model/objects/SatelliteCatalog.h"
#include "remote/remote_test_support.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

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

// Returns once `time` has passed since `from`, reading nothing.
void WaitSince(std::chrono::steady_clock::time_point from, std::chrono::milliseconds time)
{
    std::this_thread::sleep_until(from + time);
}

// Comfortably after the same-request time counted from a signal the test
// sent at `sent`: the catcher counts it from when its thread saw the signal,
// which may be a little later on a busy machine.
void WaitPastSameRequest(std::chrono::steady_clock::time_point sent, std::chrono::milliseconds same)
{
    WaitSince(sent, same + std::chrono::milliseconds(700));
}

// Ends a helper still running, so that a failed expectation does not leave it.
void Finish(QProcess& helper)
{
    if (helper.state() != QProcess::NotRunning) {
        helper.kill();
        helper.waitForFinished(10000);
    }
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

TEST(EndSignals, ALaterEndSignalEndsAProgramWhoseEventLoopIsStuck)
{
    // The forced end's own delay, and the time within which signals are the
    // same request, shortened.
    constexpr std::chrono::milliseconds kSame{300};
    const EndSignalCase cases[] = {
        {"SIGTERM twice", SIGTERM},
        {"SIGHUP twice", SIGHUP},
    };
    for (const EndSignalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess helper;
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER),
                     {QStringLiteral("60"), QStringLiteral("10000"), QString::number(kSame.count())});
        ASSERT_TRUE(helper.waitForStarted(30000));
        // Its event loop's thread is stuck from this line on.
        ASSERT_EQ(NextLine(helper), QByteArray("stuck")) << "the helper never got stuck";
        const pid_t pid = static_cast<pid_t>(helper.processId());
        const auto first = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, c.signal), 0);
        // Signals of one kind do not queue: the second goes once the first is in.
        ASSERT_TRUE(WaitUntilDelivered(pid, c.signal)) << "the first signal stayed pending";
        WaitPastSameRequest(first, kSame);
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

// The times the program itself runs with (the helper given no window): a
// signal a second and a half after the first insists, and a program whose
// event loop is stuck then ends with the forced end's status, not when its
// thread would have let go. Every other test passes windows of its own, so
// none of them held the defaults: a same-request time of 10 s passed them
// all.
TEST(EndSignals, WithTheProgramsOwnTimesASignalASecondAndAHalfLaterInsists)
{
    constexpr int kStuckSeconds = 45;
    QProcess helper;
    helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER), {QString::number(kStuckSeconds)});
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_EQ(NextLine(helper), QByteArray("stuck")) << "the helper never got stuck";
    const pid_t pid = static_cast<pid_t>(helper.processId());
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(WaitUntilDelivered(pid, SIGTERM));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // The forced end comes 10 s after the insisting signal; the stuck thread
    // would end the helper with status 3 only after kStuckSeconds.
    const bool ended = helper.waitForFinished((kStuckSeconds + 30) * 1000);
    Finish(helper);
    ASSERT_TRUE(ended);
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1) << "the second signal did not insist: the helper ended as its stuck thread let go";
}

// SIGTERM, Cancel, work on, SIGTERM again: asked again, not ended at once.
// SIGINT and SIGHUP share the count. Pins the fault where the count ran for
// the life of the process and the later signal ended it without a question.
TEST(EndSignals, AfterAnEndAnsweredByStayingTheNextSignalAsksAgain)
{
    constexpr std::chrono::milliseconds kSame{200};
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
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER),
                     {QStringLiteral("cancel"), QString::number(kSame.count())});
        ASSERT_TRUE(helper.waitForStarted(30000));
        ASSERT_EQ(NextLine(helper), QByteArray("ready"));
        const pid_t pid = static_cast<pid_t>(helper.processId());
        ASSERT_EQ(::kill(pid, c.first), 0);
        ASSERT_EQ(NextLine(helper), QByteArray("asked 1"));
        const auto second = std::chrono::steady_clock::now();
        ASSERT_EQ(::kill(pid, c.second), 0);
        EXPECT_EQ(NextLine(helper), QByteArray("asked 1")) << "the first of a new end";
        // A later signal while that one is unanswered still ends at once.
        ASSERT_TRUE(WaitUntilDelivered(pid, c.second));
        WaitPastSameRequest(second, kSame);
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
                 {QStringLiteral("cancel-stuck"), QString::number(kDelayMs), QString::number(kDelayMs)});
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

// The signals one end brings together count as one request: a closed
// terminal (bash passes its SIGHUP on to its jobs, and the kernel sends the
// foreground group another as bash ends), a logout (SIGTERM and SIGHUP), an
// impatient Ctrl+C and kill. The question is asked once and the program
// stays on it; a signal that comes while the question has been on screen a
// while insists. Pins the fault where the two SIGHUPs of a closed terminal,
// read in one go, ended the program at once and lost the user's change.
TEST(EndSignals, SignalsThatComeTogetherAskOnceAndOneWhileTheQuestionIsSeenInsists)
{
    // Long enough that nothing but the question's time can make one insist.
    constexpr std::chrono::milliseconds kSame{60000};
    constexpr std::chrono::milliseconds kSeen{1500};
    const struct {
        const char* name;
        std::vector<int> sent;
    } cases[] = {
        {"a closed terminal: SIGHUP, SIGHUP", {SIGHUP, SIGHUP}},
        {"a logout: SIGTERM, SIGHUP", {SIGTERM, SIGHUP}},
        {"Ctrl+C, SIGTERM, SIGHUP", {SIGINT, SIGTERM, SIGHUP}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess helper;
        helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER),
                     {QStringLiteral("ask"), QString::number(kSame.count()), QString::number(kSeen.count())});
        ASSERT_TRUE(helper.waitForStarted(30000));
        ASSERT_EQ(NextLine(helper), QByteArray("ready"));
        const pid_t pid = static_cast<pid_t>(helper.processId());
        // Sent together: each once the one before is in, as fast as that goes.
        for (const int signal : c.sent) {
            ASSERT_EQ(::kill(pid, signal), 0);
            ASSERT_TRUE(WaitUntilDelivered(pid, signal));
        }
        EXPECT_EQ(NextLine(helper), QByteArray("asked 1"));
        EXPECT_EQ(NextLine(helper), QByteArray("question shown"));
        const auto shown = std::chrono::steady_clock::now();
        // One more before the question could have been read: the same request.
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(WaitUntilDelivered(pid, SIGTERM));
        helper.write("count\n");
        EXPECT_EQ(NextLine(helper), QByteArray("count 1")) << "the signals that came together asked once";
        // On screen a while: the next one insists.
        WaitSince(shown, kSeen);
        ASSERT_EQ(::kill(pid, SIGHUP), 0);
        EXPECT_EQ(NextLine(helper), QByteArray("asked 2"));
        helper.write("quit\n");
        EXPECT_TRUE(helper.waitForFinished(30000));
        EXPECT_EQ(helper.exitCode(), 0);
        Finish(helper);
    }
}

// The forced end follows the same rule: signals that come together arm
// nothing in a program whose event loop is stuck; one that comes after the
// same-request time does.
TEST(EndSignals, SignalsThatComeTogetherForceNoEndALaterOneDoes)
{
    constexpr int kDelayMs = 300;
    constexpr std::chrono::milliseconds kSame{2000};
    QProcess helper;
    helper.start(QStringLiteral(SKYVANE_END_SIGNAL_HELPER),
                 {QStringLiteral("60"), QString::number(kDelayMs), QString::number(kSame.count())});
    ASSERT_TRUE(helper.waitForStarted(30000));
    ASSERT_EQ(NextLine(helper), QByteArray("stuck"));
    const pid_t pid = static_cast<pid_t>(helper.processId());
    const auto first = std::chrono::steady_clock::now();
    for (const int signal : {SIGHUP, SIGTERM, SIGHUP}) {
        ASSERT_EQ(::kill(pid, signal), 0);
        ASSERT_TRUE(WaitUntilDelivered(pid, signal));
    }
    EXPECT_FALSE(helper.waitForFinished(5 * kDelayMs)) << "signals that came together forced the end";
    WaitPastSameRequest(first, kSame);
    ASSERT_EQ(::kill(pid, SIGHUP), 0);
    const bool ended = helper.waitForFinished(30000);
    Finish(helper);
    ASSERT_TRUE(ended) << "the later signal forces the end";
    EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(helper.exitCode(), 1) << "the forced end's status";
}

// An interactive bash on a terminal of its own (a pty, its controlling
// terminal), as a terminal window runs it; Close closes the terminal as the
// window's close does.
class Terminal {
public:
    explicit Terminal(const QProcessEnvironment& environment)
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
            return;
        const std::string slave = ::ptsname(master_);
        // Everything the child needs is made before the fork.
        std::vector<std::string> variables;
        for (const QString& variable : environment.toStringList())
            variables.push_back(variable.toStdString());
        variables.emplace_back("PS1=$ ");
        std::vector<char*> envp;
        for (std::string& variable : variables)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        const char* argv[] = {"bash", "--norc", "--noprofile", "-i", nullptr};
        bash_ = ::fork();
        if (bash_ == 0) {
            ::setsid();
            const int fd = ::open(slave.c_str(), O_RDWR);
            if (fd < 0 || ::ioctl(fd, TIOCSCTTY, 0) != 0)
                ::_exit(127);
            ::dup2(fd, 0);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            ::execve("/bin/bash", const_cast<char**>(argv), envp.data());
            ::_exit(127);
        }
        // Whatever bash writes is read away, so that it never blocks.
        reader_ = std::thread([this, fd = master_] {
            char chunk[4096];
            while (!stop_) {
                pollfd wait{fd, POLLIN, 0};
                if (::poll(&wait, 1, 50) == 1 && ::read(fd, chunk, sizeof chunk) <= 0)
                    return;
            }
        });
    }
    ~Terminal()
    {
        Close();
        if (bash_ > 0)
            ::waitpid(bash_, nullptr, 0);
    }
    bool Started() const { return bash_ > 0; }
    bool Type(const std::string& line) { return ::write(master_, line.data(), line.size()) == ssize_t(line.size()); }
    // The window closes: the terminal hangs up. Returns once bash has ended
    // (it passes its SIGHUP on to its jobs, and its end sends the terminal's
    // foreground group another).
    bool Close()
    {
        if (master_ < 0)
            return false;
        // The last reference to the master goes: the reader first.
        stop_ = true;
        if (reader_.joinable())
            reader_.join();
        ::close(std::exchange(master_, -1));
        int status = 0;
        const bool ended = bash_ > 0 && ::waitpid(bash_, &status, 0) == bash_;
        bash_ = -1;
        return ended;
    }

private:
    int master_ = -1;
    pid_t bash_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

// Running, not a zombie waiting for a parent that is not this test.
bool IsRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text))
        return false;
    const size_t name = text.rfind(')');
    return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z' && text[name + 2] != 'X';
}

std::string ReadFile(const QString& path)
{
    std::ifstream in(path.toStdString());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program in the foreground of an interactive bash in a terminal, its
// document changed, the terminal window closed: the program asks whether
// to save rather than ending with the change lost, and a signal a while
// later insists, ending it with the document named on standard error.
// Pins the fault where the two SIGHUPs of the closed terminal ended it at
// once without a question.
TEST(EndSignals, AClosedTerminalAsksInsteadOfLosingTheChange)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(skyvane_test::MakeProgramFolders(root.path()));
    const uint16_t port = skyvane_test::FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(skyvane_test::WriteServerProfile(root.path(), port));
    const QDir dir(root.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("data/Skyvane")));
    SatelliteCatalog catalog;
    for (const auto& generated : catalog_fixture::Generate(3))
        catalog.UpdateFromElements(generated.record, false, true);
    ASSERT_TRUE(catalog.SaveTo(dir.filePath(QStringLiteral("data/Skyvane/SatGPValues.xml")).toStdString()));
    const QString document = dir.filePath(QStringLiteral("home/a.skv"));
    std::ofstream(document.toStdString())
        << "<Skyvane VERSION=\"1.0.0.0\" FORMAT=\"0\"><Views><ViewTextual><ViewBase NAME=\"Passes\">"
           "<SatelliteGroup Name=\"Satellites\"><ID1/></SatelliteGroup></ViewBase></ViewTextual></Views></Skyvane>\n";
    const std::string before = ReadFile(document);
    const QString errors = dir.filePath(QStringLiteral("errors.txt"));

    QProcessEnvironment environment = skyvane_test::ProgramEnvironment(root.path());
    environment.insert(QStringLiteral("SKYVANE_STARTUP_TIMES"), QStringLiteral("1"));
    Terminal terminal(environment);
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(terminal.Type("'" SKYVANE_PROGRAM "' -nosplash '" + document.toStdString() + "' 2>'" +
                              errors.toStdString() + "'\n"));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (ReadFile(errors).find("start-up: ready") == std::string::npos && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(ReadFile(errors).find("start-up: ready"), std::string::npos) << ReadFile(errors);
    pid_t program = -1;
    {
        QProcess pgrep;
        pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-n"), QStringLiteral("-f"), document});
        ASSERT_TRUE(pgrep.waitForFinished(30000));
        program = static_cast<pid_t>(pgrep.readAllStandardOutput().trimmed().toInt());
    }
    ASSERT_GT(program, 0);

    remotetest::ThreadPeer client(port);
    ASSERT_TRUE(client.Connected());
    ASSERT_TRUE(client.LogIn("user,pass,terminal"));
    client.Send("Passes|ADD_SATELLITE|2");
    ASSERT_EQ(client.Read(), "1|Passes|OK|ADD_SATELLITE|2");

    const auto closed = std::chrono::steady_clock::now();
    ASSERT_TRUE(terminal.Close());
    ASSERT_TRUE(WaitUntilDelivered(program, SIGHUP));
    // Still serving, behind its question: an answer proves it did not end.
    client.Send("Passes|GET_TIME_OFFSET_SECONDS");
    EXPECT_EQ(client.Read(), "1|Passes|0.00|GET_TIME_OFFSET_SECONDS")
        << "ended on the closed terminal's signals:\n"
        << ReadFile(errors);
    EXPECT_TRUE(IsRunning(program));
    EXPECT_EQ(ReadFile(errors).find("were not saved"), std::string::npos);

    // A signal well after the terminal's insists: the end the user gets from
    // a second kill, the change dropped and said so.
    WaitSince(closed, std::chrono::milliseconds(1500));
    ASSERT_EQ(::kill(program, SIGTERM), 0);
    const auto ending = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (IsRunning(program) && std::chrono::steady_clock::now() < ending)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ended = !IsRunning(program);
    if (!ended)
        ::kill(program, SIGKILL);
    EXPECT_TRUE(ended);
    EXPECT_NE(ReadFile(errors).find("skyvane: The changes to '" + document.toStdString() + "' were not saved"),
              std::string::npos)
        << ReadFile(errors);
    EXPECT_EQ(ReadFile(document), before);
}

} // namespace
