#pragma once
// Starts the built program as a person would, on private home, settings,
// data, cache and runtime folders, waits until start-up serves its local
// conversation socket, sends SIGTERM once and waits for the end. Standard
// error carries the message log (SKYVANE_LOG_TO_STDERR=1) for the test to read.

#include "app/remote/Connections.h"
#include "model/acquisition/StoredPassword.h"
#include "ui/QtProfileStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdint>

namespace skyvane_test {

// A port of 127.0.0.1 free a moment ago.
inline uint16_t FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// Makes the private folders below root (an existing, empty folder).
inline bool MakeProgramFolders(const QString& root)
{
    const QDir dir(root);
    for (const char* folder : {"home", "config/Corvane Technology Limited", "data", "cache", "runtime"})
        if (!dir.mkpath(QLatin1String(folder)))
            return false;
    return QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

inline QString ProgramProfilePath(const QString& root)
{
    return QDir(root).filePath(QStringLiteral("config/Corvane Technology Limited/Skyvane.conf"));
}

// The profile of a program whose command server takes "user,pass,..." on
// the port, and which starts no update of its own; false when the password
// could not be stored.
inline bool WriteServerProfile(const QString& root, uint16_t port)
{
    QtProfileStore profile(ProgramProfilePath(root));
    const char* s = ConnectionsSettings::kSection;
    profile.WriteInt(s, "CONNECTIONS_PORT_NUMBER", port);
    profile.WriteInt(s, "CONNECTIONS_ACCEPT_CONNECTIONS", 1);
    profile.WriteString(s, "CONNECTIONS_USERNAME", "user");
    profile.WriteInt("TLE_UPDATE", "AT_LAUNCH", 0);
    profile.WriteInt("TIME_UPDATE", "AT_LAUNCH", 0);
    return WriteStoredPassword(profile, s, "CONNECTIONS_PASSWORD", "pass");
}

inline QProcessEnvironment ProgramEnvironment(const QString& root)
{
    const QDir dir(root);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("SKYVANE_DATA_HOME"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("SKYVANE_LOG_TO_STDERR"), QStringLiteral("1"));
    return env;
}

struct ProgramRun {
    bool started = false;
    bool ready = false; // the local conversation socket appeared
    bool ended = false; // within a minute of SIGTERM
    QProcess::ExitStatus status = QProcess::CrashExit;
    int exitCode = -1;
    std::string errors; // standard error
};

inline ProgramRun StartAndTerminateProgram(const QString& program, const QString& root)
{
    ProgramRun run;
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(root));
    process.setWorkingDirectory(root);
    process.start(program, {QStringLiteral("-nosplash")});
    run.started = process.waitForStarted(30000);
    const QString socket = QDir(root).filePath(QStringLiteral("runtime/SKYVANE_DDE_SERVER"));
    for (int i = 0; run.started && i < 600 && !run.ready; ++i) {
        run.ready = QFile::exists(socket);
        if (!run.ready && process.waitForFinished(100))
            break; // ended by itself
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

} // namespace skyvane_test
