// The built program started as a person starts it, on the reference data the
// build made: it comes up (its local conversation socket appears, which
// start-up opens after loading the reference data), reports nothing missing,
// and ends cleanly on SIGTERM. SKYVANE_LOG_TO_STDERR=1 copies its message log
// to standard error, where the test reads it. A program folder without the
// generated data shows that the same reading does see the warnings.

#include "TestPaths.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path BuildProgramFolder()
{
    return fs::path(SKYVANE_BINARY_DIR) / "bin";
}

// Private home, settings, data and runtime folders, removed afterwards.
class PrivateFolders {
public:
    PrivateFolders()
    {
        // Inside the build tree: the program may be hard-linked from here.
        std::string pattern = (fs::path(SKYVANE_BINARY_DIR) / "tests" / "program-start-XXXXXX").string();
        EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        for (const char* folder : {"home", "config", "data", "cache", "runtime"})
            fs::create_directories(root_ / folder);
        fs::permissions(root_ / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    }
    ~PrivateFolders()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const fs::path& Root() const { return root_; }

    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const auto set = [&env](const char* name, const fs::path& path) {
            env.insert(QString::fromLatin1(name), QString::fromStdString(path.string()));
        };
        set("HOME", root_ / "home");
        set("XDG_CONFIG_HOME", root_ / "config");
        set("XDG_DATA_HOME", root_ / "data");
        set("XDG_CACHE_HOME", root_ / "cache");
        set("XDG_RUNTIME_DIR", root_ / "runtime");
        env.remove(QStringLiteral("SKYVANE_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SKYVANE_LOG_TO_STDERR"), QStringLiteral("1"));
        return env;
    }

private:
    fs::path root_;
};

struct ProgramRun {
    bool started = false;
    bool ready = false;
    bool ended = false;
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    std::string errors; // standard error
};

// Starts the program, waits until it serves its local socket, asks it to end
// with SIGTERM and waits for the end.
ProgramRun StartAndEnd(const fs::path& program, const PrivateFolders& folders)
{
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(folders.Environment());
    process.setWorkingDirectory(QString::fromStdString(folders.Root().string()));
    process.start(QString::fromStdString(program.string()), {QStringLiteral("-nosplash")});
    run.started = process.waitForStarted(30000);
    const fs::path socket = folders.Root() / "runtime" / "SKYVANE_DDE_SERVER";
    for (int i = 0; run.started && i < 600 && !run.ready; ++i) {
        run.ready = fs::exists(socket);
        if (!run.ready && process.waitForFinished(100))
            break; // ended by itself
    }
    if (process.state() != QProcess::NotRunning)
        process.terminate(); // SIGTERM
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

TEST(ProgramStart, TheBuiltProgramLoadsItsReferenceDataAndEndsCleanlyOnSigterm)
{
    PrivateFolders folders;
    const ProgramRun run = StartAndEnd(BuildProgramFolder() / "skyvane", folders);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ready) << "the local conversation socket never appeared; standard error:\n" << run.errors;
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.status, QProcess::NormalExit) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors.find("reference data"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.find("Failed to find the image file"), std::string::npos) << run.errors;
    // Ended through its shutdown: the settings were written.
    EXPECT_TRUE(fs::is_regular_file(folders.Root() / "config" / "Corvane Technology Limited" / "Skyvane.conf"));
}

TEST(ProgramStart, WithoutTheGeneratedDataTheSameReadingSeesTheWarnings)
{
    PrivateFolders folders;
    const fs::path program = folders.Root() / "program";
    fs::create_directories(program / "Images");
    fs::create_hard_link(BuildProgramFolder() / "skyvane", program / "skyvane");
    for (const char* folder : {"Data", "SPICE", "Help"})
        fs::create_directory_symlink(BuildProgramFolder() / folder, program / folder);

    const ProgramRun run = StartAndEnd(program / "skyvane", folders);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.ready) << run.errors;
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string folder = (program / "BOUNDARIES").string();
    EXPECT_NE(run.errors.find("warning: The reference data folder '" + folder + "' does not exist"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("warning: The reference data file '" + (program / "Constellations" / "catalog").string() +
                              "' could not be opened"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("Failed to find the image file '" + (program / "Images" / "EarthMonochrome.bmp").string()),
              std::string::npos)
        << run.errors;
}

} // namespace
