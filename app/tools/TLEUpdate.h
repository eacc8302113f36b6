#pragma once
// The "GP Data Updates" tool dialog: edits the settings of element-set
// acquisition (section TLE_UPDATE), schedules automatic updates and is the
// one place that starts the element-set worker, which lets one update or
// file import run at a time. The main frame creates it hidden at start-up and
// shows it from the Tools menu; "Update GP data" calls PostUpdateRequest and
// "Update GP data from file..." UpdateFromFile.
//
// The dialog lives on the user-interface thread. The worker reads the
// settings through the getters (any thread) from a copy the dialog keeps
// under a lock; the worker never touches the window. A running update shows
// its progress as the status bar's idle text.

#include "app/tools/GPUpdateToolSettings.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CCelestrak;
class CSkyvaneApp;
class GPUpdateSchedule;
class GPUpdateWorker;
class ProfileStore;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

// What the dialog works with. profile, worker and updater are required.
struct GPUpdateToolContext {
    ProfileStore* profile = nullptr;
    GPUpdateWorker* worker = nullptr;
    // Gets the dialog's settings provider and progress callback.
    CCelestrak* updater = nullptr;
    // The application's record of the deletion and group settings, kept in
    // step with the dialog (may be null).
    TleUpdateSettings* applicationRecord = nullptr;
    // The application is shutting down (empty: never).
    std::function<bool()> isShuttingDown;
    // Seconds since 1970 UTC (empty: the system clock).
    std::function<int64_t()> clock;
    // The status bar's idle text, from any thread: a progress text, or empty
    // once the worker is idle (empty callback: SetStatusText of
    // StatusBarTextOfProgress).
    std::function<void(const std::string&)> statusText;
    // Lets the user choose local files; nullopt when cancelled (empty: the
    // file-open dialog with the seven filters).
    std::function<std::optional<std::vector<std::string>>()> chooseFiles;
};

// What the status bar shows for a progress text: the text itself, or the
// framework's idle text "Ready" once the progress is over (an empty text).
std::string StatusBarTextOfProgress(const std::string& progressText);

class CTLEUpdate final : public QDialog {
    Q_OBJECT
public:
    // Reads the settings, fills the controls, posts the update at launch and
    // starts the schedule (the dialog's opening); the window stays hidden.
    explicit CTLEUpdate(const GPUpdateToolContext& context, QWidget* parent = nullptr);
    // The application's profile, worker, updater and record.
    explicit CTLEUpdate(CSkyvaneApp& app, QWidget* parent = nullptr);
    // Writes every setting (the settings are written only here, at exit,
    // apart from the CelesTrak minimum).
    ~CTLEUpdate() override;

    // Starts a download update; false while shutting down or when an update
    // or import runs (warning 61338).
    bool StartUpdate();
    // What the timer of the schedule and "Update GP data" run: an update,
    // then the next scheduled time in the log while scheduled.
    void OnTimer();
    // Posts OnTimer to this dialog ("Update GP data" from the menu takes the
    // path of a scheduled update).
    void PostUpdateRequest();
    // Imports files: the given paths, or those the user chooses. Paths that
    // cannot be read are reported and left out.
    void UpdateFromFile(std::optional<std::vector<std::string>> paths = std::nullopt);

    // Getters the worker reads (any thread).
    int GetSource() const;
    bool GetHttpFile(std::string& list) const;
    bool GetLocalFile(std::string& list) const;
    bool GetSpaceTrackCredentials(std::string& user, std::string& password) const;
    // The settings as last applied (any thread).
    GPUpdateToolSettings Settings() const;

    // The schedule (tests and the frame's shutdown).
    const GPUpdateSchedule& Schedule() const { return *schedule_; }
    // Applies the controls; false (nothing applied) when a value is out of range.
    bool ApplyControls();
    // The effective period now scheduled, in seconds (0: none).
    int64_t ScheduledPeriodSeconds() const;
    // Writes every setting to the profile.
    void SaveSettings();

    // "&Done": apply, restart the schedule, hide.
    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Shared;

    void BuildControls();
    void ShowValues();
    void EnableSourceControls();
    void OnIntervalUnitChanged();
    void RestartTimer();
    void LogNextUpdate();
    void ChooseLocalFiles();
    std::optional<std::vector<std::string>> ChooseFiles();
    void WatchProgress();
    void InstallProviders();
    int64_t Now() const;

    GPUpdateToolContext context_;
    std::shared_ptr<Shared> shared_;
    GPUpdateToolSettings settings_;
    GPUpdateSchedule* schedule_ = nullptr;
    QTimer* progressWatch_ = nullptr;

    QComboBox* source_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLineEdit* httpFile_ = nullptr;
    QLineEdit* localFile_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* atLaunch_ = nullptr;
    QCheckBox* atInterval_ = nullptr;
    QSpinBox* numIntervals_ = nullptr;
    QComboBox* interval_ = nullptr;
    QCheckBox* deleteDebris_ = nullptr;
    QCheckBox* deleteRocketBody_ = nullptr;
    QCheckBox* deleteDecays_ = nullptr;
    QSpinBox* decayLimit_ = nullptr;
    QCheckBox* deleteKnownDecayed_ = nullptr;
    QCheckBox* recentLaunches_ = nullptr;
    QCheckBox* groupMembership_ = nullptr;
    QCheckBox* satcat_ = nullptr;
    QCheckBox* decays_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* done_ = nullptr;
};
