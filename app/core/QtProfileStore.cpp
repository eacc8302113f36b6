/*
 * Keeps settings as section and key pairs in a QSettings, with one mutex guarding both the
 * settings and the batch depth. Each write or removal goes through AfterWriteLocked, which flushes
 * at once unless a Batch is open. The end of the outermost Batch then flushes everything written
 * meanwhile. Reads check the stored type and fall back to the default, or to nothing for binary
 * values.
 */
#include "app/core/QtProfileStore.h"

#include "model/core/Numbers.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

namespace {

bool IsBytes(const QVariant& value) { return value.typeId() == QMetaType::QByteArray; }

} // namespace

QtProfileStore::QtProfileStore()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, kOrganization, kApplication))
{
}

QtProfileStore::QtProfileStore(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat))
{
}

QtProfileStore::~QtProfileStore()
{
    std::lock_guard lock(mutex_);
    settings_->sync();
}

// The slash is the group separator of QSettings, so a section becomes a group and the key an entry
// in it.
QString QtProfileStore::Key(const std::string& section, const std::string& key) const
{
    return QString::fromStdString(section) + QLatin1Char('/') + QString::fromStdString(key);
}

// The caller must already hold the mutex. Within a batch the result is true before anything
// reaches storage, so a failure there shows only in the status of a later Sync.
bool QtProfileStore::AfterWriteLocked()
{
    if (batchDepth_ > 0)
        return true;
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

int QtProfileStore::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    std::lock_guard lock(mutex_);
    const QVariant value = settings_->value(Key(section, key));
    // Binary data is never read as a number; it counts as missing.
    if (!value.isValid() || IsBytes(value))
        return defaultValue;
    if (value.typeId() == QMetaType::Int)
        return value.toInt();
    // Integers come back from the file as text: whole-text, locale-free.
    int number = 0;
    // A text that is not wholly a number, such as "12abc", gives the default.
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
    // An unquoted "a,b" in an ini file arrives as the list "a", "b"; joining restores the comma.
    if (value.typeId() == QMetaType::QStringList) // a text with commas read back from the file
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    return value.toString().toStdString();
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
    // A stored empty array reads the same as a missing key.
    if (bytes.isEmpty())
        return std::nullopt;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool QtProfileStore::WriteBinary(const std::string& section, const std::string& key,
                                 const std::vector<uint8_t>& value)
{
    std::lock_guard lock(mutex_);
    // This QByteArray constructor copies the bytes, so the vector need not outlive the call.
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
    // QSettings also removes any entries stored beneath this key.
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
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

// The lock covers only the count, so other threads can write during the batch, and their writes
// are deferred as well. The store must outlive the batch, which holds a reference to it.
QtProfileStore::Batch::Batch(QtProfileStore& store) : store_(store)
{
    std::lock_guard lock(store_.mutex_);
    ++store_.batchDepth_;
}

QtProfileStore::Batch::~Batch()
{
    std::lock_guard lock(store_.mutex_);
    // Batches nest: with two open, the inner one takes the depth from 2 to 1 without a flush, and
    // the outer one reaches 0 and flushes.
    if (--store_.batchDepth_ == 0)
        store_.settings_->sync();
}
