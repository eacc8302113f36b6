// The built program ends on SIGTERM whatever floats: a satellite list bar
// saved floating (its window cannot be closed) does not keep it running,
// neither at the first start nor after a restart that restores the bar
// where it was. Private home, settings, data and runtime folders.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

class ProgramEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        for (const char* folder : {"home", "config/Corvane Technology Limited", "data", "cache", "runtime"})
            ASSERT_TRUE(QDir().mkpath(root_.filePath(QLatin1String(folder))));
        QFile::setPermissions(root_.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString ProfilePath() const
    {
        return root_.filePath(QStringLiteral("config/Corvane Technology Limited/Skyvane.conf"));
    }
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root_.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root_.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root_.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root_.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root_.filePath(QStringLiteral("runtime")));
        env.remove(QStringLiteral("SKYVANE_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SKYVANE_LOG_TO_STDERR"), QStringLiteral("1"));
        return env;
    }

    struct Run {
        bool ready = false;
        bool ended = false;
        QProcess::ExitStatus status = QProcess::CrashExit;
        int exitCode = -1;
        std::string errors;
    };
    // Starts the program, waits until its start-up serves the local
    // conversation socket, sends SIGTERM once and waits for the end.
    Run StartAndTerminate()
    {
        Run run;
        QProcess process;
        process.setProcessEnvironment(Environment());
        process.setWorkingDirectory(root_.path());
        process.start(QStringLiteral(SKYVANE_PROGRAM), {QStringLiteral("-nosplash")});
        if (!process.waitForStarted(30000))
            return run;
        const QString socket = root_.filePath(QStringLiteral("runtime/SKYVANE_DDE_SERVER"));
        for (int i = 0; i < 600 && !run.ready; ++i) {
            run.ready = QFile::exists(socket);
            if (!run.ready && process.waitForFinished(100))
                break;
        }
        if (process.state() != QProcess::NotRunning)
            process.terminate();
        run.ended = process.waitForFinished(60000);
        if (!run.ended) {
            process.kill();
            process.waitForFinished(10000);
        }
        run.status = process.exitStatus();
        run.exitCode = process.exitCode();
        run.errors = process.readAllStandardError().toStdString();
        return run;
    }

    QTemporaryDir root_;
};

TEST_F(ProgramEndTest, ABarSavedFloatingKeepsNeitherTheFirstNorARestoredStartRunning)
{
    {
        QSettings profile(ProfilePath(), QSettings::IniFormat);
        // The satellite list bar floating, 300 x 400; nothing reached outside.
        profile.setValue(QStringLiteral("SATELLITE_LIST/STYLE"), 1);
        profile.setValue(QStringLiteral("SATELLITE_LIST/WIDTH"), 300);
        profile.setValue(QStringLiteral("SATELLITE_LIST/HEIGHT"), 400);
        profile.setValue(QStringLiteral("CONNECTIONS/CONNECTIONS_PORT_NUMBER"), 0);
        profile.setValue(QStringLiteral("TLE_UPDATE/AT_LAUNCH"), 0);
        profile.setValue(QStringLiteral("TIME_UPDATE/AT_LAUNCH"), 0);
    }
    for (const char* start : {"first start", "restart with the bars' saved state"}) {
        SCOPED_TRACE(start);
        const Run run = StartAndTerminate();
        EXPECT_TRUE(run.ready) << run.errors;
        ASSERT_TRUE(run.ended) << "still running a minute after SIGTERM; standard error:\n" << run.errors;
        EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        // Ended through its orderly shutdown, the bar still floating.
        QSettings profile(ProfilePath(), QSettings::IniFormat);
        EXPECT_EQ(profile.value(QStringLiteral("FRAME/BARS_SAVED")).toInt(), 1);
        EXPECT_EQ(profile.value(QStringLiteral("SATELLITE_LIST/STYLE")).toInt() & 1, 1);
    }
}

} // namespace
