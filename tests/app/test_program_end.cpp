// The built program ends on SIGTERM whatever floats: a satellite list bar
// saved floating (its window cannot be closed) does not keep it running,
// neither at the first start nor after a restart that restores the bar
// where it was. Private home, settings, data and runtime folders.

#include "ProgramRun.h"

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
        ASSERT_TRUE(skyvane_test::MakeProgramFolders(root_.path()));
    }
    QString ProfilePath() const { return skyvane_test::ProgramProfilePath(root_.path()); }
    skyvane_test::ProgramRun StartAndTerminate() const
    {
        return skyvane_test::StartAndTerminateProgram(QStringLiteral(SKYVANE_PROGRAM), root_.path());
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
        const skyvane_test::ProgramRun run = StartAndTerminate();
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
