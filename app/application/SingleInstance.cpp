#include "app/application/SingleInstance.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QPointer>
#include <QSettings>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr quint32 kMagic = 0x534B5631; // "SKV1"
constexpr qint64 kMaxFrameBytes = 1 << 20;
constexpr char kAnswer[] = "OK\n";
constexpr char kRefusal[] = "NO\n";
constexpr char kHeld[] = "WAIT\n";
// Between the tries of a hand-over to a copy that is ending.
constexpr int kEndingRetryMs = 50;

// $XDG_RUNTIME_DIR, or a folder of this user's own under the temporary folder.
QString RuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return runtime;
    const QString own = QDir::tempPath() + QStringLiteral("/skyvane-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(own);
    ::mkdir(path.constData(), 0700);
    struct stat info {};
    // Someone else's folder of that name is no place for our socket.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return QDir::tempPath();
    ::chmod(path.constData(), 0700);
    return own;
}

QByteArray Frame(const QStringList& arguments)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kMagic << arguments;
    return bytes;
}

// Copies a folder tree; false when a file could not be copied.
bool CopyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    bool copied = true;
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).absolutePath());
        copied = QFile::copy(file, target) && copied;
    }
    return copied;
}

// Private copies of the settings file and the user data, and the variables
// that point this process at them.
std::unique_ptr<QTemporaryDir> UsePrivateCopies(const QString& settingsFile, const QString& userDataFolder)
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/skyvane-private-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    const QString config = folder->filePath(QStringLiteral("config"));
    const QString data = folder->filePath(QStringLiteral("data"));
    const QFileInfo settings(settingsFile);
    const QString settingsCopy =
        config + QLatin1Char('/') + settings.dir().dirName() + QLatin1Char('/') + settings.fileName();
    QDir().mkpath(QFileInfo(settingsCopy).absolutePath());
    if (settings.isFile()) {
        QFile::copy(settingsFile, settingsCopy);
        QFile::setPermissions(settingsCopy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    if (QFileInfo(userDataFolder).isDir())
        CopyTree(userDataFolder, data);
    else
        QDir().mkpath(data);
    ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config).constData(), 1);
    ::setenv("SKYVANE_DATA_HOME", QFile::encodeName(data).constData(), 1);
    // QSettings keeps the folder it found first.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config);
    return folder;
}

// The exclusive lock of the check-and-listen step, released when it goes.
class StartLock {
public:
    explicit StartLock(const QString& socketPath)
    {
        fd_ = ::open(QFile::encodeName(socketPath + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StartLock() { Release(); }
    void Release()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
        fd_ = -1;
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_ = -1;
};

} // namespace

QString InstanceSocketPath(const QString& settingsFile)
{
    const QByteArray key =
        QCryptographicHash::hash(QFile::encodeName(QFileInfo(settingsFile).absoluteFilePath()),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return RuntimeFolder() + QStringLiteral("/skyvane-") + QString::fromLatin1(key);
}

QStringList HandOverArguments(const QStringList& arguments)
{
    QStringList handed;
    for (const QString& argument : arguments)
        handed.append(argument.startsWith(QLatin1Char('-')) ? argument : QFileInfo(argument).absoluteFilePath());
    return handed;
}

HandOverResult HandToRunningCopy(const QString& socketPath, const QStringList& arguments, int timeoutMs,
                                 const HandOverHeld& held)
{
    QLocalSocket socket;
    const QDeadlineTimer deadline(timeoutMs);
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return socket.error() == QLocalSocket::SocketTimeoutError ? HandOverResult::NoAnswer
                                                                   : HandOverResult::NoCopy;
    socket.write(Frame(arguments));
    QByteArray answer;
    bool holding = false;
    const auto mayBecome = [&answer](const char* word) { return QByteArray(word).startsWith(answer); };
    for (;;) {
        if (!holding && deadline.hasExpired())
            break;
        // Held: the running copy answers when its user has.
        const int wait = holding ? -1 : static_cast<int>(deadline.remainingTime());
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(wait);
        if (socket.bytesAvailable() > 0 || socket.waitForReadyRead(wait))
            answer += socket.readAll();
        if (!holding && answer.startsWith(kHeld)) {
            answer.remove(0, static_cast<qsizetype>(sizeof kHeld - 1));
            holding = true;
            if (held)
                held();
        }
        if (answer.startsWith(kAnswer))
            return HandOverResult::Handed;
        if (answer.startsWith(kRefusal))
            return HandOverResult::Refused;
        if (!mayBecome(kAnswer) && !mayBecome(kRefusal) && (holding || !mayBecome(kHeld)))
            break;
        if (socket.state() != QLocalSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
    }
    // A copy that held the arguments and went without a word was ending.
    return holding ? HandOverResult::Refused : HandOverResult::NoAnswer;
}

HandOverResult HandOverUnlessEnding(const QString& socketPath, const QStringList& arguments, int timeoutMs,
                                    int endingWaitMs, const HandOverHeld& held)
{
    HandOverResult result = HandToRunningCopy(socketPath, arguments, timeoutMs, held);
    if (result != HandOverResult::Refused)
        return result;
    // Ending: it refuses, or no longer answers while it saves, until its
    // socket goes with it.
    const QDeadlineTimer deadline(endingWaitMs);
    while (result == HandOverResult::Refused || result == HandOverResult::NoAnswer) {
        if (deadline.hasExpired())
            return HandOverResult::NoAnswer;
        QThread::msleep(kEndingRetryMs);
        const int wait = static_cast<int>(std::min<qint64>(timeoutMs, std::max<qint64>(deadline.remainingTime(), 1)));
        result = HandToRunningCopy(socketPath, arguments, wait, held);
    }
    return result;
}

InstanceServer::InstanceServer(Handler handler, QObject* parent) : QObject(parent), handler_(std::move(handler))
{
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::OnConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::Listen(const QString& socketPath)
{
    if (server_.listen(socketPath))
        return true;
    if (server_.serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // The caller found nothing answering there: a copy that ended abruptly.
    QLocalServer::removeServer(socketPath);
    return server_.listen(socketPath);
}

QString InstanceServer::SocketPath() const { return server_.fullServerName(); }

void InstanceServer::OnConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() > kMaxFrameBytes) {
                socket->abort();
                return;
            }
            QDataStream in(buffer.get(), QIODevice::ReadOnly);
            in.setVersion(QDataStream::Qt_6_0);
            quint32 magic = 0;
            QStringList arguments;
            in.startTransaction();
            in >> magic;
            // Whatever does not start as a hand-over is dropped at once.
            if (buffer->size() >= static_cast<qsizetype>(sizeof magic) && magic != kMagic) {
                socket->abort();
                return;
            }
            in >> arguments;
            if (!in.commitTransaction())
                return; // not all there yet
            // One hand-over a connection: whatever follows is not read.
            disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
            switch (accepts_ ? accepts_() : HandOverAnswer::Take) {
            case HandOverAnswer::Refuse:
                socket->write(kRefusal);
                socket->flush();
                return;
            case HandOverAnswer::Hold:
                socket->write(kHeld);
                socket->flush();
                held_.push_back({socket, arguments});
                return;
            case HandOverAnswer::Take: Take(socket, arguments); return;
            }
        });
    }
}

void InstanceServer::Take(QLocalSocket* socket, const QStringList& arguments)
{
    // Answer first: opening a document may take a while.
    socket->write(kAnswer);
    socket->flush();
    QTimer::singleShot(0, this, [this, arguments] {
        if (handler_)
            handler_(arguments);
    });
}

void InstanceServer::ReleaseHeld(bool take)
{
    for (const Held& held : std::exchange(held_, {})) {
        // A copy that stopped waiting was told nothing and takes nothing.
        if (!held.socket || held.socket->state() != QLocalSocket::ConnectedState)
            continue;
        if (take) {
            Take(held.socket, held.arguments);
        } else {
            held.socket->write(kRefusal);
            held.socket->flush();
        }
    }
}

bool InstanceServer::TakeOneHeld()
{
    while (!held_.empty()) {
        const Held held = held_.front();
        held_.erase(held_.begin());
        if (held.socket && held.socket->state() == QLocalSocket::ConnectedState) {
            Take(held.socket, held.arguments);
            return true;
        }
    }
    return false;
}

int InstanceServer::HeldCount() const
{
    return static_cast<int>(std::count_if(held_.begin(), held_.end(), [](const Held& held) {
        return held.socket && held.socket->state() == QLocalSocket::ConnectedState;
    }));
}

InstanceStart StartSingleInstance(const QString& settingsFile, const QString& userDataFolder,
                                  const QStringList& arguments, InstanceServer::Handler handler, int timeoutMs,
                                  const HandOverHeld& held)
{
    InstanceStart start;
    const QString socketPath = InstanceSocketPath(settingsFile);
    std::optional<StartLock> lock;
    for (;;) {
        lock.emplace(socketPath);
        bool letGo = false;
        // Held for as long as the running copy's user takes to answer: the
        // lock is let go, so that other copies hand theirs over (and say
        // they wait) meanwhile rather than wait on it unseen.
        const HandOverHeld whileHeld = [&lock, &letGo, &held] {
            lock->Release();
            letGo = true;
            if (held)
                held();
        };
        start.result =
            HandOverUnlessEnding(socketPath, HandOverArguments(arguments), timeoutMs, kEndingCopyWaitMs, whileHeld);
        // Gone after holding this one: another waiting copy may have become
        // the first meanwhile. Look again under the lock.
        if (start.result != HandOverResult::NoCopy || !letGo)
            break;
    }
    if (start.result == HandOverResult::NoCopy) {
        start.server = std::make_unique<InstanceServer>(std::move(handler));
        if (!start.server->Listen(socketPath))
            start.server.reset();
    } else if (start.result == HandOverResult::NoAnswer) {
        start.privateFolders = UsePrivateCopies(settingsFile, userDataFolder);
    }
    return start;
}
