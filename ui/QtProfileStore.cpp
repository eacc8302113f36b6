#include "ui/QtProfileStore.h"

#include "model/core/NulText.h"
#include "model/core/Numbers.h"

#include <QByteArray>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QVariant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsBytes(const QVariant& value) { return value.typeId() == QMetaType::QByteArray; }

// QSettings writes its changes by itself at the next turn of the event loop;
// the store decides when the file is written (at once, or at a batch's end),
// so that request is dropped.
class NoAutomaticSync final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::UpdateRequest; }
};

void HoldAutomaticSync(QSettings& settings) { settings.installEventFilter(new NoAutomaticSync(&settings)); }

// What tells a replaced file from the one before.
struct FileStamp {
    ino_t inode = 0;
    timespec changed{};
    bool operator!=(const FileStamp& other) const
    {
        return inode != other.inode || changed.tv_sec != other.changed.tv_sec ||
               changed.tv_nsec != other.changed.tv_nsec;
    }
};

FileStamp StampOf(const QString& fileName)
{
    struct stat info {};
    if (::stat(QFile::encodeName(fileName).constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_ctim};
}

} // namespace

void KeepSettingsFileOwnerOnly(const QString& fileName, bool create)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        if (!create)
            return;
        // Made empty with the right mode before the first write: the file is
        // replaced on every write with the old file's permissions.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
        return;
    }
    if (S_ISREG(info.st_mode) && (info.st_mode & 077) != 0)
        ::chmod(path.constData(), info.st_mode & 0700);
}

QtProfileStore::QtProfileStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication))
{
    HoldAutomaticSync(*settings_);
    KeepSettingsFileOwnerOnly(settings_->fileName(), false);
}

QtProfileStore::QtProfileStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
    HoldAutomaticSync(*settings_);
    KeepSettingsFileOwnerOnly(settings_->fileName(), false);
}

QtProfileStore::~QtProfileStore()
{
    std::lock_guard lock(mutex_);
    SyncLocked(false);
}

bool QtProfileStore::SyncLocked(bool written)
{
    // Reading alone never makes the file.
    const bool changes = written || dirty_;
    KeepSettingsFileOwnerOnly(settings_->fileName(), written);
    const FileStamp before = StampOf(settings_->fileName());
    settings_->sync();
    KeepSettingsFileOwnerOnly(settings_->fileName(), false);
    dirty_ = false;
    // QSettings keeps its first error for good: after one, a write counts
    // as done when the file was replaced.
    const bool ok = settings_->status() == QSettings::NoError || (changes && StampOf(settings_->fileName()) != before);
    if (changes) {
        if (!ok && !failing_ && writeFailed_)
            writeFailed_(settings_->fileName());
        failing_ = !ok;
    }
    return ok;
}

QString QtProfileStore::Key(const std::string& section, const std::string& key) const
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

bool QtProfileStore::AfterWriteLocked()
{
    dirty_ = true;
    if (batchDepth_ > 0)
        return true;
    return SyncLocked(true);
}

int QtProfileStore::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(Key(section, key));
    if (!value.isValid() || IsBytes(value))
        return defaultValue;
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    // Integers come back from the file as text: whole-text, locale-free.
    int number = 0;
    return ParseInt(value.toString().toStdString(), number) ? number : defaultValue;
}

bool QtProfileStore::WriteInt(const std::string& section, const std::string& key, int value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(Key(section, key), value);
    return AfterWriteLocked();
}

std::string QtProfileStore::GetString(const std::string& section, const std::string& key,
                                      const std::string& defaultValue) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(Key(section, key));
    if (!value.isValid() || IsBytes(value))
        return defaultValue;
    // A NUL is shown, not cut at: a file list or an address read up to it
    // would name another file than the setting's.
    if (value.typeId() == QMetaType::QStringList) // a text with commas read back from the file
        return WithNulShown(value.toStringList().join(QLatin1Char(',')).toStdString());
    return WithNulShown(value.toString().toStdString());
}

bool QtProfileStore::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(Key(section, key), QString::fromStdString(value));
    return AfterWriteLocked();
}

std::optional<std::vector<uint8_t>> QtProfileStore::GetBinary(const std::string& section,
                                                              const std::string& key) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(Key(section, key));
    if (!IsBytes(value))
        return std::nullopt;
    const QByteArray bytes = value.toByteArray();
    if (bytes.isEmpty())
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool QtProfileStore::WriteBinary(const std::string& section, const std::string& key,
                                 const std::vector<uint8_t>& value)
{
    std::lock_guard lock(mutex_);
    settings_->setValue(Key(section, key),
                        QByteArray(reinterpret_cast<const char*>(value.data()), static_cast<qsizetype>(value.size())));
    return AfterWriteLocked();
}

bool QtProfileStore::Contains(const std::string& section, const std::string& key) const
{
    std::lock_guard lock(mutex_);
    return settings_->contains(Key(section, key));
}

void QtProfileStore::Remove(const std::string& section, const std::string& key)
{
    std::lock_guard lock(mutex_);
    settings_->remove(Key(section, key));
    AfterWriteLocked();
}

QString QtProfileStore::FileName() const
{
    std::lock_guard lock(mutex_);
    return settings_->fileName();
}

bool QtProfileStore::Sync()
{
    std::lock_guard lock(mutex_);
    return SyncLocked(false);
}

void QtProfileStore::SetWriteFailureHandler(std::function<void(const QString&)> handler)
{
    std::lock_guard lock(mutex_);
    writeFailed_ = std::move(handler);
}

void QtProfileStore::BeginBatch()
{
    std::lock_guard lock(mutex_);
    ++batchDepth_;
}

bool QtProfileStore::EndBatch()
{
    std::lock_guard lock(mutex_);
    if (batchDepth_ > 0 && --batchDepth_ == 0 && dirty_)
        return SyncLocked(true);
    return true;
}

QtProfileStore::Batch::Batch(QtProfileStore& store) : store_(store) { store_.BeginBatch(); }

QtProfileStore::Batch::~Batch() { store_.EndBatch(); }
