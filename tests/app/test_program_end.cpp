// The built program ends on SIGTERM whatever floats: a satellite list bar
// saved floating (its window cannot be closed) does not keep it running,
// neither at the first start nor after a restart that restores the bar
// where it was; and satellites a client's update brought a moment before
// the end are saved in their group. Private home, settings, data and
// runtime folders.

#include "ProgramRun.h"
#include "app_test_support.h"
#include "catalog_fixture.h"
#include "model/elements/TwoLineElements.h"
#include "model/objects/SatelliteGroup.h"
#include "remote/remote_test_support.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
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

// Starts the program with its start-up times on standard error, which the
// test reads; true once start-up is ready.
bool StartUntilReady(QProcess& process, const QString& root, std::string& errors)
{
    QProcessEnvironment environment = skyvane_test::ProgramEnvironment(root);
    environment.insert(QStringLiteral("SKYVANE_STARTUP_TIMES"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(root);
    process.setReadChannel(QProcess::StandardError);
    process.start(QStringLiteral(SKYVANE_PROGRAM), {QStringLiteral("-nosplash")});
    if (!process.waitForStarted(30000))
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (errors.find("start-up: ready") == std::string::npos) {
        if (process.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > until)
            return false;
        process.waitForReadyRead(100);
        errors += process.readAllStandardError().toStdString();
    }
    return true;
}

// SIGTERM, and the rest of standard error; true when it ended by itself.
bool Terminate(QProcess& process, std::string& errors)
{
    process.terminate();
    const bool ended = process.waitForFinished(60000);
    if (!ended) {
        process.kill();
        process.waitForFinished(10000);
    }
    errors += process.readAllStandardError().toStdString();
    return ended;
}

// Two satellites new to the catalogue come with TLE|UPDATE, and SIGTERM at
// once, before the command server's batch of updates is told: the program
// saves the groups with the catalogue as it ends, so both are in
// "Satellites", and the next start finds one save. Pins the fault where the
// end saved only the catalogue, the next start warned that the two files
// came from two saves, and the two satellites stayed in no group for good.
TEST_F(ProgramEndTest, SatellitesAnUpdateBroughtJustBeforeTheEndStayInTheirGroup)
{
    const uint16_t port = skyvane_test::FreePort();
    ASSERT_NE(port, 0);
    ASSERT_TRUE(skyvane_test::WriteServerProfile(root_.path(), port));
    // A profile of three satellites, its two files of one save.
    const QDir dir(root_.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("data/Skyvane")));
    const std::filesystem::path data = dir.filePath(QStringLiteral("data/Skyvane")).toStdString();
    const auto generated = catalog_fixture::Generate(3);
    {
        SatelliteCatalog catalog;
        SatelliteGroupMap groups;
        groups.LoadFrom((data / "none.xml").string(), catalog);
        for (const auto& satellite : generated)
            ASSERT_TRUE(ApplyReceivedElementSet(catalog, &groups, satellite.record, false, true));
        ASSERT_TRUE(catalog.SaveTo((data / SatelliteCatalog::kFileName).string()));
        ASSERT_TRUE(groups.SaveTo((data / SatelliteGroupMap::kFileName).string()));
    }
    ASSERT_EQ(apptest::ReadSatelliteFiles(data).rootMembers, (std::set<int>{1, 2, 3}));

    std::string errors;
    {
        QProcess program;
        ASSERT_TRUE(StartUntilReady(program, root_.path(), errors)) << errors;
        remotetest::ThreadPeer client(port);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(client.LogIn("user,pass,updater"));
        for (const uint32_t number : {90001u, 90002u}) {
            const std::string line1 = FormatTwoLineElementLine(1, generated[0].record, number);
            const std::string line2 = FormatTwoLineElementLine(2, generated[0].record, number);
            const std::string arguments = "UPDATE|NEW " + std::to_string(number) + "|" + line1 + "|" + line2;
            client.Send("TLE|" + arguments);
            ASSERT_EQ(client.Read(), "1|TLE|" + arguments);
        }
        ASSERT_TRUE(Terminate(program, errors)) << errors;
        EXPECT_EQ(program.exitCode(), 0) << errors;
    }
    const apptest::SatelliteFiles files = apptest::ReadSatelliteFiles(data);
    EXPECT_EQ(files.rootMembers, (std::set<int>{1, 2, 3, 90001, 90002})) << errors;
    EXPECT_EQ(files.groupsStamp, files.catalogStamp) << "the two files of one save";

    std::string restart;
    QProcess program;
    ASSERT_TRUE(StartUntilReady(program, root_.path(), restart)) << restart;
    EXPECT_TRUE(Terminate(program, restart));
    EXPECT_EQ(restart.find("two different saves"), std::string::npos) << restart;
}

} // namespace
