// One running copy per profile: the hand-over of a second copy's command
// line through the profile's local socket, a socket left by a copy that
// ended abruptly, a running copy that does not answer (private copies of the
// settings and data), and the real program handing a document to a running
// copy and ending.

#include "app/application/SingleInstance.h"
#include "tests/app/event_pump.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using apptest::PumpUntil;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QString& value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    }
    ~ScopedEnv()
    {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The hand-over from a thread of its own, while this thread serves events.
HandOverResult HandOverWhilePumping(const QString& socket, const QStringList& arguments, int timeoutMs)
{
    auto result = std::async(std::launch::async, [&] { return HandToRunningCopy(socket, arguments, timeoutMs); });
    PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return result.get();
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }
    QString SettingsFile() const { return root_.filePath(QStringLiteral("config/Corvane Technology Limited/Skyvane.conf")); }

    QTemporaryDir root_;
    ScopedEnv runtime_{"XDG_RUNTIME_DIR", root_.path()};
};

TEST_F(SingleInstanceTest, EachProfileHasItsOwnSocketInTheRuntimeFolder)
{
    const QString socket = InstanceSocketPath(SettingsFile());
    EXPECT_TRUE(socket.startsWith(root_.path() + QStringLiteral("/skyvane-"))) << socket.toStdString();
    EXPECT_EQ(InstanceSocketPath(SettingsFile()), socket);
    EXPECT_NE(InstanceSocketPath(root_.filePath(QStringLiteral("other/Skyvane.conf"))), socket);
}

TEST_F(SingleInstanceTest, SwitchesStayAndDocumentsBecomeAbsolute)
{
    const QString here = QDir::currentPath();
    EXPECT_EQ(HandOverArguments({QStringLiteral("-nosplash"), QStringLiteral("work/leo.skv"),
                                 QStringLiteral("/abs/geo.skv")}),
              (QStringList{QStringLiteral("-nosplash"), here + QStringLiteral("/work/leo.skv"),
                           QStringLiteral("/abs/geo.skv")}));
}

TEST_F(SingleInstanceTest, TheRunningCopyTakesTheArgumentsAndAnswers)
{
    const QString socket = InstanceSocketPath(SettingsFile());
    EXPECT_EQ(HandToRunningCopy(socket, {}, 500), HandOverResult::NoCopy) << "nothing runs yet";

    std::vector<QStringList> received;
    InstanceServer server([&received](const QStringList& arguments) { received.push_back(arguments); });
    ASSERT_TRUE(server.Listen(socket));
    const QStringList arguments{QStringLiteral("-nosplash"), QStringLiteral("/tmp/a b\nc.skv")};
    EXPECT_EQ(HandOverWhilePumping(socket, arguments, 5000), HandOverResult::Handed);
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<QStringList>{arguments}));

    // Garbage on the socket is dropped without an answer or a call.
    QLocalSocket stranger;
    stranger.connectToServer(socket);
    ASSERT_TRUE(stranger.waitForConnected(1000));
    stranger.write(QByteArray(64, 'x'));
    stranger.flush();
    ASSERT_TRUE(PumpUntil([&] { return stranger.state() != QLocalSocket::ConnectedState; }));
    EXPECT_EQ(received.size(), 1u);
}

// A copy whose main window has closed is ending: it takes nothing, and a
// new copy waits until it is gone and starts as the first copy; one that
// never goes leaves the new copy on private copies (no answer).
TEST_F(SingleInstanceTest, ACopyThatIsEndingRefusesAndTheNewOneStartsOnceItIsGone)
{
    const QString socket = InstanceSocketPath(SettingsFile());
    std::vector<QStringList> received;
    int asked = 0;
    auto ending = std::make_unique<InstanceServer>([&received](const QStringList& arguments) {
        received.push_back(arguments);
    });
    ending->SetAcceptance([&asked] {
        ++asked;
        return HandOverAnswer::Refuse;
    });
    ASSERT_TRUE(ending->Listen(socket));
    EXPECT_EQ(HandOverWhilePumping(socket, {QStringLiteral("/tmp/x.skv")}, 5000), HandOverResult::Refused);
    EXPECT_EQ(asked, 1);

    // Never gone: no answer once the wait is over.
    auto never = std::async(std::launch::async, [&] { return HandOverUnlessEnding(socket, {}, 1000, 300); });
    PumpUntil([&] { return never.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(never.get(), HandOverResult::NoAnswer);

    // Gone after a few refusals: nothing runs any more.
    const int before = asked;
    auto result = std::async(std::launch::async, [&] { return HandOverUnlessEnding(socket, {}, 1000, 10000); });
    PumpUntil([&] { return asked >= before + 3 || result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    ending.reset();
    PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(result.get(), HandOverResult::NoCopy);
    EXPECT_TRUE(received.empty()) << "an ending copy opens nothing";

    // A copy that shows its window takes the hand-over at once.
    InstanceServer running([&received](const QStringList& arguments) { received.push_back(arguments); });
    running.SetAcceptance([] { return HandOverAnswer::Take; });
    ASSERT_TRUE(running.Listen(socket));
    auto handed = std::async(std::launch::async, [&] { return HandOverUnlessEnding(socket, {}, 5000, 10000); });
    PumpUntil([&] { return handed.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(handed.get(), HandOverResult::Handed);
}

// A running copy that cannot say yet (starting, or asking its user whether
// to save before it ends) holds the hand-over: the new copy is told to wait
// and waits past its answer time for the last word, which takes the
// arguments, refuses them, or is the connection closing (the copy went).
TEST_F(SingleInstanceTest, AHeldHandOverWaitsForTheRunningCopysLastWord)
{
    const QString socket = InstanceSocketPath(SettingsFile());
    enum class Word { Take, Refuse, Gone };
    struct Case {
        const char* name;
        Word word;
        HandOverResult result;
        size_t received;
    } cases[] = {
        {"taken: the handler gets the arguments", Word::Take, HandOverResult::Handed, 1},
        {"refused: the new copy starts once this one is gone", Word::Refuse, HandOverResult::Refused, 0},
        {"the running copy went without a word", Word::Gone, HandOverResult::Refused, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<QStringList> received;
        auto server = std::make_unique<InstanceServer>([&received](const QStringList& arguments) {
            received.push_back(arguments);
        });
        server->SetAcceptance([] { return HandOverAnswer::Hold; });
        ASSERT_TRUE(server->Listen(socket));
        std::atomic<int> told{0};
        constexpr int kAnswerTimeMs = 300;
        auto result = std::async(std::launch::async, [&] {
            return HandToRunningCopy(socket, {QStringLiteral("/tmp/b.skv")}, kAnswerTimeMs, [&told] { ++told; });
        });
        ASSERT_TRUE(PumpUntil([&] { return server->HeldCount() == 1 && told == 1; }));
        // Well past the answer time, still waiting.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kAnswerTimeMs);
        PumpUntil([&] { return std::chrono::steady_clock::now() > until; });
        EXPECT_EQ(result.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "the new copy waits";
        EXPECT_TRUE(received.empty());
        switch (c.word) {
        case Word::Take: server->ReleaseHeld(true); break;
        case Word::Refuse: server->ReleaseHeld(false); break;
        case Word::Gone: server.reset(); break;
        }
        PumpUntil([&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
        EXPECT_EQ(result.get(), c.result);
        apptest::Drain();
        EXPECT_EQ(received.size(), c.received);
        EXPECT_EQ(told, 1) << "told once";
        if (server) {
            EXPECT_EQ(server->HeldCount(), 0);
        }
    }

    // A copy that stopped waiting is neither answered nor opened.
    std::vector<QStringList> received;
    InstanceServer server([&received](const QStringList& arguments) { received.push_back(arguments); });
    server.SetAcceptance([] { return HandOverAnswer::Hold; });
    ASSERT_TRUE(server.Listen(socket));
    {
        QLocalSocket leaving;
        leaving.connectToServer(socket);
        ASSERT_TRUE(leaving.waitForConnected(1000));
        QByteArray frame;
        QDataStream out(&frame, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << quint32{0x534B5631} << QStringList{QStringLiteral("/tmp/c.skv")};
        leaving.write(frame);
        leaving.flush();
        ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 1; }));
    }
    ASSERT_TRUE(PumpUntil([&] { return server.HeldCount() == 0; }));
    server.ReleaseHeld(true);
    apptest::Drain();
    EXPECT_TRUE(received.empty());
}

// Two copies started while the running copy holds: each reaches it and is
// told to wait (each says so), rather than the second waiting unseen behind
// the first for the start lock. Once the running copy takes them, both end.
TEST_F(SingleInstanceTest, EveryCopyStartedWhileTheRunningCopyHoldsIsToldToWait)
{
    std::vector<QStringList> received;
    InstanceServer server([&received](const QStringList& arguments) { received.push_back(arguments); });
    server.SetAcceptance([] { return HandOverAnswer::Hold; });
    ASSERT_TRUE(server.Listen(InstanceSocketPath(SettingsFile())));
    const QString data = root_.filePath(QStringLiteral("data"));
    std::atomic<int> told{0};
    std::vector<std::future<HandOverResult>> copies;
    for (const char* document : {"b.skv", "c.skv"}) {
        copies.push_back(std::async(std::launch::async, [&, document] {
            return StartSingleInstance(SettingsFile(), data, {QString::fromLatin1(document)}, {}, 2000,
                                       [&told] { ++told; })
                .result;
        }));
    }
    EXPECT_TRUE(PumpUntil([&] { return server.HeldCount() == 2 && told == 2; }))
        << "held: " << server.HeldCount() << ", told: " << told;
    server.SetAcceptance([] { return HandOverAnswer::Take; });
    server.ReleaseHeld(true);
    for (std::future<HandOverResult>& copy : copies) {
        ASSERT_TRUE(PumpUntil([&] { return copy.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(copy.get(), HandOverResult::Handed);
    }
    apptest::Drain();
    EXPECT_EQ(received.size(), 2u);
}

TEST_F(SingleInstanceTest, ASocketLeftByACopyThatEndedIsReplaced)
{
    const QString socket = InstanceSocketPath(SettingsFile());
    {
        // A listener that goes without removing its socket file.
        QLocalServer left;
        left.setSocketOptions(QLocalServer::UserAccessOption);
        ASSERT_TRUE(left.listen(socket));
        left.close();
        QFile(socket).open(QIODevice::WriteOnly); // the file stays behind
    }
    EXPECT_EQ(HandToRunningCopy(socket, {}, 500), HandOverResult::NoCopy);
    InstanceServer server({});
    EXPECT_TRUE(server.Listen(socket));
}

TEST_F(SingleInstanceTest, ARunningCopyThatDoesNotAnswerLeavesThisOneOnPrivateCopies)
{
    ScopedEnv config("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("config")));
    ScopedEnv data("SKYVANE_DATA_HOME", root_.filePath(QStringLiteral("data")));
    QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
    std::ofstream(SettingsFile().toStdString()) << "[APP_SETTINGS]\nTIME_ZONE=1\n";
    QDir().mkpath(root_.filePath(QStringLiteral("data")));
    std::ofstream(root_.filePath(QStringLiteral("data/Satellites.xml")).toStdString()) << "<Satellites/>";

    // Accepts connections, never answers (this thread serves no events).
    QLocalServer silent;
    ASSERT_TRUE(silent.listen(InstanceSocketPath(SettingsFile())));
    const InstanceStart start = StartSingleInstance(SettingsFile(), root_.filePath(QStringLiteral("data")),
                                                    {QStringLiteral("doc.skv")}, {}, 300);
    EXPECT_EQ(start.result, HandOverResult::NoAnswer);
    EXPECT_EQ(start.server, nullptr) << "the first copy keeps the socket";
    ASSERT_NE(start.privateFolders, nullptr);
    const QString privateConfig = QString::fromLocal8Bit(std::getenv("XDG_CONFIG_HOME"));
    const QString privateData = QString::fromLocal8Bit(std::getenv("SKYVANE_DATA_HOME"));
    EXPECT_TRUE(privateConfig.startsWith(start.privateFolders->path()));
    EXPECT_TRUE(privateData.startsWith(start.privateFolders->path()));
    QFile settings(privateConfig + QStringLiteral("/Corvane Technology Limited/Skyvane.conf"));
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().contains("TIME_ZONE=1"));
    EXPECT_FALSE(settings.permissions().testAnyFlags(QFileDevice::ReadOther | QFileDevice::ReadGroup));
    EXPECT_TRUE(QFileInfo(privateData + QStringLiteral("/Satellites.xml")).isFile());
}

// The program itself, started a second time on a profile whose copy runs
// (here: this test's server), hands its document over and ends.
TEST_F(SingleInstanceTest, TheProgramStartedASecondTimeHandsItsDocumentOverAndEnds)
{
    ScopedEnv config("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("config")));
    ScopedEnv platform("QT_QPA_PLATFORM", QStringLiteral("offscreen"));
    std::vector<QStringList> received;
    InstanceServer server([&received](const QStringList& arguments) { received.push_back(arguments); });
    ASSERT_TRUE(server.Listen(InstanceSocketPath(SettingsFile())));

    const std::string folder = root_.path().toStdString();
    const char* argv[] = {SKYVANE_PROGRAM, "-nosplash", "leo.skv", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, SKYVANE_PROGRAM, &actions, nullptr, const_cast<char* const*>(argv), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    const bool ended = PumpUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; });
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the second copy ends by itself";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received, (std::vector<QStringList>{{QStringLiteral("-nosplash"), root_.filePath(QStringLiteral("leo.skv"))}}));
}

} // namespace
