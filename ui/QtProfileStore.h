#pragma once
// The settings profile on QSettings: organisation "Corvane Technology
// Limited", application "Skyvane" (on Linux the file
// $XDG_CONFIG_HOME/Corvane Technology Limited/Skyvane.conf), one group per
// section. Integers and texts are stored as text, byte blocks as byte arrays,
// so a byte read of an integer (or an integer read of bytes) finds no value
// of its kind and gives the default, as the engine's binary rule expects.
//
// Threads: every call takes the store's lock, so workers may read and write
// while the user-interface thread does; each write is synced to the file at
// once unless a batch is open (the exit, from the main window's close to the
// end of ExitInstance, is one batch), and only then: QSettings's own write at
// the event loop's next turn is held back. The file is kept
// readable by its owner alone (KeepSettingsFileOwnerOnly).

#include "model/core/ProfileStore.h"

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QSettings;

// The settings hold a stored password and the key phrase that decrypts it:
// the file is its owner's alone. Takes group and other permissions off an
// existing file; with `create`, makes a missing one empty with mode 0600 (and
// its folders), since every write replaces the file keeping its permissions.
// Any thread.
void KeepSettingsFileOwnerOnly(const QString& fileName, bool create);

class QtProfileStore final : public ProfileStore {
public:
    static constexpr const char* kOrganization = "Corvane Technology Limited";
    static constexpr const char* kApplication = "Skyvane";

    // The user's profile.
    QtProfileStore();
    // A profile in a file of its own (tests, tools).
    explicit QtProfileStore(const QString& iniPath);
    ~QtProfileStore() override;

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const override;
    bool WriteInt(const std::string& section, const std::string& key, int value) override;
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const override;
    bool WriteString(const std::string& section, const std::string& key, const std::string& value) override;
    std::optional<std::vector<uint8_t>> GetBinary(const std::string& section, const std::string& key) const override;
    bool WriteBinary(const std::string& section, const std::string& key, const std::vector<uint8_t>& value) override;

    bool Contains(const std::string& section, const std::string& key) const;
    void Remove(const std::string& section, const std::string& key);
    // The file behind the store.
    QString FileName() const;
    // Writes pending changes; false when the file could not be written.
    bool Sync();
    // Told, with the file's name, when a write of changes fails after the
    // last one succeeded (not again until one succeeds): a failed write
    // would otherwise pass unseen. Any thread, under the store's lock, so the
    // handler must not use the store.
    void SetWriteFailureHandler(std::function<void(const QString& fileName)> handler);

    // Writes between the two reach the file when the outermost batch ends
    // (any thread; each begin needs its end). EndBatch is false when the
    // write it made failed (whether or not the failure handler was told).
    void BeginBatch();
    bool EndBatch();

    // Writes inside a batch reach the file when the outermost batch ends.
    class Batch {
    public:
        explicit Batch(QtProfileStore& store);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        QtProfileStore& store_;
    };

private:
    QString Key(const std::string& section, const std::string& key) const;
    bool AfterWriteLocked();
    // Writes pending changes; `written`: a write came first, so a missing
    // file is made (owner-only) before the sync.
    bool SyncLocked(bool written);

    mutable std::recursive_mutex mutex_;
    std::unique_ptr<QSettings> settings_;
    int batchDepth_ = 0;
    bool dirty_ = false; // written since the last sync
    bool failing_ = false; // the last write of changes failed
    std::function<void(const QString&)> writeFailed_;
};
